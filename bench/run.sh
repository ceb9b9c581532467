#!/usr/bin/env bash
# Builds and runs the benchmarks, then the peak-memory checks. Figures only, no pass/fail.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ruvy_install_missing "${ruvy_test_packages[@]}"
ruvy_build
echo "cores: $(nproc)"
# The files of this run, in a folder of its own.
RUVY_BENCH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ruvy-bench-XXXXXX")
export RUVY_BENCH_DIR
trap 'rm -rf "$RUVY_BENCH_DIR"' EXIT
build/bench/ruvy_bench --benchmark_counters_tabular=true "$@"
big=$(ls "$RUVY_BENCH_DIR/score-100000.xml")
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2 " kB"}'; }
echo "peak memory, window open, scroll end to end, close (100000 elements): $(peak build/bench/ruvy_window_walk 100000)"
echo "peak memory, --save (100000 elements): $(peak build/app/ruvy-bin --save "$RUVY_BENCH_DIR/saved.xml" "$big")"
# The window on mixed values (eighth to dotted whole, rests, ties over bar lines): start to the
# first paint and the peak memory.
for n in 1000 100000 1000000; do
  mixed=$(build/bench/ruvy_window_walk --write-mixed "$n")
  first=$(build/bench/ruvy_window_walk --start "$mixed")
  echo "window start, $n mixed elements: $first, peak memory $(peak build/bench/ruvy_window_walk --start "$mixed")"
done
# The same start seen from outside, next to the bare window, when Xvfb is there.
if command -v Xvfb >/dev/null && [[ -x build/bench/ruvy_paint_watch ]]; then
  bench/window_start.sh build 5
fi
# An edit in the window next to a scroll step.
for n in 100000 1000000; do
  build/bench/ruvy_window_walk --edit "$(build/bench/ruvy_window_walk --write-mixed "$n")"
done
