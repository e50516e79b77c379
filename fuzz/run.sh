#!/usr/bin/env bash
# Builds the fuzz targets with clang and fuzzes the calendar file reader for
# SECONDS (default 60). Exits non-zero on any crash, hang, leak, sanitizer
# report or broken round trip. Everything it writes stays in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNOVEK_FUZZ=ON -DNOVEK_TESTS=OFF -DNOVEK_BENCHMARKS=OFF -DNOVEK_GUI=OFF >/dev/null
cmake --build "$build" --target fuzz_calendar_file fuzz_calendar_seeds

# Fresh seeds each run; the working corpus grows from run to run.
rm -rf "$build/seeds"
mkdir -p "$build/seeds" "$build/corpus" "$build/artifacts"
"$build/fuzz/fuzz_calendar_seeds" "$build/seeds"
cp examples/novek.kal "$build/seeds/example.kal"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/fuzz/fuzz_calendar_file" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -detect_leaks=1 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$build/corpus" "$build/seeds" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz: the calendar file reader failed (exit $status); inputs in $build/artifacts/" >&2
    exit "$status"
fi
echo "fuzz: no findings in ${seconds} s"
