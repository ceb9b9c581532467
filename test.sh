#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (and a short fuzzing run when clang is there).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ruvy_install_missing
ruvy_build
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$(nproc)"
if command -v clang++ >/dev/null 2>&1 && [ -x fuzz/run.sh ]; then
  fuzz/run.sh 30
fi
