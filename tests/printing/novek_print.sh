#!/usr/bin/env bash
# novek-print into PDF files: both reports arrive with their titles, page
# numbers and rows in order; a file that cannot be written gives the printer
# message and exit status 1 and leaves the old file as it was; usage errors
# end with 2.
set -euo pipefail
novek_print=$1
novek_cli=$2
calendar=$3
command -v pdftotext >/dev/null || { echo "FAIL: pdftotext (poppler-utils) is missing"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME=$dir/config
mkdir -p "$XDG_CONFIG_HOME/novek"
printf '[Novek]\nDruckMonate=1\nDruckLinien=1\n' >"$XDG_CONFIG_HOME/novek/novek.ini"
fail=0
in_order() {  # FILE WORD...
    local rest
    rest=$(pdftotext -layout "$1" -)
    shift
    for word in "$@"; do
        case "$rest" in
            *"$word"*) rest=${rest#*"$word"} ;;
            *) echo "FAIL: '$word' missing or out of order"; fail=1 ;;
        esac
    done
}

"$novek_print" --date 2026-12-22 events "$calendar" --pdf "$dir/events.pdf"
mapfile -t rows < <("$novek_cli" --date 2026-12-22 events "$calendar" | cut -f3)
in_order "$dir/events.pdf" "Alle Termine" "Seite 1" "Datum" "Dauer" "Beschreibung" "Januar" "${rows[@]}"

"$novek_print" --date 2026-12-22 --lang 1 --us-date reminders "$calendar" --pdf="$dir/rem.pdf"
in_order "$dir/rem.pdf" "12/22/2026" "Reminders for the next 7 days." "Page 1" "Date" "When" \
    "Description" "*Today*"

# What stands at the name stays when the new file cannot take its place.
mkdir "$dir/blocked.pdf"
set +e
err=$("$novek_print" events "$calendar" --pdf "$dir/blocked.pdf" 2>&1 >/dev/null)
code=$?
set -e
[ "$code" -eq 1 ] || { echo "FAIL: an unwritable PDF ended with $code"; fail=1; }
case "$err" in
    *"Kein Zugriff auf konfigurierten Drucker!"*) ;;
    *) echo "FAIL: no printer message: $err"; fail=1 ;;
esac
[ -d "$dir/blocked.pdf" ] && [ -z "$(ls -A "$dir/blocked.pdf")" ] || { echo "FAIL: the folder changed"; fail=1; }
[ -z "$(find "$dir" -maxdepth 1 -name '*.tmp*' -o -maxdepth 1 -name '.*pdf*')" ] ||
    { echo "FAIL: a temporary file was left: $(ls -A "$dir")"; fail=1; }

for args in "events $calendar" "events $calendar --pdf a.pdf --printer Q" \
    "--device 1,2,3,4 events $calendar --pdf a.pdf" "layout events $calendar --pdf a.pdf"; do
    set +e
    # shellcheck disable=SC2086
    "$novek_print" $args >/dev/null 2>&1
    code=$?
    set -e
    [ "$code" -eq 2 ] || { echo "FAIL: '$args' ended with $code, not 2"; fail=1; }
done
[ "$fail" -eq 0 ] && echo "PASS: novek-print"
exit "$fail"
