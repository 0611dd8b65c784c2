#!/bin/sh
# After `cmake --install`, the desktop offers lumora view for the image types it opens: the
# installed desktop entry declares them, and opening a PNG through the desktop (gio open, as a file
# manager does) with the entry as the default shows the installed lumora-view's window. Run under
# run-under-xvfb.sh. Usage: lumora_view_install_test.sh CMAKE SOURCE_DIR BUILD_DIR
set -eu
cmake=$1
source=$2
build=$3
for tool in gio xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
box=$(mktemp -d /tmp/lumora-view-install-XXXXXX)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$box"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$box/prefix" >/dev/null
entry=$box/prefix/share/applications/lumora-view.desktop
[ -f "$entry" ] || fail "no desktop entry installed"
grep -q "^Exec=\"$box/prefix/bin/lumora-view\" %F$" "$entry" || fail "the entry runs: $(grep ^Exec "$entry")"
for type in image/jpeg image/gif image/png image/tiff image/bmp image/x-xbitmap; do
  grep "^MimeType=" "$entry" | tr ';=' '\n\n' | grep -qx "$type" || fail "the entry does not declare $type"
done

mkdir -p "$box/xdg-config"
export XDG_DATA_HOME="$box/prefix/share" XDG_CONFIG_HOME="$box/xdg-config"
cp "$source/samples/palette.tif" "$box/a picture.tif"
gio mime image/tiff lumora-view.desktop >/dev/null
gio mime image/tiff | grep -q "Default application.*lumora-view.desktop" ||
  fail "lumora view is not the default for TIFF files"

# Opened the way a file manager opens it.
gio open "$box/a picture.tif"
w=
for try in $(seq 200); do
  w=$(xdotool search --onlyvisible --name "^lumora view: a picture.tif " 2>/dev/null | head -n1) || true
  [ -n "$w" ] && break
  sleep 0.1
done
[ -n "$w" ] || fail "opening the file did not show lumora view"
pid=$(xdotool getwindowpid "$w" 2>/dev/null || true)
[ -z "$pid" ] || [ "$(readlink "/proc/$pid/exe")" = "$box/prefix/bin/lumora-view" ] ||
  fail "the window is not the installed lumora-view's"
xdotool windowfocus --sync "$w"
xdotool key --clearmodifiers Escape
for try in $(seq 100); do
  xdotool search --onlyvisible --name "^lumora view" >/dev/null 2>&1 || { pid=; break; }
  sleep 0.1
done
[ -z "$pid" ] || fail "Escape did not end lumora view"
echo "lumora view install test passed"
