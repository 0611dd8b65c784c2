#!/bin/sh
# Runs a test program on a virtual X server of its own; without Xvfb the test is skipped (77).
# Xvfb takes a free display number itself (so runs started at the same moment never share one) and
# writes it once it accepts connections; the program starts when the server has answered a client,
# however long a loaded machine makes that take (up to TARNWICK_XVFB_TIMEOUT seconds, 120 unless
# set). Usage: run-under-xvfb.sh PROGRAM [ARGUMENT...]
set -eu
for tool in Xvfb xauth xdpyinfo mcookie timeout; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
limit=${TARNWICK_XVFB_TIMEOUT:-120}
# TARNWICK_XVFB_SCREEN gives another screen, as WIDTHxHEIGHTxDEPTH.
screen=${TARNWICK_XVFB_SCREEN:-1280x1024x24}
here=$(cd "$(dirname "$0")" && pwd)
box=$(mktemp -d /tmp/xvfb-run-XXXXXX)
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$box"
}
trap stop EXIT
trap 'exit 143' INT TERM
fail() { echo "run-under-xvfb: $*" >&2; [ -s "$box/xvfb.log" ] && cat "$box/xvfb.log" >&2; exit 1; }

# One cookie for whichever display the server takes: an entry of the wildcard family with no
# display number matches them all.
export XAUTHORITY="$box/Xauthority"
echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $(mcookie)" |
  xauth -q -f "$XAUTHORITY" nmerge - 2>/dev/null
mkfifo "$box/ready"
# -noreset: by default the server resets whenever its last client goes, and a program that
# connects meanwhile (the next step of a test, on a loaded machine) is turned away.
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 "$screen" \
  3>"$box/ready" >"$box/xvfb.log" 2>&1 &
server=$!
number=$(timeout "$limit" head -n1 "$box/ready") || true
[ -n "$number" ] || fail "Xvfb did not start within $limit s"
export DISPLAY=":$number"
deadline=$(($(date +%s) + limit))
until xdpyinfo >/dev/null 2>&1; do
  kill -0 "$server" 2>/dev/null || fail "Xvfb on $DISPLAY ended"
  [ "$(date +%s)" -lt "$deadline" ] || fail "Xvfb on $DISPLAY did not answer within $limit s"
  sleep 0.1
done

# Settings the file chooser keeps stay in memory rather than in a session bus.
export GSETTINGS_BACKEND=memory
# Under LeakSanitizer, what GTK's own libraries keep until exit is not ours to report.
export LSAN_OPTIONS="suppressions=$here/lsan-desktop.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
"$@" || status=$?
exit $status
