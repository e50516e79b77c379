#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source of
# src/, tools/ and resources/dialogs/, with the compile commands of a build
# (default: build). Fails on any finding.
# usage: scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
[ -f "$build_dir/compile_commands.json" ] ||
    { echo "tidy.sh: no $build_dir/compile_commands.json; build first"; exit 1; }
jobs=${TIDY_JOBS:-$(nproc)}
run-clang-tidy-14 -clang-tidy-binary clang-tidy-14 -j "$jobs" -p "$build_dir" -quiet \
    "^$(pwd)/(src|tools|resources/dialogs)/"
