#!/usr/bin/env bash
# The progress box on a real screen: a virtual X server with a window
# manager (openbox), a report that stops on its first page with the event
# loop waiting, and a screenshot of the root window (ImageMagick's import).
# The box, its text and its bar must show: the bar's black frame, green up to
# the split and red behind it for the position reached, the text's dark
# pixels, and nothing of the window that stood there before printing began.
# Exits 77 (skipped) where the X tools are missing.
set -euo pipefail
printing_test=$1

skip() {
    echo "skipped: $*"
    exit 77
}
for tool in Xvfb openbox import xprop; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

dir=$(mktemp -d /tmp/novek-progress.XXXXXX)
xvfb_pid=
wm_pid=
test_pid=
cleanup() {
    [ -z "$test_pid" ] || kill "$test_pid" 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    [ -n "${NOVEK_KEEP:-}" ] || rm -rf "$dir"
}
trap cleanup EXIT

mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display <"$dir/display" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$display
HOME=$dir openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    { cat "$dir/openbox.log"; echo "FAIL: the window manager did not start"; exit 1; }
# The manager names itself a moment before it takes the first windows.
sleep 0.5

mkdir "$dir/shot"
NOVEK_PROGRESS_SHOT=$dir/shot QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR= \
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    "$printing_test" --gtest_filter='*ProgressBoxIsOnScreenWhileAReportPrints*' \
    >"$dir/test.log" 2>&1 &
test_pid=$!
for _ in $(seq 300); do
    [ -f "$dir/shot/where" ] && break
    kill -0 "$test_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -f "$dir/shot/where" ]; then
    cat "$dir/test.log"
    xwininfo -root -tree 2>&1 | head -40
    echo "FAIL: the report did not reach row 30"
    exit 1
fi
read -r bx by bw bh tx ty tw th rx ry rw rh position total <"$dir/shot/where"
# The shot, while the report waits: the box, its text and its bar, as text
# of "X,Y: (R,G,B) ..." lines.
import -window root -depth 8 -crop "${bw}x${bh}+${bx}+${by}" "txt:$dir/box.txt"
import -window root -depth 8 -crop "${tw}x${th}+${tx}+${ty}" "txt:$dir/text.txt"
import -window root -depth 8 -crop "${rw}x${rh}+${rx}+${ry}" "txt:$dir/bar.txt"
import -window root "$dir/screen.png"
touch "$dir/shot/taken"
code=0
wait "$test_pid" || code=$?
test_pid=
[ "$code" -eq 0 ] || { cat "$dir/test.log"; echo "FAIL: the test ended with $code"; exit 1; }
grep -q 'PASSED.*1 test' "$dir/test.log" || { cat "$dir/test.log"; echo "FAIL: the test did not run"; exit 1; }

# The pixels of a shot as "X,Y R,G,B" lines, relative to its corner.
pixels() {  # FILE
    sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2 \3,\4,\5/p' "$1"
}
fail=0
# The bar: a black frame, green on columns 1 to split - 1, red from split + 1
# to the last column but one; split = trunc((width - 2) * position / total + 1).
split=$(( (rw - 2) * position / total + 1 ))
pixels "$dir/bar.txt" >"$dir/bar.rgb"
[ "$(wc -l <"$dir/bar.rgb")" -eq $((rw * rh)) ] || { echo "FAIL: the bar's shot is not ${rw}x${rh}"; fail=1; }
bad=$(awk -v w="$rw" -v h="$rh" -v s="$split" '
    { split($1, p, ","); x = p[1]; y = p[2]; c = $2
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) want = "0,0,0"
      else if (x < s) want = "0,240,0"
      else if (x > s && x < w - 1) want = "240,0,0"
      else next
      if (c != want) { n++; if (n <= 3) printf "%d,%d is %s, not %s; ", x, y, c, want } }
    END { print n + 0 }' "$dir/bar.rgb")
case "$bad" in
    0) ;;
    *) echo "FAIL: the bar (split $split of $rw) shows other pixels: $bad"; fail=1 ;;
esac
# The text: dark pixels of "Ausdruck läuft" on the box's light background.
dark=$(pixels "$dir/text.txt" |
    awk '{ split($2, c, ","); if (c[1] + c[2] + c[3] < 300) n++ } END { print n + 0 }')
[ "$dark" -ge 40 ] || { echo "FAIL: the box's text shows $dark dark pixels"; fail=1; }
# Nothing of the window closed before printing (cyan) within the box.
stale=$(pixels "$dir/box.txt" | grep -c ' 0,255,255$' || true)
[ "$stale" -eq 0 ] || { echo "FAIL: $stale pixels of the closed window show in the box"; fail=1; }

if [ "$fail" -ne 0 ]; then
    cp "$dir/screen.png" "/tmp/novek-progress-fail.png" 2>/dev/null || true
    echo "the screenshot is /tmp/novek-progress-fail.png"
    exit 1
fi
echo "PASS: the progress box, its text and its bar show while the report prints"
