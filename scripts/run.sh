#!/usr/bin/env bash
# Sets up, builds and starts Novek. Extra arguments go to the program
# (for example /E: end at once when it already ran today).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build} scripts/build.sh -DNOVEK_TESTS=OFF -DNOVEK_BENCHMARKS=OFF >/dev/null
exec "${BUILD_DIR:-build}/src/dialogs/novek" "$@"
