#!/usr/bin/env bash
# Installs what is missing, builds, and starts Ruvy on SCORE (a bundled example when none is given).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
root=$PWD
source scripts/setup.sh
# SCORE is the caller's: a relative path is taken from the folder run.sh was started in.
score=$(ruvy_score_path "$caller" "${1:-$root/examples/pec-nam-spadla.xml}")
ruvy_install_missing
ruvy_build program
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Není k dispozici žádný displej; obrázek partitury vytvoří: $root/build/app/ruvy-bin --export noty.png $score" >&2
  exit 1
fi
exec build/app/ruvy-bin "$score"
