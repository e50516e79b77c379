#!/usr/bin/env bash
# Sets up, builds and runs Novek. Until the dialogs exist this shows the
# reminders of the shipped example calendar; extra arguments go to novek-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build} scripts/build.sh -DNOVEK_TESTS=OFF -DNOVEK_BENCHMARKS=OFF >/dev/null
if [ $# -eq 0 ]; then
    set -- reminders examples/novek.kal
fi
exec "${BUILD_DIR:-build}/src/cli/novek-cli" "$@"
