#!/usr/bin/env bash
# Writes the expected 8-bit and 4-bit pictures of the bundled samples with the built tool. They
# are committed only after being looked at: run this after a deliberate change to the dithering,
# look at every picture, then commit them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
lumora=${LUMORA:-$top/build/bin/lumora}
for sample in "$top"/samples/*.*; do
  case "$sample" in *.sh) continue ;; esac
  name=$(basename "$sample")
  for screen in 8 4 4planar; do
    "$lumora" decode --display "$screen" -o "$here/$name.$screen.png" "$sample" >/dev/null
  done
done
