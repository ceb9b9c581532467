#!/usr/bin/env bash
# A new score typed from nothing in the window, on an X server (run under xvfb-run), as a user
# does it twice:
#  1. on an open score: Ctrl+N, the dialog filled from the keyboard (a Czech title, an author,
#     2/4 by keys), a melody typed with the pitch and length keys;
#  2. with no score: the open dialog cancelled, a melody typed into the new 4/4 score.
# Each time Ctrl+S shows the score's text, then asks for a name; the file is read back.
# Usage: new_score_typing_test.sh RUVY_WINDOW
set -euo pipefail
window=$(realpath "$1")
scratch=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# What the screen held when a step failed, so that a failure seen once under load can be read.
fail() {
  echo "$*" >&2
  echo "visible windows:" >&2
  for id in $(timeout 5 xdotool search --onlyvisible --name '.' 2>/dev/null || true); do
    echo "  $id $(timeout 5 xdotool getwindowname "$id" 2>/dev/null || true)" >&2
  done
  echo "focused: $(timeout 5 xdotool getwindowfocus getwindowname 2>/dev/null || true)" >&2
  ls -la "$scratch" >&2 || true
  exit 1
}

# A visible window named by the pattern other than the ones given; its id, within a minute.
# A search that meets a window as it closes fails with an X error, so it is simply tried again.
other_window() {
  local pattern=$1
  shift
  local ids id skip
  for _ in $(seq 1 600); do
    ids=$(timeout 5 xdotool search --onlyvisible --name "$pattern" 2>/dev/null || true)
    for id in $ids; do
      skip=0
      for known in "$@"; do [ "$id" = "$known" ] && skip=1; done
      if [ "$skip" = 0 ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Whether the window's caption becomes the text within 20 s.
wait_for_caption() {
  for _ in $(seq 1 200); do
    [ "$(timeout 5 xdotool getwindowname "$1" 2>/dev/null)" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

focus() { timeout 20 xdotool windowfocus --sync "$1" || fail "could not focus window $1"; }

# Ctrl+S on a score that has no file: the score's text, OK, then the save dialog (Qt's own),
# the path typed into its name field, Enter; waits for the file.
save_as_new() {
  local main=$1 file=$2 box dialog
  xdotool key ctrl+s
  box=$(other_window '^Ruvy$' "$main") || fail "Uložit showed no text"
  focus "$box"
  xdotool key Return
  dialog=$(other_window '.' "$main" "$box") || fail "Uložit did not ask for a name"
  focus "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 20 "$file"
  xdotool key Return
  for _ in $(seq 1 300); do
    [ -s "$file" ] && break
    sleep 0.1
  done
  [ -s "$file" ] || fail "no file was saved at $file"
  # The caption follows the file once it is saved.
  wait_for_caption "$main" "$file" ||
    fail "the caption did not become the saved file's name"
}

check_file() {
  local file=$1 expected=$2 actual
  actual=$(tr -d '\r' <"$file")
  if [ "$actual" != "$expected" ]; then
    echo "the saved score is not what was typed; expected:" >&2
    printf '%s\n' "$expected" >&2
    echo "saved:" >&2
    printf '%s\n' "$actual" >&2
    exit 1
  fi
}

stop_window() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

# Starts the window with the arguments given, in the background (its pid in $pid), and waits
# for a window of it. In loaded full runs Qt now and then could not connect to this Xvfb, which
# xmodmap had just reached ("no Qt platform plugin could be initialized"); that one failure to
# reach the X server is said and the start tried once more. Any other end is left to the steps.
start_window() {
  local tries=0
  while :; do
    QT_QPA_PLATFORM=xcb "$window" "$@" 2>"$scratch/window.err" &
    pid=$!
    for _ in $(seq 1 600); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      [ -n "$(timeout 5 xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)" ] && return 0
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && return 0
    wait "$pid" 2>/dev/null || true
    cat "$scratch/window.err" >&2
    if [ "$tries" = 0 ] && grep -q 'no Qt platform plugin could be initialized' "$scratch/window.err"; then
      echo "the window could not reach the X server on $DISPLAY; starting it once more" >&2
      tries=1
      continue
    fi
    pid=
    return 0
  done
}

# A letter the keymap lacks, typed by xdotool (which remaps a spare key for the one press), was
# lost now and then under load: "á" gets a free key of its own before the window starts and is
# pressed by its name.
# awk reads the whole list: leaving early would end xmodmap with SIGPIPE, and the script with it.
free_key=$(xmodmap -pke | awk 'NF == 3 && $2 > 8 && !k { k = $2 } END { print k }')
[ -n "$free_key" ] || fail "no free key for the Czech letter"
xmodmap -e "keycode $free_key = aacute Aacute" || fail "could not map the Czech letter"

cd "$scratch"

# 1. Ctrl+N on an open score.
song=$scratch/pisen.xml
printf '%s' '<skladba takt="3/4"><nota delka="1" vyska="g"/></skladba>' >"$song"
start_window "$song"
main=$(other_window 'pisen\.xml') ||
  fail "the window did not come up on $DISPLAY"
focus "$main"
xdotool key ctrl+n
dialog=$(other_window 'skladba$' "$main") || fail "Ctrl+N showed no dialog"
focus "$dialog"
# The title has the focus; Tab goes on to the author, the time signature and the key.
xdotool type --delay 20 Sk
xdotool key --delay 50 aacute
xdotool type --delay 20 'kal pes'
xdotool key Tab
xdotool type --delay 20 lidov
xdotool key --delay 50 aacute
xdotool key Tab Home Tab Return # 2/4, the key left at C dur
wait_for_caption "$main" Ruvy ||
  fail "the new score's caption is not Ruvy"
focus "$main"
# A length key after a note sets that note and the ones typed next; Shift is the octave above.
xdotool key --delay 30 2 g g e 4 g 2 g e 4 g 2 g shift+c h a 4
new=$scratch/skakal-pes.xml
save_as_new "$main" "$new"
check_file "$new" "$(printf '%s\n' '<skladba takt="2/4" nazev="Skákal pes" autor="lidová">' \
  '  <nota delka="1" vyska="G"/>' '  <nota delka="1" vyska="G"/>' '  <nota delka="2" vyska="E"/>' \
  '  <nota delka="1" vyska="G"/>' '  <nota delka="1" vyska="G"/>' '  <nota delka="2" vyska="E"/>' \
  '  <nota delka="1" vyska="G"/>' '  <nota delka="1" vyska="G"/>' '  <nota delka="1" vyska="c"/>' \
  '  <nota delka="1" vyska="H"/>' '  <nota delka="2" vyska="A"/>' '</skladba>')"
grep -q '<nota delka="1" vyska="g"/>' "$song" || fail "the score open before Ctrl+N changed"
if [ -n "${RUVY_GRAB:-}" ]; then import -window root "$RUVY_GRAB"; fi
stop_window

# 2. No score: the open dialog cancelled starts a new one, typed into at once.
start_window
open=$(other_window '.') ||
  fail "the open dialog did not come up"
focus "$open"
xdotool key Escape
main=$(other_window '^Ruvy$' "$open") ||
  fail "cancelling the open dialog did not start a new score"
focus "$main"
xdotool key --delay 30 2 c d e c 4
new=$scratch/odnikud.xml
save_as_new "$main" "$new"
check_file "$new" "$(printf '%s\n' '<skladba takt="4/4">' '  <nota delka="1" vyska="C"/>' \
  '  <nota delka="1" vyska="D"/>' '  <nota delka="1" vyska="E"/>' '  <nota delka="2" vyska="C"/>' \
  '</skladba>')"
stop_window
echo "two new scores typed, saved under a new name and read back"
