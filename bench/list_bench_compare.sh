#!/usr/bin/env bash
# Runs two builds of list_bench in turn, ROUNDS times each, and prints the
# median of every benchmark for both, with their ratio (after / before).
# usage: bench/list_bench_compare.sh BEFORE_LIST_BENCH AFTER_LIST_BENCH [ROUNDS]
set -euo pipefail
before=$1
after=$2
rounds=${3:-5}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for _ in $(seq "$rounds"); do
    for side in before after; do
        bin=$before
        [[ $side == after ]] && bin=$after
        # One line per repetition: side, name, real time in milliseconds. The
        # JSON report puts one field on a line; aggregates are left out.
        "$bin" --benchmark_repetitions=5 --benchmark_min_time=0.1 \
            --benchmark_format=json 2>/dev/null |
            awk -v side="$side" -F'"' '
                $2 == "name" { name = $4 }
                $2 == "run_type" { iteration = ($4 == "iteration") }
                $2 == "real_time" && iteration {
                    sub(/.*: */, ""); sub(/,$/, ""); print side, name, $0 }' >>"$work/times"
    done
done

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
printf '%-32s %12s %12s %8s\n' benchmark "before ms" "after ms" ratio
for name in $(awk '{print $2}' "$work/times" | awk '!seen[$0]++'); do
    b=$(awk -v n="$name" '$1 == "before" && $2 == n {print $3}' "$work/times" | median)
    a=$(awk -v n="$name" '$1 == "after" && $2 == n {print $3}' "$work/times" | median)
    printf '%-32s %12.3f %12.3f %8.2f\n' "$name" "$b" "$a" "$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')"
done
