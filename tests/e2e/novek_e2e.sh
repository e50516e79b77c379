#!/usr/bin/env bash
# Runs the real novek binary in a virtual X server, with its own settings,
# data and runtime folders and a date fixed from outside:
#   the first start (welcome, the first calendar, the first-run setup, the
#   main dialog); a second start ending with 1; SIGTERM saving calendar and
#   settings; "/E" on the same day ending with 2.
#   an event added in the event list and shown after a restart; a save that
#   fails at SIGTERM (save_fault_shim): the end at once with 3, the rescue
#   file with the session's data, the note shown by the next start.
# usage: novek_e2e.sh NOVEK_BINARY NOVEK_CLI_BINARY SAVE_FAULT_SHIM
set -euo pipefail
novek=$1
novek_cli=$2
shim=$3
for tool in Xvfb xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
novek_pid=
cleanup() {
    [ -n "$novek_pid" ] && kill -9 "$novek_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# libfaketime comes first in LD_PRELOAD, before the sanitizer runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0
# 15 March 2026 is day 74 of the year.
day1='2026-03-15 10:00:00'
ini=$XDG_CONFIG_HOME/novek/novek.ini

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display <"$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$display

fail() {
    echo "FAIL: $*"
    [ -f "$ini" ] && { echo "--- $ini"; cat "$ini"; }
    [ -f "$work/novek.log" ] && { echo "--- novek output"; cat "$work/novek.log"; }
    exit 1
}

# Every window of the program carries its icon for title bars and task
# switchers: the window property the window managers read is set.
# Window managers follow the property as it changes, so under load it may
# come a moment after the window is mapped.
check_icon() {
    local title=$1 wid=$2 tries=0
    until xprop -id "$wid" _NET_WM_ICON 2>/dev/null | grep -q '^_NET_WM_ICON(CARDINAL) = '; do
        tries=$((tries + 1))
        [ "$tries" -le 20 ] || fail "window \"$title\" has no icon"
        sleep 0.1
    done
}

# Waits for a window with exactly this title, gives it the focus and presses
# Return, until the window has gone.
press_return_in() {
    local title=$1 wid tries=0
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) ||
        fail "no window \"$title\""
    check_icon "$title" "$wid"
    while xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -le 40 ] || fail "window \"$title\" did not close"
        wid=$(xdotool search --onlyvisible --name "^${title}\$" | head -n 1) || break
        xdotool windowfocus "$wid" >/dev/null 2>&1 || true
        sleep 0.25
        xdotool key Return >/dev/null 2>&1 || true
        sleep 0.25
    done
}

wait_for_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null ||
        fail "no window \"$1\""
}

# libfaketime goes straight into the program's own process (the faketime
# wrapper would stand between the test and the program's signals).
libfaketime=$(find /usr/lib -name libfaketime.so.1 -path '*faketime*' 2>/dev/null | head -n 1)
[ -n "$libfaketime" ] || { echo "libfaketime not found"; exit 1; }

# Waits for the process PID, killing it after 20 s, and leaves its exit
# status in $code.
wait_with_watchdog() {
    local pid=$1 watchdog
    ( sleep 20; kill -9 "$pid" 2>/dev/null ) & watchdog=$!
    set +e
    wait "$pid"
    code=$?
    set -e
    kill "$watchdog" 2>/dev/null || true
}

run_novek() {
    FAKETIME="@$day" LD_PRELOAD="$libfaketime${LD_PRELOAD:+:$LD_PRELOAD}" exec "$novek" "$@"
}
day=$day1

echo "== first start"
run_novek >"$work/novek.log" 2>&1 &
novek_pid=$!
press_return_in "Welcome! Willkommen!"
press_return_in "Setup"
wait_for_window "Was liegt an\\?"
calendar=$XDG_DATA_HOME/novek/namenlos.kal
[ -f "$calendar" ] || fail "the first calendar $calendar was not created"
[ "$(stat -c %s "$calendar")" -eq 98 ] || fail "the first calendar is not an empty calendar"

echo "== a second start ends with 1"
(run_novek >/dev/null 2>&1) & other=$!
wait_with_watchdog "$other"
[ "$code" -eq 1 ] || fail "the second start ended with $code"
kill -0 "$novek_pid" || fail "the first instance ended"

echo "== SIGTERM saves calendar and settings"
rm -f "$calendar"
kill -TERM "$novek_pid"
set +e
wait "$novek_pid"
code=$?
set -e
novek_pid=
[ "$code" -eq 0 ] || fail "SIGTERM ended the program with $code"
[ -f "$calendar" ] || fail "SIGTERM did not save the calendar"
grep -qx "Dateiname=$calendar" "$ini" || fail "Dateiname was not written"
grep -qx "letzterStart=74" "$ini" || fail "letzterStart was not written"
grep -qx "Vorlauf=7" "$ini" || fail "Vorlauf was not written"

echo "== /E on the same day ends with 2"
(run_novek /E >/dev/null 2>&1) & other=$!
wait_with_watchdog "$other"
[ "$code" -eq 2 ] || fail "/E ended with $code"

echo "== /E on the next day shows the main dialog"
day='2026-03-16 10:00:00' run_novek /e >"$work/novek.log" 2>&1 &
novek_pid=$!
wait_for_window "Was liegt an\\?"
kill -TERM "$novek_pid"
wait "$novek_pid" || fail "the next day's run did not end normally"
novek_pid=
grep -qx "letzterStart=75" "$ini" || fail "letzterStart of the next day was not written"

