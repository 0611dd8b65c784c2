#!/usr/bin/env bash
# check_coverage.sh BINARY NAME FLOORS FOLDER...: replays the folders once through the libFuzzer
# target BINARY (-runs=0) and fails unless the coverage it reports ("cov: N", the edges reached in
# every instrumented library) is above the floor that the table FLOORS sets for NAME.
set -uo pipefail
binary=$1 name=$2 floors=$3
shift 3
floor=$(awk -v name="$name" '$1 == name { print $2 }' "$floors")
if [[ -z "$floor" ]]; then
  echo "$name has no coverage floor in $floors"
  exit 1
fi
if ! output=$("$binary" -runs=0 "$@" 2>&1); then
  echo "$output"
  echo "$name: the replay failed"
  exit 1
fi
coverage=$(grep -o 'cov: [0-9]*' <<<"$output" | tail -n 1 | cut -d ' ' -f 2)
echo "$name: coverage ${coverage:-none}, floor $floor"
[[ -n "$coverage" ]] && ((coverage > floor))
