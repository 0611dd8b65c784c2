#!/bin/sh
# Runs a test program on a virtual X server; without Xvfb the test is skipped (status 77).
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not installed: skipped"; exit 77; }
# Settings the file chooser keeps stay in memory rather than in a session bus.
export GSETTINGS_BACKEND=memory
# Under LeakSanitizer, what GTK's own libraries keep until exit is not ours to report.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan-desktop.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The search for a free display starts at a number of our own, so that runs started at the same
# moment (two builds testing at once) do not both take the first free one.
# TARNWICK_XVFB_SCREEN gives another screen, as WIDTHxHEIGHTxDEPTH.
exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 ${TARNWICK_XVFB_SCREEN:-1280x1024x24}" "$@"
