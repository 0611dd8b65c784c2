#!/bin/sh
# `lumora view` on a real X display: the window shows the picture while the file is fed slowly
# (a screenshot part way through is kept), and once the title says the image is complete the
# window holds exactly what `lumora decode -o` writes for the same file and screen (what
# `lumora convert` writes, for a file only the engine reads). Escape closes it. Screenshots go to
# build/test-artefacts/desktop/. Run under run-under-xvfb.sh.
# Usage: lumora_view_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
. "$source/tests/support/x_windows.sh"
artefacts=$build/test-artefacts/desktop
mkdir -p "$artefacts"
for tool in xdotool import compare; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
box=$(mktemp -d /tmp/lumora-view-XXXXXX)
trap 'rm -rf "$box"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The window whose title matches, once it is shown, in $w.
window() { wait_for_window "$1" || fail "no window \"$1\""; }

# Until the window shows exactly the reference picture (the last rows may still be on their way
# to the screen when the title changes), or 30 s have passed; the pixels differing then in $differing.
shows_reference() {  # REFERENCE NAME
  size=$(identify -format "%wx%h" "$1")
  deadline=$(($(date +%s) + 30))
  while :; do
    import -window root "$box/screen.png"
    eval "$(xdotool getwindowgeometry --shell "$w")"
    convert "$box/screen.png" -crop "$size+$X+$Y" +repage "$box/shown.png"
    differing=$(compare -metric AE "$box/shown.png" "$1" null: 2>&1 || true)
    [ "$differing" = "0" ] && break
    [ "$(date +%s)" -lt "$deadline" ] || break
    sleep 0.2
  done
  cp "$box/screen.png" "$artefacts/view-$2-complete.png"
}

view() {  # FILE DISPLAY RATE NAME
  if [ "$3" = 0 ]; then
    "$build/bin/lumora" convert "$source/$1" "$box/$4-reference.png" >/dev/null
  else
    "$build/bin/lumora" decode --display "$2" -o "$box/$4-reference.png" "$source/$1" >/dev/null
  fi
  "$build/bin/lumora" view --display "$2" --rate "$3" "$source/$1" &
  pid=$!
  if [ "$3" != 0 ]; then
    window "lumora view: .*, [1-9][0-9]?%\\)"  # part of the file fed
    import -window root "$artefacts/view-$4-arriving.png"
  fi
  window "lumora view: .*, complete\\)"
  shows_reference "$box/$4-reference.png" "$4"
  [ "$differing" = "0" ] || fail "$1 on the $2 screen: $differing pixels differ from lumora decode"
  xdotool windowfocus --sync "$w"
  xdotool key --clearmodifiers Escape
  wait $pid || fail "lumora view ended with status $?"
}

view samples/transparent-interlaced.gif 32 300 gif-interlaced
view samples/photo-420.jpg 32 4000 jpeg-bands
view samples/plain.gif 8 8000 gif-on-8-bit-screen
# A progressive JPEG sharpens scan by scan as it arrives.
view tests/data/jpeg/progressive_optimised_420.jpg 32 3000 jpeg-progressive
# The stream refuses an arithmetic-coded JPEG; the engine shows it.
view tests/data/jpeg/arithmetic.jpg 32 0 jpeg-arithmetic
# A file nothing reads, or an image too large to hold, is told at once in one line, on standard
# error and in the window, which stays until closed; the command then ends with that status.
refused() {  # FILE STATUS MESSAGE
  code=0
  # shellcheck disable=SC2086 # options before the file
  timeout 30 "$build/bin/lumora" view $1 2>"$box/errors" &
  pid=$!
  window "lumora view: .*[ (]error\\)"
  [ "$(wc -l <"$box/errors")" = 1 ] && grep -q "$3" "$box/errors" ||
    fail "lumora view $1 said: $(cat "$box/errors")"
  xdotool windowfocus --sync "$w"
  xdotool key --clearmodifiers Escape
  wait $pid || code=$?
  [ "$code" = "$2" ] || fail "lumora view $1 ended with status $code, not $2"
}
printf 'GIF89a\377\377\377\377\200\0\0\0\0\0\377\377\377,\0\0\0\0\377\377\377\377\0\2\2\114\1\0;' \
  >"$box/huge.gif"
echo "plain words" >"$box/notes.txt"
refused "$box/notes.txt" 1 "not an image of a type Lumora decodes"
refused "$box/huge.gif" 1 "image of 65535x65535 pixels is over the limit"
refused "--max-pixels 0 $box/huge.gif" 1 "image too large for memory: 65535x65535"
echo "lumora view test passed"
