#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, runs a short fuzzing round of each
# reader, then every test twice: built with gcc, and built with clang under ASan and UBSan.
# In CI (CI=true) every warning is an error.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${CI:-}" = true ]; then export RUVY_WERROR=ON; fi
source scripts/setup.sh
ruvy_install_missing "${ruvy_test_packages[@]}"
ruvy_check_format
ruvy_build
fuzz/run.sh 20
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$ruvy_jobs"
ruvy_build_sanitized
(
  ruvy_sanitizer_env
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$ruvy_jobs"
)
