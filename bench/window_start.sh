#!/usr/bin/env bash
# The window's start to its first paint, seen from outside under Xvfb (ruvy_paint_watch: the map,
# then the first time the X server holds the staff on white), next to its floor: the bare parse
# and a bare Qt window of the same size painting the staff. Mixed scores of 1k, 100k and 1M
# elements, the program and the floor taking turns, ROUNDS each; medians and their ratio, and the
# time from the map to the first paint.
# Usage: bench/window_start.sh [BUILD_DIR] [ROUNDS] [RUVY_WINDOW] [OTHER_RUVY_WINDOW]
# (another build of the program, to take its turn in the same rounds)
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
program=${3:-$build/app/ruvy-window}
other=${4:-}
# A display of its own: Xvfb picks a free number and says which.
displayfd=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfd" >/dev/null 2>&1 &
xvfb=$!
# The scores of this run, in a folder of its own.
RUVY_BENCH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ruvy-bench-XXXXXX")
export RUVY_BENCH_DIR
trap 'kill $xvfb; rm -rf "$displayfd" "$RUVY_BENCH_DIR"' EXIT
for _ in $(seq 100); do [[ -s $displayfd ]] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$displayfd")
unset QT_QPA_PLATFORM
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# "MAP PAINT" in milliseconds for one start of the program given, or a line on stderr saying why
# there is none.
watch() {
  local line
  if ! line=$("$build/bench/ruvy_paint_watch" 300 "$@" 2>&1 | grep '^map '); then
    echo "no paint seen: $*" >&2
    return 1
  fi
  read -r _ m _ _ _ p _ <<<"$line"
  echo "$m $p"
}
for n in 1000 100000 1000000; do
  score=$("$build/bench/ruvy_window_walk" --write-mixed "$n")
  ours=() ours_map=() floor=() floor_map=() others=()
  for _ in $(seq "$rounds"); do
    if [[ -n $other ]] && r=$(watch "$other" "$score"); then
      others+=("${r#* }")
    fi
    if r=$(watch "$program" "$score"); then
      read -r m p <<<"$r"
      ours+=("$p") ours_map+=("$(awk -v p="$p" -v m="$m" 'BEGIN {print p - m}')")
    fi
    if r=$(watch "$build/bench/ruvy_floor_qt_window" "$score" --stay); then
      read -r m p <<<"$r"
      floor+=("$p") floor_map+=("$(awk -v p="$p" -v m="$m" 'BEGIN {print p - m}')")
    fi
  done
  [[ ${#ours[@]} -gt 0 && ${#floor[@]} -gt 0 ]] || { echo "$n mixed elements: no figures"; continue; }
  o=$(median "${ours[@]}") f=$(median "${floor[@]}")
  echo "$n mixed elements: first paint $o ms, floor $f ms, ratio $(awk -v o="$o" -v f="$f" \
    'BEGIN {printf "%.2f", o / f}'); map to paint $(median "${ours_map[@]}") ms, floor's" \
    "$(median "${floor_map[@]}") ms (${#ours[@]} and ${#floor[@]} runs)"
  if [[ ${#others[@]} -gt 0 ]]; then
    t=$(median "${others[@]}")
    echo "  $other: $t ms, ratio $(awk -v o="$t" -v f="$f" 'BEGIN {printf "%.2f", o / f}')"
  fi
done
