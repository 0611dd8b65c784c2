# Shell helpers for the tests on an X server (sourced). Waits are bounded by time, not by a count
# of tries, so that a loaded machine only makes them slower.

# wait_for_window TITLE-PATTERN [SECONDS]: the first visible window whose title matches, in $w;
# fails after SECONDS (60 unless given). Searched again and again: a search can fail outright when
# another window goes away meanwhile.
wait_for_window() {
  w=
  wait_deadline=$(($(date +%s) + ${2:-60}))
  while :; do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    [ -n "$w" ] && return 0
    [ "$(date +%s)" -lt "$wait_deadline" ] || return 1
    sleep 0.1
  done
}

# wait_for_no_window TITLE-PATTERN [SECONDS]: until no visible window's title matches.
wait_for_no_window() {
  wait_deadline=$(($(date +%s) + ${2:-60}))
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$wait_deadline" ] || return 1
    sleep 0.1
  done
}
