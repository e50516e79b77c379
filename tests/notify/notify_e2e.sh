#!/usr/bin/env bash
# Runs the real novek-notify against real parts that the test starts itself:
# a private session bus, dunst in a virtual X server, a notification server
# of the test's own that records every Notify and presses actions, a private
# "system" bus with a stand-in for logind, and a clock moved by libfaketime
# through a timestamp file. Calendars are saved by the program's own writer
# and by novek-cli while the agent runs.
# usage: notify_e2e.sh NOVEK_NOTIFY WRITE_CALENDAR SOURCE_DIR NOVEK_CLI
set -euo pipefail
notify=$(realpath "$1")
write_calendar=$(realpath "$2")
here=$3/tests/notify
novek_cli=$(realpath "$4")
for tool in dbus-daemon dbus-send Xvfb dunst dunstctl /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done
libfaketime=$(find /usr/lib -name libfaketime.so.1 -path '*faketime*' 2>/dev/null | head -n 1)
[ -n "$libfaketime" ] || { echo "libfaketime not found"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "${session_pid:-}" ] && kill "$session_pid" 2>/dev/null || true
    [ -n "${system_pid:-}" ] && kill "$system_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log "$work"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    [ -f "$state" ] && { echo "--- state"; cat "$state"; }
    exit 1
}

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/novek" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0
ini=$XDG_CONFIG_HOME/novek/novek.ini
calendar=$XDG_DATA_HOME/kalender.kal
state=$XDG_STATE_HOME/novek/notify-state
clock=$work/clock

# Buses without service folders, so that nothing is started on demand.
bus_config() {
    cat >"$work/$1.conf" <<EOF
<busconfig><type>session</type><listen>unix:tmpdir=$work</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
EOF
}
bus_config session
bus_config system
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r session_pid; } < <(
    dbus-daemon --config-file="$work/session.conf" --fork --print-address=1 --print-pid=1)
{ read -r DBUS_SYSTEM_BUS_ADDRESS; read -r system_pid; } < <(
    dbus-daemon --config-file="$work/system.conf" --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS

/usr/bin/python3 "$here/logind_standin.py" >"$work/logind.log" 2>&1 &
pids+=($!)

# --- the clock, the settings, the calendar ----------------------------------

set_clock() { echo "@$1" >"$clock"; }
# The key names are those of the language; NotifyTime is the same in all.
settings() {
    local target=${3:-$ini}
    if [ "$1" = 0 ]; then
        printf '[Novek]\nLanguage=0\nDateiname=%s\nVorlauf=7\n%s' "$calendar" "${2:-}" >"$target"
    else
        printf '[Novek]\nLanguage=%s\nFilename=%s\nAhead=7\n%s' "$1" "$calendar" "${2:-}" >"$target"
    fi
}
# 15 March 2024 is a Friday.
standard_calendar() {
    "$write_calendar" "$calendar" "15.03=Geburtstag Anna" "16.03=Zahnarzt" \
        "14.03+3=Messe" "14.03+3=Kurs" "17.03=Ben" "20.03=Konzert" "18.03=Chor" ||
        fail "cannot write the calendar"
}

# A fake novek on the PATH notes how the digest's default action started it.
mkdir -p "$work/bin"
cat >"$work/bin/novek" <<EOF
#!/bin/sh
echo "started token=\$XDG_ACTIVATION_TOKEN" >>"$work/novek-started"
EOF
chmod +x "$work/bin/novek"
export PATH=$work/bin:$PATH

# The file times stay real (NO_FAKE_STAT): the agent tells a replaced file by
# them, and a moved clock does not move the times of files already written.
agent_env=(env LD_PRELOAD="$libfaketime${LD_PRELOAD:+:$LD_PRELOAD}" FAKETIME_TIMESTAMP_FILE="$clock"
           FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1)
agent_pid=
start_agent() {
    "${agent_env[@]}" "$notify" "$@" 2>>"$work/agent.err" &
    agent_pid=$!
    pids+=("$agent_pid")
}
stop_agent() {
    kill -TERM "$agent_pid"
    local rc=0
    wait "$agent_pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "the agent ended with $rc after SIGTERM"
    agent_pid=
}
once() {
    local rc=0
    timeout 20 "${agent_env[@]}" "$notify" --once 2>>"$work/agent.err" || rc=$?
    echo "$rc"
}

# --- the test server ---------------------------------------------------------

log=$work/notify.log
server_pid=
start_server() {
    : >"$work/server.out"
    /usr/bin/python3 "$here/test_server.py" "$log" >"$work/server.out" 2>"$work/server.err" &
    server_pid=$!
    pids+=("$server_pid")
    local tries=0
    until grep -q ready "$work/server.out"; do
        tries=$((tries + 1)); [ "$tries" -le 100 ] || fail "the test server did not start"
        sleep 0.05
    done
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=; }
count() { [ -f "$log" ] && wc -l <"$log" || echo 0; }
wait_count() {
    local want=$1 tries=0
    until [ "$(count)" -ge "$want" ]; do
        tries=$((tries + 1)); [ "$tries" -le "${2:-100}" ] || fail "expected $want notifications, got $(count)"
        sleep 0.1
    done
}
# The field of the notification number N (1 = the first ever recorded).
field() { sed -n "$1p" "$log" | /usr/bin/python3 -c "import json,sys; print(json.load(sys.stdin)$2)"; }
# The id of the last notification whose summary is $1.
id_of() {
    /usr/bin/python3 -c "
import json,sys
ids=[r['id'] for r in map(json.loads, open('$log')) if r['summary']==sys.argv[1]]
print(ids[-1] if ids else '')" "$1"
}
summaries_from() { tail -n +"$1" "$log" | /usr/bin/python3 -c "
import json,sys
print(' | '.join(json.loads(l)['summary'] for l in sys.stdin))"; }
press() {
    dbus-send --session --print-reply --dest=org.freedesktop.Notifications \
        /org/freedesktop/Notifications org.novek.TestServer.Press "uint32:$1" "string:$2" >/dev/null
}
resume() {
    for b in true false; do
        dbus-send --system --print-reply --dest=org.freedesktop.login1 /org/freedesktop/login1 \
            org.novek.TestLogind.Emit "boolean:$b" >/dev/null
    done
}
expect_eq() { [ "$1" = "$2" ] || fail "$3: expected \"$2\", got \"$1\""; }
expect_in() { case "$1" in *"$2"*) ;; *) fail "$3: \"$2\" not in \"$1\"" ;; esac; }
expect_not_in() { case "$1" in *"$2"*) fail "$3: \"$2\" in \"$1\"" ;; esac; }

