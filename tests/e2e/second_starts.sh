#!/usr/bin/env bash
# Many starts of novek at once while one runs: every later start ends with 1
# before it opens the display, so that it needs no display at all here (none
# is reachable for them), as under an X server that takes no more clients.
# Run with a lock folder of its own (tests/support/own_lock_folder.sh).
# usage: second_starts.sh NOVEK_BINARY CALENDAR [STARTS]
set -euo pipefail
novek=$1
calendar=$2
starts=${3:-60}
if [ "${NOVEK_OWN_LOCK_FOLDER:-}" != 1 ]; then
    echo "skipped: no lock folder of its own; the user's running novek would answer"
    exit 77
fi

work=$(mktemp -d)
first_pid=
cleanup() {
    [ -n "$first_pid" ] && kill -9 "$first_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir -p "$XDG_CONFIG_HOME/novek" "$XDG_DATA_HOME"
cp "$calendar" "$work/novek.kal"
printf '[Novek]\nDateiname=%s\nletzterStart=%s\n' "$work/novek.kal" "$(date +%-j)" \
    >"$XDG_CONFIG_HOME/novek/novek.ini"
lock_folder=$(getent passwd "$(id -u)" | cut -d: -f6)/.local/state/novek

QT_QPA_PLATFORM=offscreen "$novek" >"$work/first.log" 2>&1 &
first_pid=$!
# The first start listens once it is up.
for _ in $(seq 200); do
    [ -S "$lock_folder/novek.socket" ] && break
    kill -0 "$first_pid" 2>/dev/null || { echo "FAIL: the first start ended"; cat "$work/first.log"; exit 1; }
    sleep 0.1
done
[ -S "$lock_folder/novek.socket" ] || { echo "FAIL: the first start never listened"; exit 1; }

pids=()
for i in $(seq "$starts"); do
    QT_QPA_PLATFORM=xcb DISPLAY=:59999 timeout 60 "$novek" >"$work/start-$i.log" 2>&1 &
    pids+=("$!")
done
fail=0
codes=()
for i in "${!pids[@]}"; do
    code=0
    wait "${pids[$i]}" || code=$?
    codes+=("$code")
    if [ "$code" -ne 1 ]; then
        echo "FAIL: start $((i + 1)) ended with $code: $(head -c 300 "$work/start-$((i + 1)).log")"
        fail=1
    fi
done
kill -0 "$first_pid" 2>/dev/null || { echo "FAIL: the first start did not survive"; fail=1; }
kill -TERM "$first_pid"
code=0
wait "$first_pid" || code=$?
first_pid=
[ "$code" -eq 0 ] || { echo "FAIL: the first start ended with $code after SIGTERM"; fail=1; }
[ "$fail" -eq 0 ] && echo "all $starts later starts ended with 1"
exit "$fail"
