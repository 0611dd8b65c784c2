#!/usr/bin/env bash
# Makes the JPEG decoder's fixtures with libjpeg-turbo's cjpeg from synthetic pictures, and writes
# manifest.txt: one line per fixture with its width, height, component count and the CRC-32 of
# the RGB pixels that libjpeg-turbo's djpeg decodes from it (the tests check that the library they
# link decodes the same, then compare against it).
#
# Regenerate: tests/data/jpeg/make-fixtures.sh (needs python3 and libjpeg-turbo-progs).
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.jpg manifest.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# picture W H FILE: gradients, a disc, hard edges and some noise, so that every coefficient size
# and long Huffman codes occur.
picture() {
  python3 - "$@" <<'PY'
import sys
w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
seed = 12345
out = bytearray()
for y in range(h):
    for x in range(w):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed >> 16) % 41 - 20
        r = 255 * x // max(w - 1, 1)
        g = 255 * y // max(h - 1, 1)
        b = 128 + noise
        if (x - w / 2) ** 2 + (y - h / 2) ** 2 < (min(w, h) / 3) ** 2:
            r, g, b = 255 - g, 40 + noise, 200
        if (x // 4 + y // 4) % 2 == 0 and x > w * 2 // 3:
            r, g, b = 250, 250, 250
        if y > h * 3 // 4 and x < w // 3:
            r, g, b = 10, 10 + noise, 240
        out += bytes(max(0, min(255, v)) for v in (r, g, b))
with open(path, 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (w, h))
    f.write(out)
PY
}

