#!/usr/bin/env bash
# Times novek-ical import --dry-run on the inputs that once made it slow: one
# 8 MB line, one 60 MB line, 700,000 events; and a file nested 300,000 deep.
# For each novek-ical given (e.g. a build before and after a change), prints
# the median wall time of RUNS runs and the peak resident memory, side by side.
# usage: bench/ical_import_time.sh RUNS NOVEK_ICAL...
set -euo pipefail
runs=${1:?usage: bench/ical_import_time.sh RUNS NOVEK_ICAL...}
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

python3 - "$work" <<'PY'
import struct, sys
w = sys.argv[1]
def cal(body):
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\n" + body + "END:VCALENDAR\r\n"
def line(n):
    return cal("BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20300101\r\nSUMMARY:x\r\n"
               "DESCRIPTION:" + "a" * n + "\r\nEND:VEVENT\r\n")
open(w + "/line8.ics", "w").write(line(8 << 20))
open(w + "/line60.ics", "w").write(line(60 << 20))
open(w + "/events700k.ics", "w").write(cal("".join(
    "BEGIN:VEVENT\r\nUID:%d\r\nDTSTART;VALUE=DATE:20300101\r\nSUMMARY:Event %d\r\nEND:VEVENT\r\n"
    % (i, i) for i in range(700000))))
open(w + "/nested.ics", "w").write(cal(
    "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20300101\r\n" + "BEGIN:VALARM\r\n" * 300000 +
    "END:VALARM\r\n" * 300000 + "END:VEVENT\r\n"))
empty = (struct.pack("<H", 0x3001) + b"bench".ljust(80, b"\0") + struct.pack("<h", 5) +
         struct.pack("<hhh", 0, 100, 10) + b"\x01" + struct.pack("<hhh", 0, 100, 10) + b"\x00")
open(w + "/empty.kal", "wb").write(empty)
PY

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
printf '%-16s' input
for ical in "$@"; do printf '%28s' "${ical: -27}"; done
printf '\n'
for input in line8 line60 events700k nested; do
    printf '%-16s' "$input"
    for ical in "$@"; do
        : >"$work/times"
        rss=0
        for _ in $(seq "$runs"); do
            /usr/bin/time -f '%e %M' -o "$work/one" "$ical" import "$work/$input.ics" \
                "$work/empty.kal" --dry-run >/dev/null 2>&1 || true
            read -r secs kb < <(tail -n 1 "$work/one")
            echo "$secs" >>"$work/times"
            [ "$kb" -gt "$rss" ] && rss=$kb
        done
        printf '%16s s %7s MB' "$(median <"$work/times")" "$((rss / 1024))"
    done
    printf '\n'
done
