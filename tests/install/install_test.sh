#!/usr/bin/env bash
# Installs the build into a DESTDIR and checks what a desktop needs from the
# installed tree: programs, menu entry, AppStream file, icons, manual pages,
# both validators, and an installed novek-cli that runs from there.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
root=$work/root/usr

programs=(novek novek-cli novek-ical novek-print novek-notify)
for p in "${programs[@]}"; do
    [ -x "$root/bin/$p" ] || fail "bin/$p missing"
    # The installed program must not reach back into the build folder.
    if readelf -d "$root/bin/$p" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
        fail "bin/$p keeps a run path into the build folder"
    fi
    page=$root/share/man/man1/$p.1
    [ -f "$page" ] || fail "man page of $p missing"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page of $p: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man page of $p shows no NAME"
done

desktop=$root/share/applications/novek.desktop
[ -f "$desktop" ] || fail "novek.desktop missing"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=novek' "$desktop" || fail "the menu entry does not start novek"
grep -qx 'Icon=novek' "$desktop" || fail "the menu entry names another icon"

metainfo=$(find "$root/share/metainfo" -name '*.metainfo.xml')
[ "$(echo "$metainfo" | wc -l)" -eq 1 ] || fail "expected one AppStream file, found: $metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
id=$(basename "$metainfo" .metainfo.xml)
grep -qF "<id>$id</id>" "$metainfo" || fail "AppStream file name and id differ"
grep -qF '<launchable type="desktop-id">novek.desktop</launchable>' "$metainfo" ||
    fail "AppStream file does not launch novek.desktop"

# Each PNG is square at the size of its folder (the IHDR width and height).
for size in 16 32 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/novek.png
    [ -f "$png" ] || fail "icon $size missing"
    dims=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
    [ "$dims" = "${size}x${size}" ] || fail "icon $size is $dims"
done
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/novek.svg" || fail "scalable icon missing"

# The installed novek-cli works from the installed tree alone.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config
mkdir -p "$HOME"
out=$("$root/bin/novek-cli" --date 2026-12-22 --ahead 14 reminders "$src/examples/novek.kal")
[ "$(echo "$out" | sed -n 2p)" = "Termine der nächsten 14 Tage." ] || fail "installed novek-cli: $out"

# The installed novek starts from there too: with /E on a day it already ran
# it reads its settings and calendar and ends with 2 before any window opens.
mkdir -p "$XDG_CONFIG_HOME/novek" "$work/runtime"
chmod 700 "$work/runtime"
cp "$src/examples/novek.kal" "$work/novek.kal"
printf '[Novek]\nDateiname=%s\nletzterStart=%s\n' "$work/novek.kal" "$(date +%-j)" \
    >"$XDG_CONFIG_HOME/novek/novek.ini"
rc=0
XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen timeout 60 "$root/bin/novek" /E || rc=$?
[ "$rc" -eq 2 ] || fail "installed novek /E ended with $rc, not 2"

"$root/bin/novek-cli" autostart on >/dev/null || fail "autostart on"
entry=$XDG_CONFIG_HOME/autostart/novek.desktop
desktop-file-validate "$entry" || fail "the autostart entry does not validate"
grep -qx "Exec=$root/bin/novek /E" "$entry" || fail "the autostart entry does not start the installed novek: $(grep Exec "$entry")"
"$root/bin/novek-cli" autostart off >/dev/null || fail "autostart off"
[ ! -e "$entry" ] || fail "autostart off left the entry"

# The agent's login entry starts the installed novek-notify, beside novek's.
"$root/bin/novek-cli" autostart on >/dev/null || fail "autostart on"
"$root/bin/novek-cli" notify on >/dev/null || fail "notify on"
agent_entry=$XDG_CONFIG_HOME/autostart/novek-notify.desktop
desktop-file-validate "$agent_entry" || fail "the notify entry does not validate"
grep -qx "Exec=$root/bin/novek-notify" "$agent_entry" ||
    fail "the notify entry does not start the installed novek-notify: $(grep Exec "$agent_entry")"
[ -e "$entry" ] || fail "notify on removed the autostart entry"
"$root/bin/novek-cli" notify off >/dev/null || fail "notify off"
[ ! -e "$agent_entry" ] || fail "notify off left the entry"
[ -e "$entry" ] || fail "notify off removed the autostart entry"
"$root/bin/novek-cli" autostart off >/dev/null || fail "autostart off"
# The installed agent runs from there: its usage, and no dependency on widgets.
"$root/bin/novek-notify" --help | grep -q -- "--once" || fail "installed novek-notify --help"
if ldd "$root/bin/novek-notify" | grep -qE 'libQt6(Widgets|Gui)'; then
    fail "novek-notify links Qt Widgets or Gui"
fi
echo "installed tree OK: ${programs[*]}"
