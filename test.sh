#!/usr/bin/env bash
# Installs what is missing, builds, runs a short fuzzing round (when clang is there), then every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ruvy_install_missing "${ruvy_test_packages[@]}"
ruvy_build
if command -v clang++ >/dev/null 2>&1; then
  fuzz/run.sh 30
fi
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$(nproc)"