# --- 1. dunst, a real server: today's events and the digest in German --------

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display <"$work/display" || fail "Xvfb did not start"
cat >"$work/dunstrc" <<'EOF'
[global]
    history_length = 100
EOF
DISPLAY=:$display dunst -config "$work/dunstrc" >"$work/dunst.log" 2>&1 &
dunst_pid=$!
pids+=("$dunst_pid")
tries=0
until dunstctl count displayed >/dev/null 2>&1; do
    tries=$((tries + 1)); [ "$tries" -le 100 ] || fail "dunst did not start"
    sleep 0.1
done

settings 0
standard_calendar
set_clock "2024-03-15 09:00:00"
expect_eq "$(once)" 0 "--once with dunst"
dunstctl close-all
sleep 0.3
history=$(dunstctl history)
expect_in "$history" "Geburtstag Anna" "dunst history"
expect_in "$history" "*HEUTE*" "dunst history"
expect_in "$history" "Demnächst" "dunst history: the digest"
expect_in "$history" "Morgen  Zahnarzt" "dunst history: a digest line"
shown=$(dunstctl count history)
# A second run on the same day sends nothing.
expect_eq "$(once)" 0 "the second --once"
sleep 0.3
dunstctl close-all
sleep 0.3
expect_eq "$(dunstctl count history)" "$shown" "dunst after a second run the same day"
kill "$dunst_pid"; wait "$dunst_pid" 2>/dev/null || true
rm -rf "$XDG_STATE_HOME"
: >"$work/agent.err"

# --- 2. no bus; no server, then one appears; --once without one ---------------

