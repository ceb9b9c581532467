#!/usr/bin/env bash
# run.sh's build: the program configures with the tests and benchmarks off and their libraries
# hidden, as on a machine where only the program's packages are installed, and the build it makes
# holds the program's targets and no test's.
#   program_configure_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1 scratch=$2
rm -rf "$scratch"
cmake -S "$src" -B "$scratch" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVY_BUILD_TESTS=OFF \
  -DRUVY_BUILD_BENCH=OFF --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
targets=$(cmake --build "$scratch" --target help)
fail=0
for t in ruvy-bin ruvy-window ruvy_glyphs; do
  grep -q "\b$t\b" <<<"$targets" || { echo "no target $t"; fail=1; }
done
if grep -Eq '_test\b|ruvy_bench' <<<"$targets"; then
  echo "the program's build holds tests or benchmarks:"
  grep -E '_test\b|ruvy_bench' <<<"$targets" | head
  fail=1
fi
rm -rf "$scratch"
exit $fail