# fixture NAME W H CJPEG-OPTIONS...
fixture() {
  local name=$1 w=$2 h=$3
  shift 3
  local source="$work/${w}x${h}.ppm"
  [[ -f "$source" ]] || picture "$w" "$h" "$source"
  cjpeg "$@" -outfile "$name.jpg" "$source"
  local components
  components=$(python3 - "$name.jpg" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
i = 2
while i < len(data):
    marker, length = data[i + 1], data[i + 2] << 8 | data[i + 3]
    if marker in (0xC0, 0xC1, 0xC2):
        print(data[i + 9])
        break
    i += 2 + length
PY
)
  local crc
  crc=$(djpeg -rgb -ppm "$name.jpg" | python3 -c '
import sys, zlib
data = sys.stdin.buffer.read()
# P6 header: magic, width, height, maxval, each followed by one whitespace byte.
fields, pos = 0, 0
while fields < 4:
    while data[pos:pos + 1].isspace(): pos += 1
    while not data[pos:pos + 1].isspace(): pos += 1
    fields += 1
print("%08x" % zlib.crc32(data[pos + 1:]))')
  echo "$name $w $h $components $crc" >>manifest.txt
}

# Qualities, 4:2:0, an odd size that is no multiple of the MCU.
for q in 10 50 75 90 100; do fixture "q${q}_420" 61 47 -quality "$q" -sample 2x2,1x1,1x1; done
# Sampling.
fixture s444 61 47 -quality 75 -sample 1x1,1x1,1x1
fixture s422 61 47 -quality 75 -sample 2x1,1x1,1x1
fixture s440 61 47 -quality 75 -sample 1x2,1x1,1x1
fixture s411 61 47 -quality 75 -sample 4x1,1x1,1x1
fixture grey 61 47 -quality 75 -grayscale
# Restart intervals of 1 and 7 MCUs, and of one MCU row.
fixture restart1_420 61 47 -quality 75 -sample 2x2,1x1,1x1 -restart 1B
fixture restart7_444 61 47 -quality 80 -sample 1x1,1x1,1x1 -restart 7B
fixture restart_row_411 61 47 -quality 60 -sample 4x1,1x1,1x1 -restart 1
fixture restart1_grey 33 31 -quality 85 -grayscale -restart 1B
# Optimised Huffman tables.
fixture optimised_420 61 47 -quality 90 -sample 2x2,1x1,1x1 -optimize
fixture optimised_grey 61 47 -quality 95 -grayscale -optimize
fixture optimised_restart_444 100 20 -quality 95 -sample 1x1,1x1,1x1 -optimize -restart 3B
# 16-bit quantisation tables (extended sequential frames, SOF1).
fixture table16_420 61 47 -quality 2 -sample 2x2,1x1,1x1
fixture table16_grey 33 31 -quality 1 -grayscale
# Sizes from 1 by 1 up.
fixture size1x1_420 1 1 -quality 75 -sample 2x2,1x1,1x1
fixture size1x1_grey 1 1 -quality 75 -grayscale
fixture size2x2_444 2 2 -quality 75 -sample 1x1,1x1,1x1
fixture size7x5_422 7 5 -quality 75 -sample 2x1,1x1,1x1
fixture size8x8_444 8 8 -quality 75 -sample 1x1,1x1,1x1
fixture size16x16_420 16 16 -quality 75 -sample 2x2,1x1,1x1
fixture size17x13_411 17 13 -quality 75 -sample 4x1,1x1,1x1
fixture size33x9_440 33 9 -quality 75 -sample 1x2,1x1,1x1
fixture size64x48_420 64 48 -quality 85 -sample 2x2,1x1,1x1
fixture size3x70_422 3 70 -quality 70 -sample 2x1,1x1,1x1
# Progressive files: cjpeg's own scan script (DC first and refinement, AC bands first and
# refined, end-of-band runs) at several samplings, sizes and qualities.
fixture progressive 32 32 -quality 75 -progressive
fixture progressive_420 61 47 -quality 75 -sample 2x2,1x1,1x1 -progressive
fixture progressive_444 61 47 -quality 90 -sample 1x1,1x1,1x1 -progressive
fixture progressive_422 61 47 -quality 50 -sample 2x1,1x1,1x1 -progressive
fixture progressive_411 33 9 -quality 75 -sample 4x1,1x1,1x1 -progressive
fixture progressive_grey 61 47 -quality 75 -grayscale -progressive
fixture progressive_q100_420 61 47 -quality 100 -sample 2x2,1x1,1x1 -progressive
fixture progressive_q10_444 61 47 -quality 10 -sample 1x1,1x1,1x1 -progressive
fixture progressive_optimised_420 200 150 -quality 85 -sample 2x2,1x1,1x1 -progressive -optimize
fixture progressive_size1x1_420 1 1 -quality 75 -sample 2x2,1x1,1x1 -progressive
fixture progressive_size17x13_420 17 13 -quality 75 -sample 2x2,1x1,1x1 -progressive
fixture progressive_size3x70_grey 3 70 -quality 80 -grayscale -progressive
# Restart intervals of 1 and 5 blocks or MCUs, and of one MCU row.
fixture progressive_restart1_420 61 47 -quality 75 -sample 2x2,1x1,1x1 -progressive -restart 1B
fixture progressive_restart5_444 61 47 -quality 85 -sample 1x1,1x1,1x1 -progressive -restart 5B
fixture progressive_restart_row_grey 61 47 -quality 75 -grayscale -progressive -restart 1
# Scan scripts of cjpeg -scans: spectral selection only, successive approximation only, DC coded
# component by component, and the most refinements the point transform allows.
cat >"$work/bands.txt" <<'SCANS'
0,1,2: 0-0, 0, 0;
0: 1-2, 0, 0;
0: 3-9, 0, 0;
2: 1-63, 0, 0;
1: 1-63, 0, 0;
0: 10-63, 0, 0;
SCANS
cat >"$work/approximation.txt" <<'SCANS'
0,1,2: 0-0, 0, 3;
0: 1-63, 0, 3;
1: 1-63, 0, 2;
2: 1-63, 0, 2;
0,1,2: 0-0, 3, 2;
0,1,2: 0-0, 2, 1;
0,1,2: 0-0, 1, 0;
0: 1-63, 3, 2;
0: 1-63, 2, 1;
2: 1-63, 2, 1;
1: 1-63, 2, 1;
0: 1-63, 1, 0;
1: 1-63, 1, 0;
2: 1-63, 1, 0;
SCANS
cat >"$work/separate_dc.txt" <<'SCANS'
1: 0-0, 0, 1;
0: 0-0, 0, 1;
2: 0-0, 0, 1;
0: 1-63, 0, 1;
2: 1-63, 0, 0;
1: 1-63, 0, 0;
1: 0-0, 1, 0;
2: 0-0, 1, 0;
0: 0-0, 1, 0;
0: 1-63, 1, 0;
SCANS
cat >"$work/deep.txt" <<'SCANS'
0: 0-0, 0, 9;
0: 0-0, 9, 8;
0: 0-0, 8, 7;
0: 0-0, 7, 6;
0: 0-0, 6, 5;
0: 0-0, 5, 4;
0: 0-0, 4, 3;
0: 0-0, 3, 2;
0: 0-0, 2, 1;
0: 0-0, 1, 0;
0: 1-63, 0, 6;
0: 1-63, 6, 5;
0: 1-63, 5, 4;
0: 1-63, 4, 3;
0: 1-63, 3, 2;
0: 1-63, 2, 1;
0: 1-63, 1, 0;
SCANS
fixture progressive_bands_420 61 47 -quality 80 -sample 2x2,1x1,1x1 -scans "$work/bands.txt"
fixture progressive_approximation_444 61 47 -quality 95 -sample 1x1,1x1,1x1 \
  -scans "$work/approximation.txt"
fixture progressive_approximation_restart_420 61 47 -quality 90 -sample 2x2,1x1,1x1 \
  -scans "$work/approximation.txt" -restart 2B
fixture progressive_separate_dc_422 45 30 -quality 75 -sample 2x1,1x1,1x1 \
  -scans "$work/separate_dc.txt"
fixture progressive_deep_grey 64 48 -quality 100 -grayscale -scans "$work/deep.txt"
# Arithmetic coding, which the decoder refuses (not in the manifest).
picture 32 32 "$work/arithmetic.ppm"
cjpeg -quality 75 -arithmetic -outfile arithmetic.jpg "$work/arithmetic.ppm"
# A valid progression of 2660 scans, past the decoder's limit on scans (not in the manifest).
python3 many_scans.py >many-scans.jpg
