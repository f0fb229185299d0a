#!/usr/bin/env bash
# Installs what is missing, builds Orvan (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

cmake --preset release
# ORVAN_JOBS limits the parallel build jobs; every core by default.
cmake --build build/release --parallel "${ORVAN_JOBS:-$(nproc)}" --target Orvan

exec build/release/src/Orvan "$@"
