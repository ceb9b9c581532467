#!/usr/bin/env bash
# Fuzzes the score reader and writer for SECONDS (default 30) with clang, ASan and UBSan.
# Builds in build-fuzz/ and keeps the grown corpus in fuzz-corpus/ (both git-ignored).
# Exits non-zero when the fuzzer finds a crash; the input is left in build-fuzz/.
set -euo pipefail

seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RUVY_FUZZ_BUILD_DIR:-$root/build-fuzz}
corpus=$root/fuzz-corpus

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ not found" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRUVY_BUILD_FUZZ=ON -DRUVY_BUILD_TESTS=OFF -DRUVY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target ruvy_fuzz_score -j"$(nproc)"

mkdir -p "$corpus"
# The fuzzer's running log is long; keep it in a file and show the summary, or its end on a crash.
log=$build/fuzz.log
if "$build/fuzz/ruvy_fuzz_score" -max_total_time="$seconds" -dict="$root/fuzz/score.dict" \
  -max_len=4096 -artifact_prefix="$build/" -print_final_stats=1 "$corpus" "$root/examples" \
  >"$log" 2>&1; then
  echo "fuzz: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') inputs in ${seconds} s, no crash (log: $log)"
else
  tail -n 40 "$log" >&2
  echo "fuzz: the fuzzer found a crash; its input is in $build/" >&2
  exit 1
fi