rc=0
DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus timeout 20 "$notify" 2>"$work/nobus.err" || rc=$?
expect_eq "$rc" 1 "the agent without a session bus"
expect_in "$(cat "$work/nobus.err")" "Kein Sitzungsbus (D-Bus) erreichbar." "no session bus"
expect_eq "$(once)" 1 "--once without a server"
expect_in "$(cat "$work/agent.err")" "Es wurde nichts angezeigt." "--once without a server"
: >"$work/agent.err"
start_agent
sleep 1
kill -0 "$agent_pid" || fail "the agent ended without a server"
expect_in "$(cat "$work/agent.err")" "Die Erinnerungen folgen, sobald einer startet." "no server"
# Waiting costs nothing: no timer, no polling.
before=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$agent_pid/status")
sleep 2
after=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$agent_pid/status")
[ $((after - before)) -le 2 ] || fail "the waiting agent woke $((after - before)) times in 2 s"
start_server
wait_count 4
expect_eq "$(summaries_from 1)" "Messe | Kurs | Geburtstag Anna | Demnächst" "once the server is there"
expect_eq "$(field 3 "['body']")" "15.03.   Fr  *HEUTE*" "the body of an event"
expect_eq "$(field 3 "['actions']")" "['later', 'Später', 'done', 'Erledigt']" "the actions"
expect_eq "$(field 3 "['app']")/$(field 3 "['icon']")/$(field 3 "['desktop_entry']")" \
    "Novek/novek/novek" "app name, icon and desktop entry"
expect_eq "$(field 4 "['actions']")" "['default', 'Novek öffnen']" "the digest's default action"
expect_in "$(field 4 "['body']")" "16.03.   Sa  Morgen  Zahnarzt" "the digest"
expect_in "$(field 4 "['body']")" "20.03.   Mi  in 5 T.  Konzert" "the digest"

# --- 3. Done, Later, closed; an answer that the server did not send ----------

sleep 0.5
# Someone else on the bus claims that "done" was pressed on Messe: ignored.
dbus-send --session --type=signal /org/freedesktop/Notifications \
    org.freedesktop.Notifications.ActionInvoked "uint32:$(id_of Messe)" string:done
press "$(id_of Kurs)" done
# Closed without an answer: seen for the day.
dbus-send --session --print-reply --dest=org.freedesktop.Notifications \
    /org/freedesktop/Notifications org.novek.TestServer.Dismiss "uint32:$(id_of Messe)" >/dev/null
press "$(id_of 'Geburtstag Anna')" later
press "$(id_of Demnächst)" default
tries=0
until [ -f "$work/novek-started" ]; do
    tries=$((tries + 1)); [ "$tries" -le 50 ] || fail "the digest's default action started no novek"
    sleep 0.1
done
expect_eq "$(cat "$work/novek-started")" "started token=novek-test-token" "novek started"
sleep 0.5
stop_agent
n=$(count)
# The same day after a restart: Messe was closed, Kurs is done, the digest
# was shown, and Anna is put off for an hour, so nothing yet.
set_clock "2024-03-15 09:30:00"
expect_eq "$(once)" 0 "--once half an hour later"
expect_eq "$(count)" "$n" "nothing new half an hour later"
# After the hour Anna comes again, alone.
set_clock "2024-03-15 10:05:00"
expect_eq "$(once)" 0 "--once after Later's hour"
expect_eq "$(summaries_from $((n + 1)))" "Geburtstag Anna" "after Later"
n=$(count)
# The next day: Messe runs on (the false Done did not count), Kurs is done.
set_clock "2024-03-16 09:00:00"
expect_eq "$(once)" 0 "--once the next day"
expect_eq "$(summaries_from $((n + 1)))" "Messe | Zahnarzt | Demnächst" "the next day"
grep -q "^o .* 1 2024-03-14 " "$state" || fail "Kurs is not recorded as done"
grep -q "Geburtstag\|$(printf 'Geburtstag Anna' | od -An -tx1 | tr -d ' \n')" "$state" &&
    fail "the state keeps Anna's occurrence after her day"

# --- 4. waits for the notification time; the calendar saved while it runs ----

# It starts waiting for 10:00; the settings are then saved with 08:00 (a
# replacement of the file, as novek saves them), which it reads at once.
rm -rf "$XDG_STATE_HOME"
settings 0 "NotifyTime=10:00"
set_clock "2024-03-17 07:59:54"
n=$(count)
start_agent
sleep 2
expect_eq "$(count)" "$n" "before the notification time"
settings 0 "NotifyTime=08:00" "$ini.tmp"
mv "$ini.tmp" "$ini"
sleep 1
expect_eq "$(count)" "$n" "before the notification time of the new settings"
wait_count $((n + 2)) 120
expect_eq "$(summaries_from $((n + 1)))" "Ben | Demnächst" "at the notification time"
n=$(count)
sleep 0.5
"$write_calendar" "$calendar" "15.03=Geburtstag Anna" "16.03=Zahnarzt" "14.03+3=Messe" \
    "14.03+3=Kurs" "17.03=Ben" "20.03=Konzert" "18.03=Chor" "17.03=Neu heute" ||
    fail "cannot save the calendar"
