#!/bin/sh
# lumora view as a person uses it, under a window manager (openbox) on a 1280x800 screen: a
# 6000x4000 JPEG arriving at full speed gets a window that fits the screen, and Escape ends the
# program within 0.2 s while the data still arrives; zoom keys, the wheel and dragging change
# what is shown; Right/Left move between files (one that cannot be read says so in the window and
# on standard error), Page Down/Up between pages; EXIF orientation is applied when shown; an
# animated GIF shows its pages in turn at their delays, loops as the file asks, and p pauses it.
# Every wait is for a line of the view's log (TARNWICK_VIEW_LOG) or for the screen to show the
# expected picture. Screenshots go to build/test-artefacts/desktop/. Run under run-under-xvfb.sh
# with TARNWICK_XVFB_SCREEN=1280x800x24.
# Usage: lumora_view_window_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
artefacts=$build/test-artefacts/desktop
mkdir -p "$artefacts"
for tool in xdotool import compare convert openbox xwininfo xprop perl; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
box=$(mktemp -d /tmp/lumora-view-window-XXXXXX)
wm=
trap '[ -z "$wm" ] || kill "$wm" 2>/dev/null; rm -rf "$box"' EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$box/log" ] && sed 's/^/  log: /' "$box/log"
  exit 1
}
sh "$source/tests/tools/lumora/make_view_files.sh" "$box"
export TARNWICK_VIEW_LOG="$box/log"

openbox >/dev/null 2>&1 &
wm=$!
for try in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done

# Waits for the Nth (default 1st) log line matching an extended regular expression; its time in
# milliseconds goes to $at.
waitlog() {  # PATTERN [N]
  for try in $(seq 600); do
    at=$(grep -E "^[0-9]+ $1" "$box/log" 2>/dev/null | sed -n "${2:-1}p" | cut -d' ' -f1)
    [ -n "$at" ] && return 0
    sleep 0.05
  done
  fail "no log line \"$1\" (${2:-1})"
}

# Starts lumora view with the arguments; the window it opens, focused, in $w.
start() {
  : >"$box/log"
  "$build/bin/lumora" view "$@" 2>"$box/errors" &
  pid=$!
  waitlog "open"
  w=
  for try in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "^lumora view" 2>/dev/null | head -n1) || true
    [ -n "$w" ] && break
    sleep 0.05
  done
  [ -n "$w" ] || fail "no window for $*"
  xdotool windowfocus --sync "$w"
}

# The client area's place and size on the screen: X, Y, W, H.
geometry() {
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "X=" $4}
    /Absolute upper-left Y/ {print "Y=" $4} /Width:/ {print "W=" $2} /Height:/ {print "H=" $2}')"
}

# Waits until the window's client area shows exactly the picture EXPECTED; NAME for artefacts.
shows() {  # EXPECTED NAME
  for try in $(seq 100); do
    geometry
    import -window root "$box/screen.png"
    convert "$box/screen.png" -crop "${W}x${H}+$X+$Y" +repage "$box/shown.png"
    differing=$(compare -metric AE "$box/shown.png" "$1" null: 2>&1 || true)
    [ "$differing" = "0" ] && { cp "$box/shown.png" "$artefacts/view-window-$2.png"; return 0; }
    sleep 0.05
  done
  cp "$box/shown.png" "$artefacts/view-window-$2.png"
  fail "the window does not show $2: $differing pixels differ"
}

key() { xdotool key --clearmodifiers "$@"; }

finish() {  # STATUS
  key Escape
  code=0
  wait $pid || code=$?
  [ "$code" = "$1" ] || fail "lumora view ended with status $code, not $1"
}

solid() { convert -size "$2" "xc:$1" "$box/$1.png"; }

# A large JPEG at full speed: the window fits the screen while the data arrives, and Escape acts
# at once. In a sanitizer build the leak check at exit walks the whole heap, the picture's
# hundred megabytes too, which is no part of what the program does on Escape; the other runs
# keep it.
leak_options=${LSAN_OPTIONS:-}
export LSAN_OPTIONS="${leak_options:+$leak_options:}detect_leaks=0"
start "$box/big.jpg"
export LSAN_OPTIONS="$leak_options"
waitlog "arriving [1-9]0%"
# The window takes the picture's fitted size once the header has come.
for try in $(seq 100); do
  geometry
  [ "$W" -ge 600 ] && break
  sleep 0.05
done
[ "$X" -ge 0 ] && [ "$Y" -gt 0 ] && [ $((X + W)) -le 1280 ] && [ $((Y + H)) -le 800 ] ||
  fail "the window at ${W}x${H}+$X+$Y is not on the 1280x800 screen"
