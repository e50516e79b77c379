#!/usr/bin/env bash
# Times the start of novek, from exec until "Was liegt an?" is on the screen,
# with a calendar of 16,380 events, beside a minimal Qt dialog, in a virtual
# X server. Prints the median of RUNS starts of each and their ratio.
# usage: bench/startup_time.sh [BUILD_DIR] [RUNS]
set -euo pipefail
# The single-instance lock of the user's own novek is not that of the runs
# timed here: they get a lock folder of their own, a tmpfs as a session's
# runtime folder would be.
if [ "${NOVEK_OWN_LOCK_FOLDER:-}" != 1 ]; then
    exec bash "$(dirname "$0")/../tests/support/own_lock_folder.sh" bash "$0" "$@"
fi
build=${1:-build}
runs=${2:-15}
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 display <"$work/display"
export DISPLAY=:$display QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$XDG_CONFIG_HOME/novek"
"$build/bench/make_large_calendar" "$work/gross.kal"
printf '[Novek]\nDateiname=%s\nletzterStart=%s\n' "$work/gross.kal" "$(date +%-j)" \
    >"$XDG_CONFIG_HOME/novek/novek.ini"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
time_runs() {
    local title=$1; shift
    for _ in $(seq "$runs"); do
        "$build/bench/time_to_window" "$title" "$@"
        sleep 0.2
    done | median
}
# A start that is killed leaves its lock behind; the next start takes it over.
novek=$(time_runs "Was liegt an?" "$build/src/dialogs/novek")
minimal=$(time_runs "Minimal" "$build/bench/minimal_dialog")
echo "novek, 16380 events: ${novek} ms (median of $runs)"
echo "minimal Qt dialog:   ${minimal} ms (median of $runs)"
awk -v a="$novek" -v b="$minimal" 'BEGIN {printf "ratio: %.2f\n", a / b}'
