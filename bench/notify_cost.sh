#!/usr/bin/env bash
# What novek-notify costs, side by side in one run with a minimal Qt Core +
# Qt D-Bus program that only connects to the session bus, on a private bus
# with the recording test server and a calendar of 16,380 events:
#   - the time from exec to the last notification taken by the server
#     (novek-notify --once; median of RUNS), beside the minimal program's
#     time from exec to connected;
#   - the peak memory (VmHWM) of both, started side by side and settled
#     after the round (median of RUNS pairs, and the ratio of the medians);
#   - the context switches of both in IDLE seconds of idling, measured in
#     the same seconds (voluntary and involuntary, /proc/PID/status).
# usage: bench/notify_cost.sh [BUILD_DIR] [RUNS] [IDLE]
set -euo pipefail
if [ "${NOVEK_OWN_LOCK_FOLDER:-}" != 1 ]; then
    exec bash "$(dirname "$0")/../tests/support/own_lock_folder.sh" bash "$0" "$@"
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-11}
idle=${3:-60}
notify=$build/src/notify/novek-notify
minimal=$build/bench/minimal_dbus
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/bus.conf" <<EOF
<busconfig><type>session</type><listen>unix:tmpdir=$work</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
EOF
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(
    dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
# No system bus: neither program is to wait for one.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-system-bus
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
mkdir -p "$HOME" "$XDG_CONFIG_HOME/novek"

log=$work/notify.log
/usr/bin/python3 "$src/tests/notify/test_server.py" "$log" >"$work/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/server.out" && break; sleep 0.05; done

"$build/bench/make_large_calendar" "$work/gross.kal" ${NOVEK_BENCH_EVENTS:-16380}
# NotifyTime 00:00: the running agent sends at once, as at any time of day.
printf '[Novek]\nDateiname=%s\nNotifyTime=00:00\n' "$work/gross.kal" \
    >"$XDG_CONFIG_HOME/novek/novek.ini"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now_ns() { date +%s%N; }

# --- time to the notifications sent, beside time to connected ------------------
agent_ms=()
minimal_ms=()
sent=0
for _ in $(seq "$runs"); do
    rm -rf "$XDG_STATE_HOME"
    : >"$log"
    start=$(now_ns)
    "$notify" --once
    last=$(tail -n 1 "$log" | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["t_ns"])')
    sent=$(wc -l <"$log")
    agent_ms+=("$(( (last - start) / 1000 ))")
    start=$(now_ns)
    "$minimal" --once
    minimal_ms+=("$(( ($(now_ns) - start) / 1000 ))")
done
a=$(printf '%s\n' "${agent_ms[@]}" | median)
m=$(printf '%s\n' "${minimal_ms[@]}" | median)
printf 'start to %s notifications sent (16,380 events), median of %s: novek-notify %.1f ms; minimal program to connected %.1f ms\n' \
    "$sent" "$runs" "$(echo "$a / 1000" | bc -l)" "$(echo "$m / 1000" | bc -l)"

# Both side by side on the same bus; waits until the agent's round is taken.
start_pair() {
    rm -rf "$XDG_STATE_HOME"
    : >"$log"
    "$notify" 2>"$work/agent.err" &
    agent=$!
    pids+=("$agent")
    "$minimal" &
    min=$!
    pids+=("$min")
    for _ in $(seq 100); do [ "$(wc -l <"$log")" -ge "$sent" ] && break; sleep 0.05; done
}
hwm() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

# --- peak memory ----------------------------------------------------------------
agent_kb=()
minimal_kb=()
for _ in $(seq "$runs"); do
    start_pair
    sleep 1  # replies in
    agent_kb+=("$(hwm "$agent")")
    minimal_kb+=("$(hwm "$min")")
    kill "$agent" "$min"
    wait "$agent" "$min" 2>/dev/null || true
done
ahwm=$(printf '%s\n' "${agent_kb[@]}" | median)
mhwm=$(printf '%s\n' "${minimal_kb[@]}" | median)
printf 'peak memory (VmHWM), median of %s: novek-notify %s kB, minimal program %s kB, ratio %.3f\n' \
    "$runs" "$ahwm" "$mhwm" "$(echo "$ahwm / $mhwm" | bc -l)"

# --- context switches while idle ------------------------------------------------
start_pair
sleep 2  # both settle: connected, round sent, replies in
# Every thread counts: Qt D-Bus has one of its own.
all_switches() {
    local total=0 t
    for t in /proc/"$1"/task/*; do
        t=${t##*/}
        total=$((total + $(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {print s}' "/proc/$1/task/$t/status")))
    done
    echo "$total"
}
a0=$(all_switches "$agent")
m0=$(all_switches "$min")
sleep "$idle"
a1=$(all_switches "$agent")
m1=$(all_switches "$min")
printf 'context switches in %s idle seconds (all threads): novek-notify %s, minimal program %s, beyond it %s\n' \
    "$idle" "$((a1 - a0))" "$((m1 - m0))" "$(((a1 - a0) - (m1 - m0)))"
