#!/usr/bin/env bash
# novek-print into PDF files: both reports arrive with their titles, page
# numbers and rows in order; a file that cannot be written is named with the
# reason, exit status 1, and the old file stays as it was; an empty report
# gives a PDF of its heading; the paper follows LC_PAPER and --paper; a
# margin without room for the columns is refused; 200-point fonts print
# every row; usage errors end with 2.
set -euo pipefail
novek_print=$1
novek_cli=$2
calendar=$3
for tool in pdftotext pdfinfo localedef; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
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

# A file that cannot be written: the message names it and the reason, the
# exit status is 1, and what stands at the name stays as it was.
mkdir "$dir/blocked.pdf" "$dir/ro"
ln -s "$dir/gone/target.pdf" "$dir/dangling.pdf"
chmod 0555 "$dir/ro"
unwritable() {  # PATH REASON [RUNNER...]
    local path=$1 reason=$2 err code
    shift 2
    set +e
    err=$("$@" "$novek_print" events "$calendar" --pdf "$path" 2>&1 >/dev/null)
    code=$?
    set -e
    [ "$code" -eq 1 ] || { echo "FAIL: a PDF into $path ended with $code"; fail=1; }
    case "$err" in
        *"Kein Schreibzugriff möglich auf $path"*"$reason"*) ;;
        *) echo "FAIL: a PDF into $path said: $err"; fail=1 ;;
    esac
}
unwritable "$dir/blocked.pdf" "Das ist ein Ordner."
unwritable "$dir/missing/out.pdf" "Den Ordner gibt es nicht."
unwritable /dev/full "Das ist keine gewöhnliche Datei."
unwritable "$dir/dangling.pdf" "Den Ordner gibt es nicht."
if [ "$(id -u)" -eq 0 ]; then
    # root writes into a read-only folder; nobody does not.
    chmod 0755 "$dir"
    chmod -R a+rX "$dir/config"
    unwritable "$dir/ro/out.pdf" "Keine Berechtigung, dort zu schreiben." \
        setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$dir" XDG_RUNTIME_DIR=
else
    unwritable "$dir/ro/out.pdf" "Keine Berechtigung, dort zu schreiben."
fi
[ -d "$dir/blocked.pdf" ] && [ -z "$(ls -A "$dir/blocked.pdf")" ] || { echo "FAIL: the folder changed"; fail=1; }
[ -L "$dir/dangling.pdf" ] && [ ! -e "$dir/gone" ] || { echo "FAIL: the link changed"; fail=1; }
[ -c /dev/full ] || { echo "FAIL: /dev/full is no device any more"; fail=1; }
[ -z "$(ls -A "$dir/ro")" ] || { echo "FAIL: a file arrived in the read-only folder"; fail=1; }
[ -z "$(find "$dir" -maxdepth 2 -name '.novek-save-*')" ] ||
    { echo "FAIL: a temporary file was left: $(ls -A "$dir")"; fail=1; }

# A report without entries replaces an older file by a PDF of its heading.
echo "an older report" >"$dir/empty.pdf"
"$novek_print" --date 2026-07-01 --ahead 0 --back 0 reminders "$calendar" --pdf "$dir/empty.pdf"
[ "$(head -c 5 "$dir/empty.pdf")" = "%PDF-" ] || { echo "FAIL: the empty report left the old file"; fail=1; }
in_order "$dir/empty.pdf" "1.7.2026" "Termine von Heute." "Seite 1" "Datum" "Wann" "Beschreibung"

# The paper: the locale's for a PDF (US Letter in en_US, A4 in de_DE), and --paper.
paper() {  # FILE: "W x H" in points, rounded
    pdfinfo "$1" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' |
        awk '{ printf "%d x %d\n", $1 + 0.5, $2 + 0.5 }'
}
locales=$dir/locales
mkdir -p "$locales"
localedef -i en_US -f UTF-8 "$locales/en_US.UTF-8" 2>/dev/null
localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" 2>/dev/null
for c in "en_US.UTF-8 -- 612 x 792" "de_DE.UTF-8 -- 595 x 842" "en_US.UTF-8 --paper=A4 595 x 842" \
    "de_DE.UTF-8 --paper=letter 612 x 792" "C --paper=Legal 612 x 1008"; do
    read -r locale option size <<<"$c"
    [ "$option" = "--" ] && option=
    # glibc's setlocale keeps a piece of the LOCPATH search path it builds,
    # which LeakSanitizer would report as the program's.
    # shellcheck disable=SC2086
    LOCPATH=$locales LC_ALL= LANG= LC_PAPER=$locale \
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        "$novek_print" --date 2026-12-22 $option \
        reminders "$calendar" --pdf "$dir/paper.pdf"
    got=$(paper "$dir/paper.pdf")
    [ "$got" = "$size" ] || { echo "FAIL: LC_PAPER=$locale $option gave $got, not $size"; fail=1; }
done

# A margin that leaves no room for the columns is refused; fonts too large
# for the page still print every row, one a page.
for margin in 100 -30; do
    set +e
    err=$("$novek_print" --margin "$margin" events "$calendar" --pdf "$dir/margin.pdf" 2>&1 >/dev/null)
    code=$?
    set -e
    [ "$code" -eq 1 ] || { echo "FAIL: margin $margin ended with $code"; fail=1; }
    case "$err" in
        *"Der linke Rand lässt auf der Seite keinen Platz für die Spalten."*) ;;
        *) echo "FAIL: margin $margin said: $err"; fail=1 ;;
    esac
    [ ! -e "$dir/margin.pdf" ] || { echo "FAIL: margin $margin wrote a PDF"; fail=1; }
done
printf '[Novek]\nDruckMonate=1\nDruckLinien=1\nDruckUeberschriftFont=Arial,Standard,200,00000000\nDruckDatumFont=Arial,Standard,200,00000000\nDruckBeschrFont=Arial,Standard,200,00000000\n' \
    >"$XDG_CONFIG_HOME/novek/novek.ini"
"$novek_print" --date 2026-12-22 events "$calendar" --pdf "$dir/huge.pdf"
mapfile -t dates < <("$novek_cli" --date 2026-12-22 events "$calendar" | cut -f1 | cut -c1-6)
in_order "$dir/huge.pdf" "${dates[@]}"
pages=$(pdfinfo "$dir/huge.pdf" | sed -n 's/^Pages: *//p')
# One row a page: every event and every month name.
months=$("$novek_cli" --date 2026-12-22 events "$calendar" | cut -c4-5 | uniq | wc -l)
[ "$pages" -eq $((${#dates[@]} + months)) ] ||
    { echo "FAIL: 200-point fonts gave $pages pages for ${#dates[@]} events and $months months"; fail=1; }
printf '[Novek]\nDruckMonate=1\nDruckLinien=1\n' >"$XDG_CONFIG_HOME/novek/novek.ini"

for args in "events $calendar" "events $calendar --pdf a.pdf --printer Q" \
    "--device 1,2,3,4 events $calendar --pdf a.pdf" "layout events $calendar --pdf a.pdf" \
    "--paper A17 events $calendar --pdf a.pdf" "events $calendar --pdf a.pdf --paper"; do
    set +e
    # shellcheck disable=SC2086
    "$novek_print" $args >/dev/null 2>&1
    code=$?
    set -e
    [ "$code" -eq 2 ] || { echo "FAIL: '$args' ended with $code, not 2"; fail=1; }
done
[ "$fail" -eq 0 ] && echo "PASS: novek-print"
exit "$fail"
