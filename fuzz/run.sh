#!/usr/bin/env bash
# Builds the fuzz targets with clang and fuzzes the calendar file reader and
# the iCalendar import for SECONDS (default 60) together, half each. Exits
# non-zero on any crash, hang, leak, sanitizer report, broken round trip or
# unsound calendar. Everything it writes stays in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNOVEK_FUZZ=ON -DNOVEK_TESTS=OFF -DNOVEK_BENCHMARKS=OFF -DNOVEK_GUI=OFF >/dev/null
cmake --build "$build" --target fuzz_calendar_file fuzz_calendar_seeds fuzz_ical_import \
    fuzz_ical_seeds

# Fresh seeds each run; the working corpus grows from run to run.
rm -rf "$build/seeds" "$build/ical-seeds"
mkdir -p "$build/seeds" "$build/corpus" "$build/artifacts" "$build/ical-seeds" "$build/ical-corpus"
"$build/fuzz/fuzz_calendar_seeds" "$build/seeds"
cp examples/novek.kal "$build/seeds/example.kal"
# The import's seeds: every iCalendar fixture of the tests, and the exports
# of the calendar seeds (every format, the example) that can be read.
cp tests/ical/fixtures/*.ics "$build/ical-seeds/"
"$build/fuzz/fuzz_ical_seeds" "$build/ical-seeds" "$build"/seeds/*.kal
half=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/fuzz/fuzz_calendar_file" -max_total_time="$half" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -detect_leaks=1 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$build/corpus" "$build/seeds" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz: the calendar file reader failed (exit $status); inputs in $build/artifacts/" >&2
    exit "$status"
fi
# libical keeps the time zones it loads and their expansions for the whole
# run, so libFuzzer would search for leaks after nearly every input and run
# at a twentieth of its speed; LeakSanitizer still checks at the end.
"$build/fuzz/fuzz_ical_import" -max_total_time="$(( seconds - half > 0 ? seconds - half : 1 ))" \
    -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -detect_leaks=0 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/ical-" "$build/ical-corpus" \
    "$build/ical-seeds" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz: the iCalendar import failed (exit $status); inputs in $build/artifacts/" >&2
    exit "$status"
fi
echo "fuzz: no findings in ${seconds} s"
