#!/bin/sh
# ubx on a real X display with the GTK backend, used as a person would with xdotool: the result
# dialog shows the caption, the inner name and the three buttons; Escape ends it without writing
# anything; Enter runs Extract, whose save chooser and password prompt are answered by typing.
# Screenshots are kept in build/test-artefacts/desktop/. Run under run-under-xvfb.sh.
# Usage: ubx_window_test.sh BUILD_DIR
set -eu
build=$1
. "$(dirname "$0")/../support/x_windows.sh"
artefacts=$build/test-artefacts/desktop
mkdir -p "$artefacts"
for tool in xdotool import; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
box=$(mktemp -d /tmp/ubx-window-XXXXXX)
trap 'rm -rf "$box"' EXIT
mkdir -p "$box/tmp" "$box/config" "$box/out"
export TARNWICK_REGISTRY="$box/registry" TARNWICK_CONFIG_DIR="$box/config" TMPDIR="$box/tmp"
export TARNWICK_UI_LOG="$box/log" XDG_DATA_HOME="$box/xdg-data" XDG_CONFIG_HOME="$box/xdg-config"
unset TARNWICK_UI_SCRIPT
"$build/bin/make_test_archive" "$box/mail.ubx" "s3cret" "Report.pdf" "the figures"

fail() { echo "FAIL: $*"; cat "$box/log" 2>/dev/null; exit 1; }

# The window of that exact title, once it is shown; focused for the keys that follow.
window() {
  wait_for_window "^$1\$" || fail "no window \"$1\""
  xdotool windowfocus --sync "$w"
  sleep 0.3
}

# 1. Shown, looked at, Escape.
"$build/bin/ubx" "$box/mail.ubx" &
pid=$!
window "Tarnwick Quillbox"
import -window root "$artefacts/ubx-result-dialog.png"
xdotool key --clearmodifiers Escape
wait $pid || fail "ubx ended with status $?"
for expected in '"caption":"Tarnwick Quillbox"' '"text":"Extract..."' '"text":"Open"' '"text":"Exit"' \
                '"kind":"edit","text":"Report.pdf"' '"icon":"x-office-document"'; do
  grep -qF "$expected" "$box/log" || fail "the dialog did not show $expected"
done
[ -z "$(ls -A "$box/out")" ] || fail "Escape wrote something"

# 2. Enter is Extract: the save chooser takes a typed path, the prompt the password.
"$build/bin/ubx" "$box/mail.ubx" &
pid=$!
window "Tarnwick Quillbox"
xdotool key --clearmodifiers Return
window "Save As"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$box/out/saved.pdf"
import -window root "$artefacts/ubx-save-chooser.png"
xdotool key --clearmodifiers Return
window "Encrypted Attachment"
xdotool type --delay 10 "s3cret"
import -window root "$artefacts/ubx-password.png"
xdotool key --clearmodifiers Return
wait $pid || fail "ubx ended with status $?"
[ "$(cat "$box/out/saved.pdf" 2>/dev/null)" = "the figures" ] || fail "Extract did not write the file"
# 3. A file the module cannot read: its error text in a box with the exclamation icon.
echo "not an archive" > "$box/broken.ubx"
: > "$box/log"
"$build/bin/ubx" "$box/broken.ubx" &
pid=$!
window "Tarnwick Quillbox"
import -window root "$artefacts/ubx-module-error.png"
xdotool key --clearmodifiers Return
wait $pid || fail "ubx ended with status $?"
grep -q '"kind":"message","caption":"Tarnwick Quillbox","text":"[^"]\+","style":48,"buttons":"ok","icon":"exclamation","answer":"ok","backend":"gtk","themeIcon":"dialog-warning","labels":"_OK"' "$box/log" ||
  fail "the module's error was not shown with the exclamation icon"

# 4. A cancelled Extract: the log holds the dialog, the Save As and its cancel, and the dialog shown
# again, in the form of the scripted backend's log.
: > "$box/log"
"$build/bin/ubx" "$box/mail.ubx" &
pid=$!
window "Tarnwick Quillbox"
xdotool key --clearmodifiers Return
window "Save As"
xdotool key --clearmodifiers Escape
window "Tarnwick Quillbox"
xdotool key --clearmodifiers Escape
wait $pid || fail "ubx ended with status $?"
dialog='{"kind":"dialog","caption":"Tarnwick Quillbox","text":"Report.pdf","template":101,"icon":"x-office-document","visible":true'
# Return reaches the focused default button, which GTK reports as its click.
expected="$dialog,\"answer\":\"button 1001\",\"backend\":\"gtk\"}
{\"kind\":\"file\",\"caption\":\"Save As\",\"text\":\"\",\"mode\":\"save\",\"initial\":\"Report.pdf\",\"filter\":\"\",\"flags\":6,\"answer\":\"cancel\",\"backend\":\"gtk\"}
$dialog,\"answer\":\"key escape\",\"backend\":\"gtk\"}"
# The controls as GTK laid them out are checked in the first run; here the sequence counts.
got=$(sed 's/,"controls":\[.*\]}$/}/' "$box/log")
[ "$got" = "$expected" ] || fail "the cancelled Extract was not logged as dialog, Save As, cancel, dialog again"
[ -z "$(ls -A "$box/out" | grep -v saved.pdf)" ] || fail "the cancelled Extract wrote something"
echo "ubx window test passed"
