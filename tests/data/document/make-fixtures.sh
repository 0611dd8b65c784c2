#!/usr/bin/env bash
# Makes the graphics document's fixtures: pictures that the imaging engine loads (a PNG and a
# 3-page TIFF whose pages differ), and a GIF with only a local colour table (once refused by
# Lumora's own GIF decoder and loaded by the engine, now read by the decoder). The tests compare what the document draws with
# ImageMagick's decode of the same files.
#
# Regenerate: tests/data/document/make-fixtures.sh (needs ImageMagick and python3).
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.png ./*.tif ./*.gif

convert -size 37x23 gradient:'#ff2000-#0040ff' -depth 8 -define png:color-type=2 picture.png
# Three pages of one size, each its own colours, so that a page shows which it is.
convert -size 40x30 gradient:red-yellow gradient:green-cyan gradient:blue-magenta \
  -depth 8 -compress lzw pages.tif

# A 6 x 4 GIF with no global colour table and a local one of four colours. The LZW data sends a
# clear code before every pixel, which keeps the codes at 3 bits (GIF89a appendix F).
python3 - local-colour.gif <<'PY'
import struct, sys
w, h = 6, 4
colours = [(255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 255, 255)]
pixels = [(x + y) % 4 for y in range(h) for x in range(w)]
codes = []
for p in pixels:
    codes += [4, p]
codes.append(5)
bits, nbits, data = 0, 0, bytearray()
for c in codes:
    bits |= c << nbits
    nbits += 3
    while nbits >= 8:
        data.append(bits & 0xFF)
        bits >>= 8
        nbits -= 8
if nbits:
    data.append(bits & 0xFF)
out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0x00, 0, 0))
out += b"," + struct.pack("<HHHHB", 0, 0, w, h, 0x81)
for r, g, b in colours:
    out += bytes((r, g, b))
out.append(2)
for i in range(0, len(data), 255):
    chunk = data[i:i + 255]
    out.append(len(chunk))
    out += chunk
out += b"\x00;"
open(sys.argv[1], "wb").write(out)
PY
