#!/usr/bin/env bash
# Installs what is missing, builds the tests and runs every one through ctest.
# GUI tests need a display: the whole run goes under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

BUILD_DIR="${ORVAN_TEST_BUILD_DIR:-build/test}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
JOBS="$(nproc)"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVAN_BUILD_TESTS=ON -DORVAN_BUILD_BENCH=ON "$@"
cmake --build "$BUILD_DIR" --parallel "$JOBS"

cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1280x800x24" \
  ctest --output-on-failure --parallel "$JOBS" --timeout 900
