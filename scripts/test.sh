#!/usr/bin/env bash
# Sets up, builds and runs every test, with the C++ library's assertions on
# (NOVEK_ASSERTIONS; later arguments to cmake may turn it off).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DNOVEK_ASSERTIONS=ON "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
