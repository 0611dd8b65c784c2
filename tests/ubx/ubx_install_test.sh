#!/bin/sh
# After `cmake --install`, the desktop opens ".ubx" files with UBX: the installed MIME type names
# them, the installed desktop entry is made their default, and opening one through the desktop
# (gio open, as a file manager does) shows UBX's dialog on the display. Run under
# run-under-xvfb.sh. Usage: ubx_install_test.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
. "$(dirname "$0")/../support/x_windows.sh"
for tool in gio update-mime-database xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
box=$(mktemp -d /tmp/ubx-install-XXXXXX)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$box"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$box/prefix" >/dev/null
update-mime-database "$box/prefix/share/mime" >/dev/null 2>&1
mkdir -p "$box/config" "$box/tmp" "$box/xdg-config"
export XDG_DATA_HOME="$box/prefix/share" XDG_CONFIG_HOME="$box/xdg-config"
export TARNWICK_REGISTRY="$box/registry" TARNWICK_CONFIG_DIR="$box/config" TMPDIR="$box/tmp"
unset TARNWICK_UI_SCRIPT TARNWICK_UI_LOG

"$build/bin/make_test_archive" "$box/mail attachment.ubx" "" "notes.txt" "hello"
gio info -a standard::content-type "$box/mail attachment.ubx" | grep -q "application/x-tarnwick-ubx" ||
  fail "the installed MIME type does not name .ubx files"
gio mime application/x-tarnwick-ubx tarnwick-ubx.desktop >/dev/null
gio mime application/x-tarnwick-ubx | grep -q "Default application.*tarnwick-ubx.desktop" ||
  fail "UBX is not the default for .ubx files"

# Opened the way a file manager opens it.
gio open "$box/mail attachment.ubx"
wait_for_window "^Tarnwick Quillbox\$" || fail "opening the file did not show UBX's dialog"
pid=$(xdotool getwindowpid "$w" 2>/dev/null || true)
[ -z "$pid" ] || [ "$(readlink "/proc/$pid/exe")" = "$box/prefix/bin/ubx" ] || fail "the dialog is not the installed ubx's"
xdotool windowfocus --sync "$w"
xdotool key --clearmodifiers Escape
wait_for_no_window "^Tarnwick Quillbox\$" || fail "Escape did not end UBX"
pid=
echo "ubx install test passed"