echo "== an event added in the event list survives a restart"
# Focus the window, then type: keys go to the focused window without a
# window manager.
keys_to() {
    local title=$1 wid
    shift
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) ||
        fail "no window \"$title\""
    check_icon "$title" "$wid"
    xdotool windowfocus "$wid" >/dev/null 2>&1 || true
    sleep 0.3
    "$@"
    sleep 0.5
}
day='2026-03-16 11:00:00'
run_novek >"$work/novek.log" 2>&1 &
novek_pid=$!
keys_to "Was liegt an\\?" xdotool key alt+t
keys_to "Terminkalender bearbeiten" xdotool key alt+n
keys_to "Termin bearbeiten" xdotool type "Probe am 17."
keys_to "Termin bearbeiten" xdotool key alt+t Down Down Down Down Down Down Down Down Down Down \
    Down Down Down Down Down Down alt+m Down Down Return
keys_to "Terminkalender bearbeiten" xdotool key Return
wait_for_window "Was liegt an\\?"
kill -TERM "$novek_pid"
wait "$novek_pid" || fail "the run with the new event did not end normally"
novek_pid=
XDG_CONFIG_HOME=$XDG_CONFIG_HOME "$novek_cli" events | grep -qx $'17.03.\tD01\tProbe am 17.' ||
    fail "the new event was not saved: $("$novek_cli" events)"
XDG_CONFIG_HOME=$XDG_CONFIG_HOME "$novek_cli" --date 2026-03-16 reminders |
    grep -qx $'17.03.   Di\tMorgen\tProbe am 17.' || fail "the new event is not due"

echo "== a save that fails at SIGTERM ends at once with 3 and leaves a rescue file"
# The shim fails only the rename onto the calendar: its save fails with EIO,
# while a save to any other file goes through.
calendar_before=$(sha256sum <"$calendar")
events_before=$("$novek_cli" events "$calendar")
day='2026-03-16 12:00:00'
NOVEK_FAIL_CALL=rename NOVEK_FAIL_ERRNO=5 NOVEK_FAIL_TO=$calendar LD_PRELOAD=$shim \
    run_novek >"$work/novek.log" 2>&1 &
novek_pid=$!
keys_to "Was liegt an\\?" xdotool key alt+t
keys_to "Terminkalender bearbeiten" xdotool key alt+n
keys_to "Termin bearbeiten" xdotool type "Rettung am 18."
keys_to "Termin bearbeiten" xdotool key alt+t Down Down Down Down Down Down Down Down Down Down \
    Down Down Down Down Down Down Down alt+m Down Down Return
keys_to "Terminkalender bearbeiten" xdotool key Return
wait_for_window "Was liegt an\\?"
started=$(date +%s%N)
kill -TERM "$novek_pid"
wait_with_watchdog "$novek_pid"
novek_pid=
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
echo "SIGTERM to exit: ${elapsed_ms} ms, exit status $code"
[ "$code" -eq 3 ] || fail "a failed save at SIGTERM ended with $code"
[ "$elapsed_ms" -lt 5000 ] || fail "a failed save at SIGTERM took ${elapsed_ms} ms to end"
[ "$(sha256sum <"$calendar")" = "$calendar_before" ] || fail "the failed save changed the calendar"
rescues=("$XDG_DATA_HOME"/novek/namenlos-2026-03-16-12[0-9][0-9][0-9][0-9].kal)
[ "${#rescues[@]}" -eq 1 ] && [ -f "${rescues[0]}" ] || fail "no single rescue file: ${rescues[*]}"
expected_events=$(printf '%s\n%s' "$events_before" $'18.03.\tD01\tRettung am 18.')
[ "$("$novek_cli" events "${rescues[0]}")" = "$expected_events" ] ||
    fail "the rescue file holds other events: $("$novek_cli" events "${rescues[0]}")"
[ "$("$novek_cli" todo "${rescues[0]}")" = "$("$novek_cli" todo "$calendar")" ] ||
    fail "the rescue file holds another to-do list"
notes=$XDG_DATA_HOME/novek/shutdown-notes.txt
grep -qF "${rescues[0]}" "$notes" || fail "the note does not name the rescue file"
grep -q "^novek: " "$work/novek.log" && grep -qF "${rescues[0]}" "$work/novek.log" ||
    fail "the note was not printed on standard error"

echo "== the next start shows the note once"
day='2026-03-16 13:00:00'
run_novek >"$work/novek.log" 2>&1 &
novek_pid=$!
press_return_in "Problem!"
wait_for_window "Was liegt an\\?"
[ ! -e "$notes" ] || fail "the note was not removed after it was shown"
kill -TERM "$novek_pid"
wait "$novek_pid" || fail "the run after the rescue did not end normally"
novek_pid=

echo "== SIGTERM while the failed save's box is open ends at once with 3"
day='2026-03-16 14:00:00'
NOVEK_FAIL_CALL=rename NOVEK_FAIL_ERRNO=28 NOVEK_FAIL_TO=$calendar LD_PRELOAD=$shim \
    run_novek >"$work/novek.log" 2>&1 &
novek_pid=$!
press_return_in "Was liegt an\\?"
wait_for_window "Problem!"
kill -TERM "$novek_pid"
wait_with_watchdog "$novek_pid"
novek_pid=
[ "$code" -eq 3 ] || fail "SIGTERM over the failed save's box ended with $code"
ls "$XDG_DATA_HOME"/novek/namenlos-2026-03-16-14[0-9][0-9][0-9][0-9].kal >/dev/null ||
    fail "no rescue file of the run closed by the user"
grep -qF "namenlos-2026-03-16-14" "$notes" || fail "the box closed by SIGTERM was not kept as a note"

echo "e2e: passed"
