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
  libdeflate-dev  # compressing the score in them
  libfluidsynth-dev    # sound: the synthesiser
  timgm6mb-soundfont   # sound: a small General MIDI soundfont
  qt6-multimedia-dev   # sound: the window plays through Qt Multimedia's audio sink
  fonts-noto-core  # Noto Serif: the title and page numbers of the PDF pages
  libcairo2-dev libpango1.0-dev  # the one renderer (cairo) and its text (Pango)
  libharfbuzz-dev libfreetype-dev  # Latin text shaped and drawn without Pango
  libcups2-dev     # printing: the pages go to the print queue through CUPS
)

# What the tests and benchmarks need besides: test.sh installs these too.
ruvy_test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  time           # peak memory in the benchmarks
  lilypond       # reads our MusicXML (musicxml2ly) and LilyPond files in the tests
  musescore3     # a second notation program reads our MusicXML and writes it back
  abcmidi abcm2ps  # outside readers of our ABC: abc2midi and abcm2ps
  fluidsynth           # sound: the peer the WAV export is measured and checked against
  python3-mido         # sound: an independent MIDI reader for the tests
  poppler-utils  # the PDF tests read pages back with pdfinfo, pdftoppm and pdfimages
  ghostscript    # a second outside reader of our PDF files in the tests
  librsvg2-bin   # the tests render our SVG with an outside reader
  desktop-file-utils   # checks the menu entry in the tests
  strace         # the tests kill a save at one chosen system call
  clang-14 libclang-rt-14-dev  # the sanitizer build and the fuzzers (clang's runtimes)
  llvm-14                # llvm-symbolizer: the sanitizers' reports name files and lines
  clang-format-14        # the formatting check
  xvfb xauth xdotool     # words typed into the window on an X server, as a user types them
  x11-xserver-utils      # xmodmap: the Czech letters typed there get keys of their own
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

ruvy_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Parallel jobs of the builds and the tests (RUVY_JOBS=6 on a shared machine).
ruvy_jobs=${RUVY_JOBS:-$(nproc)}
# RUVY_WERROR=ON makes every warning an error (test.sh sets it in CI). Always passed, so a
# build folder does not keep the last run's choice.
ruvy_werror=${RUVY_WERROR:-OFF}

# ruvy_build: everything, tests and benchmarks too, with the system's compiler into build/.
# ruvy_build program: only the program (its two executables, the audio module and the glyph
# images), in the same build folder, so a later ruvy_build reuses what it compiled.
ruvy_build() {
  if [ "${1:-}" = program ]; then
    cmake -S "$ruvy_root" -B "$ruvy_root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DRUVY_BUILD_TESTS=OFF -DRUVY_BUILD_BENCH=OFF -DRUVY_WERROR="$ruvy_werror" >/dev/null
    cmake --build "$ruvy_root/build" -j "$ruvy_jobs" --target ruvy-bin
  else
    cmake -S "$ruvy_root" -B "$ruvy_root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DRUVY_BUILD_TESTS=ON -DRUVY_BUILD_BENCH=ON -DRUVY_WERROR="$ruvy_werror" >/dev/null
    cmake --build "$ruvy_root/build" -j "$ruvy_jobs"
  fi
}

# The same with clang 14, AddressSanitizer and UndefinedBehaviorSanitizer, into build-asan/
# (no benchmarks: their figures would mean nothing).
ruvy_build_sanitized() {
  CC=clang-14 CXX=clang++-14 cmake -S "$ruvy_root" -B "$ruvy_root/build-asan" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVY_SANITIZE=ON -DRUVY_BUILD_TESTS=ON \
    -DRUVY_BUILD_BENCH=OFF -DRUVY_WERROR="$ruvy_werror" >/dev/null
  cmake --build "$ruvy_root/build-asan" -j "$ruvy_jobs"
}

# What the sanitized programs run with: any report ends the program with an error, leaks
# included, except the ones outside the project that tests/sanitizers/lsan.supp lists.
ruvy_sanitizer_env() {
  export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
  export LSAN_OPTIONS=suppressions=$ruvy_root/tests/sanitizers/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
}

# Every tracked C++ file as the committed .clang-format has it.
ruvy_check_format() {
  local files
  mapfile -t files < <(git -C "$ruvy_root" ls-files '*.cpp' '*.h')
  if ! (cd "$ruvy_root" && clang-format-14 --dry-run -Werror "${files[@]}"); then
    echo "Formatting: run clang-format-14 -i on the files above" >&2
    return 1
  fi
  echo "formatting: ${#files[@]} files as .clang-format has them"
}
