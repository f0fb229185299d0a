#!/usr/bin/env bash
# Builds the libFuzzer targets (build/fuzz) and runs each one for an equal share
# of a fixed budget, starting from the seeds the target writes itself plus the
# corpus kept from earlier runs. A crash, a sanitizer report or a hang fails
# the run and leaves the input in build/fuzz/artifacts.
#   scripts/fuzz.sh [total seconds, default 60] [target names...]
# The mutations start from a fixed seed (ORVAN_FUZZ_SEED, default 1), so the
# short run in test.sh explores the same inputs on every machine; set another
# seed, or a longer budget, to look further.
set -euo pipefail
cd "$(dirname "$0")/.."

BUDGET="${1:-60}"
shift || true
DIR=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build "$DIR" --parallel "${JOBS:-$(nproc)}" --target orvan_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$DIR"/fuzz/fuzz_*; do
    [ -x "$t" ] && targets+=("$(basename "$t" | sed 's/^fuzz_//')")
  done
fi

share=$(( BUDGET / ${#targets[@]} ))
[ "$share" -lt 1 ] && share=1
mkdir -p "$DIR/artifacts"

for name in "${targets[@]}"; do
  exe="$DIR/fuzz/fuzz_$name"
  seeds="$DIR/seeds/$name"
  corpus="$DIR/corpus/$name"
  rm -rf "$seeds"
  mkdir -p "$corpus"
  ORVAN_FUZZ_WRITE_SEEDS="$PWD/$seeds" "$exe"
  echo "fuzz_$name: ${share} s"
  "$exe" -seed="${ORVAN_FUZZ_SEED:-1}" -max_total_time="$share" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
    -artifact_prefix="$DIR/artifacts/$name-" "$corpus" "$seeds" 2>"$DIR/fuzz_$name.log" \
    || { tail -n 60 "$DIR/fuzz_$name.log"; echo "fuzz_$name found a fault"; exit 1; }
  tail -n 1 "$DIR/fuzz_$name.log"
done
