#!/usr/bin/env bash
# A real print: a private CUPS scheduler on a socket in a temporary folder,
# with a cups-pdf queue; both reports go through novek-print, the print
# command on the server's default queue, and the real program's print dialog
# under Xvfb; the PDFs that arrive are read back with pdftotext. A queue that
# does not exist, a name with a blank and a queue that refuses jobs
# (cupsreject) end with message 1050 and exit status 1, and no job; a Letter
# queue prints on Letter. Needs root for the scheduler; exits 77 (skipped)
# where it cannot run.
set -euo pipefail
novek_print=$1
printing_test=$2
novek_cli=$3
calendar=$4
novek=${5:-}

skip() {
    echo "skipped: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "the private print server needs root"
for tool in cupsd lpadmin lpstat cupsreject pdftotext pdfinfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
ppd=${NOVEK_PPD:-/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd}
[ -f "$ppd" ] && [ -x /usr/lib/cups/backend/cups-pdf ] || skip "printer-driver-cups-pdf is not installed"

dir=$(mktemp -d /tmp/novek-cups.XXXXXX)
cupsd_pid=
novek_pid=
xvfb_pid=
cleanup() {
    [ -z "$novek_pid" ] || kill -9 "$novek_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    if [ -n "$cupsd_pid" ]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    [ -n "${NOVEK_KEEP:-}" ] || rm -rf "$dir"
    if [ -n "${made_out:-}" ]; then
        rmdir "$out" 2>/dev/null || true
    fi
}
trap cleanup EXIT
mkdir -p "$dir"/{spool,tmp,cache,state,log,ppd,config/novek}
chmod 0755 "$dir"
# The filters run as an unprivileged user and write their files here.
chmod 1777 "$dir/tmp"
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
DefaultAuthType None
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
CONF
cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$dir/cups.sock
for _ in $(seq 50); do
    lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
done
lpstat -r >/dev/null 2>&1 || { cat "$dir/log/error_log" 2>/dev/null; echo "FAIL: cupsd did not start"; exit 1; }
lpadmin -p TestPDF -E -v cups-pdf:/ -P "$ppd"
lpadmin -d TestPDF
# cups-pdf rebuilds the PDF from PostScript; through Ghostscript's default
# path the text of embedded TrueType fonts no longer maps to characters, so
# the queue converts with poppler's cairo renderer, which keeps it readable.
lpadmin -p TestPDF -o pdftops-renderer-default=pdftocairo
# A queue that refuses jobs, and one whose default paper is US Letter.
lpadmin -p Refuser -E -v cups-pdf:/ -P "$ppd"
cupsreject Refuser
# A queue that the print dialog's test removes while the dialog shows it.
lpadmin -p Vanishing -E -v cups-pdf:/ -P "$ppd"
lpadmin -p LetterPDF -E -v cups-pdf:/ -P "$ppd" -o PageSize=Letter
lpadmin -p LetterPDF -o pdftops-renderer-default=pdftocairo

# cups-pdf writes into ~/PDF of the submitting user.
out=$(getent passwd "$(id -un)" | cut -d: -f6)/PDF
made_out=
[ -d "$out" ] || made_out=1
mkdir -p "$out"
export XDG_CONFIG_HOME=$dir/config
printf '[Novek]\nDruckLinien=1\nDruckMonate=1\n' >"$dir/config/novek/novek.ini"
before=$(mktemp "$dir/before.XXXXXX")
touch "$before"

# Waits until a new PDF has arrived and prints its path.
arrived() {
    local idle=0 f
    for _ in $(seq 600); do
        if [ -z "$(lpstat -o 2>/dev/null)" ]; then
            f=$(find "$out" -maxdepth 1 -name '*.pdf' -newer "$before" | head -1)
            if [ -n "$f" ]; then
                echo "$f"
                return 0
            fi
            idle=$((idle + 1))
            [ "$idle" -lt 50 ] || break
        fi
        sleep 0.1
    done
    echo "FAIL: no PDF arrived" >&2
    lpstat -W completed -o >&2 || true
    [ -f "$dir/novek.log" ] && cat "$dir/novek.log" >&2
    cat "$dir/log/error_log" >&2 || true
    return 1
}

fail=0
check() {  # FILE WORD...: every word appears, in this order
    local text pos=0 rest
    text=$(pdftotext -layout "$1" -)
    shift
    rest=$text
    for word in "$@"; do
        case "$rest" in
            *"$word"*) rest=${rest#*"$word"} ;;
            *) echo "FAIL: '$word' missing or out of order"; fail=1 ;;
        esac
    done
}

take() {  # NAME: the arrived PDF, moved out of ~/PDF
    local f
    f=$(arrived)
    mv "$f" "$dir/$1.pdf"
    touch "$before"
    sleep 1  # file times have whole seconds on some file systems
    touch "$before"
}

jobs() { lpstat -W all -o 2>/dev/null | wc -l; }
refused() {  # WORD ARGS...: novek-print ends with 1, says 1050 and WORD, and queues no job
    local word=$1 before_jobs err code
    shift
    before_jobs=$(jobs)
    set +e
    err=$("$novek_print" --date 2026-12-22 "$@" 2>&1 >/dev/null)
    code=$?
    set -e
    [ "$code" -eq 1 ] || { echo "FAIL: '$*' ended with $code, not 1"; fail=1; }
    case "$err" in
        *"Kein Zugriff auf konfigurierten Drucker!"*"$word"*) ;;
        *) echo "FAIL: '$*' said: $err"; fail=1 ;;
    esac
    [ "$(jobs)" -eq "$before_jobs" ] || { echo "FAIL: '$*' queued a job"; lpstat -W all -o; fail=1; }
}
refused NoSuchQueue --printer NoSuchQueue events "$calendar"
refused "Test PDF" --printer "Test PDF" events "$calendar"
refused Refuser --printer Refuser events "$calendar"
# A report without entries sends no job at all.
before_jobs=$(jobs)
"$novek_print" --date 2026-07-01 --ahead 0 --back 0 --printer TestPDF reminders "$calendar"
[ "$(jobs)" -eq "$before_jobs" ] || { echo "FAIL: an empty report queued a job"; fail=1; }