[ "$W" -ge 600 ] || fail "the window of ${W}x${H} is far smaller than the screen"
before=$(date +%s%N)
key Escape
code=0
wait $pid || code=$?
after=$(date +%s%N)
grep -q "shown" "$box/log" && fail "the picture was complete before Escape; nothing was arriving"
[ "$code" = 0 ] || fail "lumora view ended with status $code after Escape"
took=$(((after - before) / 1000000))
[ "$took" -lt 200 ] || fail "Escape took $took ms to end lumora view"
echo "Escape ended lumora view $took ms after the key, the data still arriving"

# Zoom: two steps in from 1:1 make 2x about the centre, 0 fits again, dragging moves the
# picture with the pointer, Ctrl+wheel zooms.
start "$box/grid.png"
waitlog "shown .* at 1$"
shows "$box/grid.png" zoom-fit
key plus plus
waitlog "zoom 2$"
convert "$box/grid.png" -scale 200% -crop 160x120+80+60 +repage "$box/grid-2x.png"
shows "$box/grid-2x.png" zoom-2x
geometry
xdotool mousemove $((X + 80)) $((Y + 60)) mousedown 1 mousemove $((X + 100)) $((Y + 70)) \
  mousemove $((X + 120)) $((Y + 90)) mouseup 1
convert "$box/grid.png" -scale 200% -crop 160x120+40+30 +repage "$box/grid-dragged.png"
shows "$box/grid-dragged.png" zoom-2x-dragged
key 0
waitlog "zoom 1$"
shows "$box/grid.png" zoom-fit-again
xdotool keydown ctrl click 4 keyup ctrl
waitlog "zoom 1.5$"
finish 0

# Several files: one that cannot be read is told and skipped past; a TIFF's pages; a JPEG turned
# by its EXIF orientation, which lumora decode does not apply.
echo "plain words" >"$box/notes.txt"
solid yellow 80x60
solid cyan 80x60
"$build/bin/lumora" decode -o "$box/grid-6-decoded.png" "$box/grid-6.jpg" >/dev/null
convert "$box/grid-6-decoded.png" -rotate 90 "$box/grid-6-shown.png"
start "$box/grid.png" "$box/notes.txt" "$box/pages.tif" "$box/grid-6.jpg"
waitlog "shown .*grid.png"
key Right
waitlog "error .*notes.txt: not an image of a type Lumora decodes"
[ "$(wc -l <"$box/errors")" = 1 ] && grep -q "notes.txt: not an image" "$box/errors" ||
  fail "standard error said: $(cat "$box/errors")"
import -window root "$artefacts/view-window-error.png"
key Right
waitlog "shown .*pages.tif tiff 80x60, page 1 of 2"
shows "$box/yellow.png" page-1
key Next
waitlog "page 2 of 2"
shows "$box/cyan.png" page-2
key Prior
waitlog "page 1 of 2" 1
shows "$box/yellow.png" page-1-again
key space
waitlog "shown .*grid-6.jpg image/jpeg 160x120"
shows "$box/grid-6-shown.png" exif-orientation-6
key BackSpace
waitlog "open .*pages.tif" 2
shows "$box/yellow.png" back-to-pages
finish 1

# An animation looping forever: red, green, blue at 30, 60 and 90 hundredths, then red again.
solid red 64x48
solid lime 64x48
solid blue 64x48
start "$box/anim.gif"
waitlog "shown .*anim.gif gif 64x48, page 1 of 3"
shows "$box/red.png" frame-1
first=$at
waitlog "page 2 of 3"
second=$at
shows "$box/lime.png" frame-2
waitlog "page 3 of 3"
third=$at
shows "$box/blue.png" frame-3
waitlog "page 1 of 3"
again=$at
shows "$box/red.png" frame-1-again
[ $((second - first)) -ge 290 ] && [ $((third - second)) -ge 590 ] && [ $((again - third)) -ge 890 ] ||
  fail "pages shown at $first, $second, $third, $again ms, before their delays"
key p
waitlog "paused"
key Next
waitlog "page [0-9] of 3" 3
key p
waitlog "playing"
finish 0

# No loop extension: the pages once, then the last stays.
start "$box/once.gif"
waitlog "animation ended"
[ "$(grep -c "page [0-9] of 3" "$box/log")" = 3 ] || fail "once.gif did not play just once"
shows "$box/blue.png" played-once
finish 0
echo "lumora view window test passed"