wait_count $((n + 1))
sleep 1
expect_eq "$(summaries_from $((n + 1)))" "Neu heute" "an event saved for today"

# --- 5. resume after two days: one round, for today only --------------------

n=$(count)
set_clock "2024-03-19 09:00:00"
resume
wait_count $((n + 1))
sleep 1
# The 18th (Chor) was missed: it is in the past now, so only the digest
# of the 19th comes (Konzert), not a round for each missed day.
expect_eq "$(summaries_from $((n + 1)))" "Demnächst" "after a resume two days later"
expect_in "$(field $((n + 1)) "['body']")" "Konzert" "the digest after the resume"
expect_not_in "$(field $((n + 1)) "['body']")" "Chor" "the digest after the resume"

# --- 6. a damaged calendar: the main dialog's message, the last good one stays -

n=$(count)
cp "$calendar" "$work/good.kal"
head -c 40 "$work/good.kal" >"$work/damaged.kal"
mv "$work/damaged.kal" "$calendar"
wait_count $((n + 1))
expect_in "$(field $((n + 1)) "['body']")" "kalender.kal ist beschädigt und kann nicht gelesen werden." \
    "the damaged calendar's notification"
expect_in "$(cat "$work/agent.err")" "kalender.kal ist beschädigt und kann nicht gelesen werden." \
    "the damaged calendar on standard error"
n=$(count)
set_clock "2024-03-20 09:00:00"
resume
wait_count $((n + 1))
sleep 1
expect_eq "$(summaries_from $((n + 1)))" "Konzert" "the last good calendar"
stop_agent

# --- 7. the day changes while it runs; English -------------------------------

rm -rf "$XDG_STATE_HOME"
mv "$work/good.kal" "$calendar"
settings 1 "NotifyTime=00:00"
set_clock "2024-03-15 23:59:53"
n=$(count)
start_agent
wait_count $((n + 4))
expect_eq "$(summaries_from $((n + 1)))" "Messe | Kurs | Geburtstag Anna | Coming up" "English"
expect_eq "$(field $((n + 3)) "['body']")" "15.03.   Fr  *Today*" "English body"
expect_eq "$(field $((n + 3)) "['actions']")" "['later', 'Later', 'done', 'Done']" "English actions"
n=$(count)
# The digest of the new day comes with the round.
wait_count $((n + 4)) 150
expect_eq "$(summaries_from $((n + 1)))" "Messe | Kurs | Zahnarzt | Coming up" "after midnight"
stop_agent

# --- 8. two agents at once ------------------------------------------------------

rm -rf "$XDG_STATE_HOME"
settings 0
set_clock "2024-03-15 09:00:00"
n=$(count)
: >"$work/agent.err"
start_agent
first=$agent_pid
start_agent
second=$agent_pid
# Whichever takes the lock runs; the other one ends at once.
tries=0
while kill -0 "$first" 2>/dev/null && kill -0 "$second" 2>/dev/null; do
    tries=$((tries + 1)); [ "$tries" -le 100 ] || fail "two agents run at once"
    sleep 0.1
done
if kill -0 "$first" 2>/dev/null; then ended=$second agent_pid=$first; else ended=$first agent_pid=$second; fi
rc=0
wait "$ended" || rc=$?
expect_eq "$rc" 0 "the second agent's status"
expect_in "$(cat "$work/agent.err")" "Läuft bereits für diesen Benutzer" "the second agent"
wait_count $((n + 4))
sleep 1
expect_eq "$(count)" $((n + 4)) "two agents, one round"
stop_agent

# --- 9. a save by novek-cli while the agent runs: Good Friday added -------------

rm -rf "$XDG_STATE_HOME"
set_clock "2024-03-29 09:00:00"
n=$(count)
start_agent
sleep 1.5
expect_eq "$(count)" "$n" "nothing due on the 29th before the holidays are added"
"$novek_cli" holidays add DE 2024 --file "$calendar" >"$work/holidays.log" 2>&1 ||
    fail "novek-cli holidays add: $(cat "$work/holidays.log")"
wait_count $((n + 2))
sleep 1
expect_eq "$(summaries_from $((n + 1)))" "Karfreitag | Demnächst" "holidays saved while it runs"
expect_in "$(field $((n + 2)) "['body']")" "Ostermontag" "the digest after the save"
stop_agent
stop_server
echo "novek-notify end-to-end: all checks passed"
