#!/usr/bin/env bash
# Installs what is missing, builds Orvan (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

BUILD_DIR="${ORVAN_BUILD_DIR:-build/release}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVAN_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target Orvan

exec "$BUILD_DIR/src/Orvan" "$@"