"$novek_print" --date 2026-12-22 --printer TestPDF events "$calendar"
take events
# The descriptions of every event, in list order, as novek-cli lists them.
mapfile -t rows < <("$novek_cli" --date 2026-12-22 events "$calendar" | cut -f3)
check "$dir/events.pdf" "Alle Termine" "Seite 1" "Januar" "${rows[@]}"

"$novek_print" --date 2026-12-22 --printer TestPDF reminders "$calendar"
take reminders
check "$dir/reminders.pdf" "22.12.2026" "Termine der nächsten 7 Tage." "Seite 1" "Datum" "Wann" \
    "Beschreibung" "*HEUTE*"
pdfinfo "$dir/reminders.pdf" | grep -q 'Page size: *59[45].* x 84[12].* pts (A4)' ||
    { echo "FAIL: the A4 queue printed on: $(pdfinfo "$dir/reminders.pdf" | grep 'Page size')"; fail=1; }

# The queue's own paper, and --paper over it.
"$novek_print" --date 2026-12-22 --printer LetterPDF reminders "$calendar"
take letter
pdfinfo "$dir/letter.pdf" | grep -q 'Page size: *612 x 792 pts' ||
    { echo "FAIL: the Letter queue printed on: $(pdfinfo "$dir/letter.pdf" | grep 'Page size')"; fail=1; }
check "$dir/letter.pdf" "22.12.2026" "Seite 1" "*HEUTE*"

# The queues that cannot take a job, seen from the program's side.
NOVEK_CUPS_QUEUE=TestPDF NOVEK_CUPS_REJECTING=Refuser NOVEK_CUPS_VANISHING=Vanishing \
    QT_QPA_PLATFORM=offscreen "$printing_test" \
    --gtest_filter='*QueuesThatCannotTakeTheJob*' >"$dir/test.log" 2>&1 || { cat "$dir/test.log"; exit 1; }
grep -q '1 test.*PASSED\|PASSED.*1 test' "$dir/test.log" || { cat "$dir/test.log"; echo "FAIL: not run"; exit 1; }

# The print command of the program, on the default queue the print dialog starts with.
NOVEK_CUPS_QUEUE=TestPDF QT_QPA_PLATFORM=offscreen "$printing_test" \
    --gtest_filter='*DefaultQueue*' >"$dir/test.log" 2>&1 || { cat "$dir/test.log"; exit 1; }
take dialog
check "$dir/dialog.pdf" "Alle Termine" "Seite 1" "Heiligabend"
# With a Letter queue as the default, the dialog's OK prints on Letter.
lpadmin -d LetterPDF
NOVEK_CUPS_QUEUE=LetterPDF QT_QPA_PLATFORM=offscreen "$printing_test" \
    --gtest_filter='*DefaultQueue*' >"$dir/test.log" 2>&1 || { cat "$dir/test.log"; exit 1; }
lpadmin -d TestPDF
take dialog-letter
pdfinfo "$dir/dialog-letter.pdf" | grep -q 'Page size: *612 x 792 pts' ||
    { echo "FAIL: the dialog printed on: $(pdfinfo "$dir/dialog-letter.pdf" | grep 'Page size')"; fail=1; }
check "$dir/dialog-letter.pdf" "Alle Termine" "Seite 1" "Heiligabend"

# The real program under Xvfb: the event list's "&Druck...", "alle &Termine", OK.
if [ -n "$novek" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    cp "$calendar" "$dir/novek.kal"
    printf '[Novek]\nDruckLinien=1\nDruckMonate=1\nDateiname=%s\n' "$dir/novek.kal" \
        >"$dir/config/novek/novek.ini"
    export XDG_DATA_HOME=$dir/data XDG_RUNTIME_DIR=$dir/run
    mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    mkfifo "$dir/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    read -r -t 10 display <"$dir/display" || { echo "FAIL: Xvfb did not start"; exit 1; }
    export DISPLAY=:$display
    QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        "$novek" >"$dir/novek.log" 2>&1 &
    novek_pid=$!
    keys_to() {  # TITLE KEY...: focus the window, then press the keys
        local title=$1 wid
        shift
        wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) || {
            echo "FAIL: no window \"$title\""
            cat "$dir/novek.log"
            exit 1
        }
        xdotool windowfocus "$wid" >/dev/null 2>&1 || true
        sleep 0.3
        xdotool key "$@"
        sleep 0.5
    }
    keys_to "Was liegt an\\?" alt+t
    keys_to "Terminkalender bearbeiten" alt+d
    # An access key clicks its button a moment later; OK waits for that.
    keys_to "Druck" alt+t
    keys_to "Druck" Return
    take program
    check "$dir/program.pdf" "Alle Termine" "Seite 1" "Januar" "${rows[@]}"
    kill -TERM "$novek_pid"
    wait "$novek_pid" || { echo "FAIL: the program did not end normally"; fail=1; }
    novek_pid=
else
    echo "note: the real program's print dialog is not driven (no Xvfb, xdotool or program)"
fi

[ "$fail" -eq 0 ] && echo "PASS: both reports, the print command and the program printed through CUPS"
exit "$fail"
