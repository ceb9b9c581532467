#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: install the Debian packages that are missing,
# then configure and build into build/. Sourced, so it must not exit on success.

# What building and running the program needs: run.sh installs only these.
ruvy_packages=(
  build-essential cmake pkg-config
  libexpat1-dev  # the score reader's XML parser
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins qt6-translations-l10n
  libspng-dev    # fast PNG encoding (export and the benchmarks' floor)
  libzip-dev     # compressed MusicXML (.mxl) archives
  libfluidsynth-dev    # sound: the synthesiser
  timgm6mb-soundfont   # sound: a small General MIDI soundfont
  qt6-multimedia-dev   # sound: the window plays through Qt Multimedia's audio sink
  fonts-noto-core  # Noto Serif: the title and page numbers of the PDF pages
  libcairo2-dev libpango1.0-dev  # the one renderer (cairo) and its text (Pango)
  libcups2-dev     # printing: the pages go to the print queue through CUPS
)

# What the tests and benchmarks need besides: test.sh installs these too.
ruvy_test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  time           # peak memory in the benchmarks
  lilypond       # reads our MusicXML (musicxml2ly) and LilyPond files in the tests
  fluidsynth           # sound: the peer the WAV export is measured and checked against
  python3-mido         # sound: an independent MIDI reader for the tests
  poppler-utils  # the PDF tests read pages back with pdfinfo, pdftoppm and pdfimages
  ghostscript    # a second outside reader of our PDF files in the tests
  librsvg2-bin   # the tests render our SVG with an outside reader
  desktop-file-utils   # checks the menu entry in the tests
  strace         # the tests kill a save at one chosen system call
)

ruvy_install_missing() {
  local missing=() p
  for p in "${ruvy_packages[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# ruvy_score_path FOLDER PATH: PATH as seen from FOLDER ("-", standard input, stays as it is).
ruvy_score_path() {
  case $2 in
    /* | -) printf '%s\n' "$2" ;;
    *) printf '%s\n' "$1/$2" ;;
  esac
}

# ruvy_build: everything, tests and benchmarks too. ruvy_build program: only the program (its two
# executables, the audio module and the glyph images), in the same build folder, so a later
# ruvy_build reuses what it compiled.
ruvy_build() {
  if [ "${1:-}" = program ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVY_BUILD_TESTS=OFF \
      -DRUVY_BUILD_BENCH=OFF >/dev/null
    cmake --build build -j "$(nproc)" --target ruvy-bin
  else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVY_BUILD_TESTS=ON \
      -DRUVY_BUILD_BENCH=ON >/dev/null
    cmake --build build -j "$(nproc)"
  fi
}
