#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs is where it looks.
#   install_test.sh BUILD_DIR PREFIX [DESKTOP_FILE_VALIDATE]
set -euo pipefail
build=$1 prefix=$2 validate=${3:-}
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
need() { [ -e "$prefix/$1" ] || { echo "missing: $1"; fail=1; }; }
need bin/ruvy
need lib/ruvy/ruvy-bin
need lib/ruvy/ruvy-window
need lib/ruvy/klic.bmp
# Every glyph image with its vector twin, as the source tree has them.
images=$(cd "$(dirname "$0")/../../glyphs/images" && pwd)
glyphs=0
while IFS= read -r -d '' f; do
  need "lib/ruvy/${f#"$images"/}"
  glyphs=$((glyphs + 1))
done < <(find "$images" -type f \( -name '*.bmp' -o -name '*.svg' \) -print0)
[ "$glyphs" -eq 96 ] || { echo "$glyphs glyph files in the source tree, not 48 and their twins"; fail=1; }
need share/applications/ruvy.desktop
for size in 16 24 32 48 64 128 256; do need "share/icons/hicolor/${size}x${size}/apps/ruvy.png"; done
need share/icons/hicolor/scalable/apps/ruvy.svg
# The entry names the icon by its theme name and the program by its link.
grep -qx 'Icon=ruvy' "$prefix/share/applications/ruvy.desktop" || { echo "Icon is not ruvy"; fail=1; }
grep -q '^MimeType=.*application/xml;' "$prefix/share/applications/ruvy.desktop" ||
  { echo "no MimeType for score files"; fail=1; }
[ "$(readlink "$prefix/bin/ruvy")" = ../lib/ruvy/ruvy-bin ] || { echo "bin/ruvy link"; fail=1; }
"$prefix/bin/ruvy" --version >/dev/null || { echo "the installed program does not run"; fail=1; }
# Without an output the link starts the window program found beside the real program: with no
# display that program says so.
no_window=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/ruvy" x.xml 2>&1 || true)
case $no_window in
  *"okno nelze otevřít"*) ;;
  *) echo "the installed link does not start the window program: $no_window"; fail=1 ;;
esac
if [ -n "$validate" ]; then
  "$validate" "$prefix/share/applications/ruvy.desktop" || fail=1
fi
rm -rf "$prefix"
exit $fail
