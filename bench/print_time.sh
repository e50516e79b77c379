#!/usr/bin/env bash
# bench/print_time.sh BUILD_DIR [RUNS [EARLIER_NOVEK_PRINT]]: prints all 16,380
# events of a full calendar into a PDF with novek-print, beside CUPS's own
# text-to-PDF filter on the same lines (novek-cli events), alternating in one
# run; prints each run's wall time and the medians. With a copy of an earlier
# novek-print, that one runs in the same rounds too, for a before and after.
set -euo pipefail
build=${1:?usage: bench/print_time.sh BUILD_DIR [RUNS [EARLIER_NOVEK_PRINT]]}
runs=${2:-11}
earlier=${3:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME=$dir/config
mkdir -p "$XDG_CONFIG_HOME/novek"
# The program's print dialog writes lines on by default; month names off.
printf '[Novek]\nDruckLinien=1\nDruckMonate=0\n' >"$XDG_CONFIG_HOME/novek/novek.ini"
"$build/bench/make_large_calendar" "$dir/big.kal" >/dev/null
"$build/src/cli/novek-cli" --date 2026-06-15 events "$dir/big.kal" >"$dir/lines.txt"

now() { date +%s.%N; }
novek=()
cups=()
before=()
for _ in $(seq "$runs"); do
    if [ -n "$earlier" ]; then
        e0=$(now)
        "$earlier" --date 2026-06-15 events "$dir/big.kal" --pdf "$dir/earlier.pdf" 2>/dev/null
        e1=$(now)
        before+=("$(awk -v a="$e0" -v b="$e1" 'BEGIN {printf "%.3f", b - a}')")
    fi
    t0=$(now)
    "$build/src/printing/novek-print" --date 2026-06-15 events "$dir/big.kal" \
        --pdf "$dir/novek.pdf" 2>/dev/null
    t1=$(now)
    cupsfilter -m application/pdf "$dir/lines.txt" >"$dir/lines.pdf" 2>/dev/null
    t2=$(now)
    novek+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", b - a}')")
    cups+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN {printf "%.3f", b - a}')")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "novek-print --pdf: ${novek[*]}"
echo "cupsfilter:        ${cups[*]}"
echo "pages: novek $(pdfinfo "$dir/novek.pdf" | awk '/^Pages/ {print $2}')," \
    "cupsfilter $(pdfinfo "$dir/lines.pdf" | awk '/^Pages/ {print $2}')"
echo "median novek-print --pdf $(median "${novek[@]}") s, cupsfilter $(median "${cups[@]}") s"
if [ -n "$earlier" ]; then
    echo "earlier novek-print: ${before[*]}"
    echo "median earlier novek-print --pdf $(median "${before[@]}") s"
fi
