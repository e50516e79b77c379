#!/usr/bin/env bash
# Installs what Novek needs to build, test and run on Debian 12, through
# apt-get (with sudo when not root). Installs only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    qt6-base-dev fonts-dejavu-core libx11-dev
    xvfb xdotool x11-utils faketime desktop-file-utils qt6-translations-l10n shared-mime-info
    fonts-liberation2 cups cups-bsd cups-client cups-filters printer-driver-cups-pdf poppler-utils
    libcups2-dev locales openbox imagemagick
    libical-dev appstream librsvg2-bin
    libebook-contacts1.2-dev
    python3-icalendar python3-recurring-ical-events calcurse python3-holidays
    dbus-daemon dbus-bin dunst python3-dbus python3-gi libfaketime
    libcurl4-openssl-dev libexpat1-dev openssl
    radicale xandikos apache2-utils python3-caldav vdirsyncer khal
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
