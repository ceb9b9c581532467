#!/usr/bin/env bash
# Installs what is missing, builds, and starts Ruvy on SCORE (a bundled example when none is given).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ruvy_install_missing
ruvy_build
score=${1:-examples/pec-nam-spadla.xml}
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Není k dispozici žádný displej; obrázek partitury vytvoří: build/app/ruvy-bin --export noty.png $score" >&2
  exit 1
fi
exec build/app/ruvy-bin "$score"
