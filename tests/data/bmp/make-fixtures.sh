#!/usr/bin/env bash
# Makes the BMP fixtures and their reference pixels. Run from anywhere; rewrites this folder's
# *.bmp and expected.txt. Needs ImageMagick 6 (convert, identify) and python3.
#
#   im3-BITS-wWIDTH.bmp   ImageMagick bmp3: (40-byte header, 4-byte colour entries), 1/4/8/24
#                         bits, widths 1 to 33 (every row padding), 3 rows
#   im2-BITS-wWIDTH.bmp   ImageMagick bmp2: (OS/2 12-byte header, 3-byte entries), widths 1-9, 31-33
#   used0-BITS.bmp        colours-used field 0 with the full table
#   usedfew-BITS.bmp      colours-used smaller than the depth allows (table cut to what is used)
#   topdown-BITS.bmp      rows stored top down (negative height)
#   gap-BITS.bmp          1500 bytes between the colour table and the pixels, by the data offset
#   rle8.bmp              8-bit run-length compressed (refused by the decoder)
#   im5-BITS-wWIDTH.bmp   ImageMagick's default bmp: (124-byte V5 header), 1/4/8/24 bits; and
#   im5-8-bands-wWIDTH    the pictures of rle8-w1 and -w2 uncompressed
#   v108-BITS-w13.bmp     the same with the 108-byte V4 header
#   im4-1-w13.bmp         ImageMagick's own V4 file (what it writes for two colours)
#   rle8-wWIDTH.bmp       ImageMagick's default 256-colour output: RLE8 with the V5 header (its
#                         runs cover the row's padding too)
#   rgb565-, rgb555-, argb1555-, argb4444-, argb8888-wWIDTH.bmp
#                         ImageMagick's 16- and 32-bit bit-field files (bmp:subtype=...; 32 bits
#                         with a partly transparent alpha channel, which is not shown)
#   masks40-*, v52-*, v56-*, v108-rgb*, rgb16-*, rgb32-*, masks-10-bits-*
#                         bmp_fixtures.py's variants of those: masks behind a 40-byte header, in
#                         the 52-, 56- and 108-byte headers, uncompressed 16 and 32 bits, masks
#                         in another order, 10-bit channels
#   gen-rle4-*, gen-rle8-*
#                         bmp_fixtures.py's own run-length streams: deltas, odd runs, absolute
#                         runs, early end of bitmap, short rows, top down, indices past the table
#   embedded-jpeg.bmp, embedded-png.bmp
#                         a whole JPEG or PNG file as the pixel data (compression 4 and 5, 0 bits),
#                         as printer drivers take them (refused, with the reason named)
#
# expected.txt: "NAME WIDTH HEIGHT CRC32" with the CRC-32 of the pixels ImageMagick decodes, as
# 8-bit red, green, blue, top row first (convert FILE -depth 8 rgb:-); netpbm's bmptopnm must give
# the same pixels or the script stops. The run-length and 16/32-bit files are checked by
# bmp_fixtures.py instead (netpbm refuses runs into the padding and rounds 5-bit fields down), and
# their reference is its own decoding, which ImageMagick must match (for 4-bit fields, netpbm).
# embedded-*.bmp are not listed.
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.bmp expected.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Deterministic sources: a pattern of many colours per width, and palettes of 1, 2, 5, 16, 20, 256.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def ppm(path, w, h, pixels):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h) + bytes(pixels))
for w in range(1, 34):
    ppm(f"{work}/src{w}.ppm", w, 3,
        [((x * 37 + y * 91 + c * 53) ^ (x * y * 7)) % 256 for y in range(3) for x in range(w) for c in range(3)])
for w in (1, 2, 3, 13, 40):
    # Bands of one colour, 1 to 7 pixels long, for runs.
    ppm(f"{work}/bands{w}.ppm", w, 5,
        [((x // (1 + (x + y) % 7)) * 67 + y * 29 + c * 101) % 256 for y in range(5) for x in range(w) for c in range(3)])
for n in (1, 2, 5, 16, 20, 256):
    ppm(f"{work}/pal{n}.ppm", n, 1,
        [v for i in range(n) for v in ((i * 71 + 3) % 256, (i * 13 + 5) % 256, (i * 29 + 11) % 256)])
PY

palette_for() { case $1 in 1) echo 2 ;; 4) echo 16 ;; 8) echo 256 ;; esac; }
make() {  # make FORMAT BITS WIDTH OUT
  local options=()
  [[ $2 != 24 ]] && options=(+dither -remap "$work/pal$(palette_for "$2").ppm")
  convert "$work/src$3.ppm" "${options[@]}" -compress none "$1:$4"
}
for bits in 1 4 8 24; do
  for w in $(seq 1 33); do make bmp3 "$bits" "$w" "im3-$bits-w$w.bmp"; done
  for w in 1 2 3 4 5 6 7 8 9 31 32 33; do make bmp2 "$bits" "$w" "im2-$bits-w$w.bmp"; done
done
convert "$work/src13.ppm" +dither -remap "$work/pal1.ppm" -compress none bmp3:"$work/few-1.bmp"
convert "$work/src13.ppm" +dither -remap "$work/pal5.ppm" -compress none bmp3:"$work/few-4.bmp"
convert "$work/src13.ppm" +dither -remap "$work/pal20.ppm" -compress none bmp3:"$work/few-8.bmp"
convert "$work/src13.ppm" +dither -remap "$work/pal256.ppm" -compress RLE bmp3:rle8.bmp
for bits in 1 4 8 24; do
  for w in 1 5 13 32 33; do make bmp "$bits" "$w" "im5-$bits-w$w.bmp"; done
done
# ImageMagick writes its two-colour files with the 108-byte V4 header.
convert "$work/src13.ppm" -monochrome bmp:im4-1-w13.bmp
for w in 1 2 3 13 40; do
  convert "$work/bands$w.ppm" +dither -remap "$work/pal256.ppm" -compress RLE bmp:"rle8-w$w.bmp"
done
for w in 1 2; do
  convert "$work/bands$w.ppm" +dither -remap "$work/pal256.ppm" -compress none bmp:"im5-8-bands-w$w.bmp"
done
for w in 1 2 3 13; do
  for subtype in RGB565 RGB555; do
    convert "$work/src$w.ppm" -define bmp:subtype=$subtype bmp:"${subtype,,}-w$w.bmp"
  done
  for subtype in ARGB1555 ARGB4444; do
    convert "$work/src$w.ppm" -alpha on -define bmp:subtype=$subtype bmp:"${subtype,,}-w$w.bmp"
  done
  convert "$work/src$w.ppm" -alpha on -channel A -evaluate set 60% +channel bmp:"argb8888-w$w.bmp"
done
cp rgb565-w13.bmp rgb555-w13.bmp argb8888-w13.bmp "$work/"
python3 bmp_fixtures.py masked . "$work"
python3 bmp_fixtures.py rle .
python3 -c 'import struct, sys; assert struct.unpack_from("<I", open(sys.argv[1], "rb").read(), 14)[0] == 108' im4-1-w13.bmp
convert "$work/src13.ppm" -define png:exclude-chunk=date,time "$work/embed.png"
convert "$work/src13.ppm" "$work/embed.jpg"

# The variants ImageMagick does not write, made from its files by rewriting header fields.
python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
def load(path):
    data = bytearray(open(path, "rb").read())
    assert data[:2] == b"BM" and struct.unpack_from("<I", data, 14)[0] == 40
    return data
for name in os.listdir("."):
    if name.endswith(".bmp") and name != "rle8.bmp" and name.startswith("im3"):
        assert struct.unpack_from("<I", load(name), 30)[0] == 0, name
def parts(d):
    offset = struct.unpack_from("<I", d, 10)[0]
    return d[:14], d[14:54], d[54:offset], d[offset:]
def join(fh, ih, table, pixels, gap=b""):
    fh = bytearray(fh)
    struct.pack_into("<I", fh, 10, 14 + len(ih) + len(table) + len(gap))
    struct.pack_into("<I", fh, 2, 14 + len(ih) + len(table) + len(gap) + len(pixels))
    return fh + ih + table + gap + pixels
def check_bits(d, bits):
    assert struct.unpack_from("<H", d, 28)[0] == bits, (bits, struct.unpack_from("<H", d, 28))
for bits in (1, 4, 8):
    d = load(f"im3-{bits}-w13.bmp"); check_bits(d, bits)
    fh, ih, table, pixels = parts(d)
    assert len(table) == 4 << bits
    struct.pack_into("<I", ih, 32, 0)
    open(f"used0-{bits}.bmp", "wb").write(join(fh, ih, table, pixels))
    d = load(f"{work}/few-{bits}.bmp"); check_bits(d, bits)
    fh, ih, table, pixels = parts(d)
    used = {1: 1, 4: 5, 8: 20}[bits]
    struct.pack_into("<I", ih, 32, used)
    open(f"usedfew-{bits}.bmp", "wb").write(join(fh, ih, table[:4 * used], pixels))
for bits in (4, 8, 24):
    # The V4 header: the V5 one without its last 16 bytes (intent and profile).
    d = bytearray(open(f"im5-{bits}-w13.bmp", "rb").read())
    assert struct.unpack_from("<I", d, 14)[0] == 124 and struct.unpack_from("<H", d, 28)[0] == bits
    struct.pack_into("<I", d, 14, 108)
    del d[14 + 108:14 + 124]
    struct.pack_into("<I", d, 10, struct.unpack_from("<I", d, 10)[0] - 16)
    struct.pack_into("<I", d, 2, len(d))
    open(f"v108-{bits}-w13.bmp", "wb").write(d)
for bits in (1, 4, 8, 24):
    d = load(f"im3-{bits}-w13.bmp"); check_bits(d, bits)
    fh, ih, table, pixels = parts(d)
    height = struct.unpack_from("<i", ih, 8)[0]
    row = len(pixels) // height
    flipped = b"".join(pixels[r * row:(r + 1) * row] for r in reversed(range(height)))
    ih2 = bytearray(ih); struct.pack_into("<i", ih2, 8, -height)
    open(f"topdown-{bits}.bmp", "wb").write(join(fh, ih2, table, flipped))
for bits in (8, 24):
    fh, ih, table, pixels = parts(load(f"im3-{bits}-w13.bmp"))
    open(f"gap-{bits}.bmp", "wb").write(join(fh, ih, table, pixels, bytes(range(256)) * 5 + bytes(220)))
d = load("rle8.bmp")
assert struct.unpack_from("<I", d, 30)[0] == 1
for kind, compression in (("jpg", 4), ("png", 5)):
    data = open(f"{work}/embed.{kind}", "rb").read()
    ih = struct.pack("<IiiHHIIiiII", 40, 13, 3, 1, 0, compression, len(data), 2835, 2835, 0, 0)
    fh = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    name = {"jpg": "jpeg", "png": "png"}[kind]
    open(f"embedded-{name}.bmp", "wb").write(fh + ih + data)
PY

# The CRC-32 of a PBM, PGM or PPM on standard input, as red, green, blue.
pnm_crc() {
  python3 -c '
import sys, zlib
d = sys.stdin.buffer.read()
fields, i = [], 0
while len(fields) < (3 if d[:2] == b"P4" else 4):
    while d[i:i + 1].isspace(): i += 1
    j = i
    while not d[j:j + 1].isspace(): j += 1
    fields.append(d[i:j]); i = j
px, w, h = d[i + 1:], int(fields[1]), int(fields[2])
if fields[0] == b"P6": rgb = px
elif fields[0] == b"P5": rgb = bytes(v for v in px for _ in range(3))
else:
    row = (w + 7) // 8
    rgb = bytes(0 if px[y * row + x // 8] >> (7 - x % 8) & 1 else 255
                for y in range(h) for x in range(w) for _ in range(3))
print("%08x" % zlib.crc32(rgb))'
}
own=()
for file in *.bmp; do
  header=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(); print(struct.unpack_from("<I", d, 14)[0] >= 40 and (struct.unpack_from("<H", d, 28)[0] in (16, 32) or struct.unpack_from("<I", d, 30)[0] in (1, 2)))' "$file")
  [[ $header == True && $file != embedded-* ]] && own+=("$file")
done
{
python3 bmp_fixtures.py check . "${own[@]}"
for file in *.bmp; do
  [[ $file == embedded-* || " ${own[*]} " == *" $file "* ]] && continue
  size=$(identify -format '%w %h' "$file")
  crc=$(convert "$file" -depth 8 rgb:- | python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(sys.stdin.buffer.read()))')
  netpbm=$(bmptopnm "$file" 2>/dev/null | pnm_crc)
  if [[ $crc != "$netpbm" ]]; then
    echo "$file: ImageMagick and netpbm disagree ($crc, $netpbm)" >&2
    exit 1
  fi
  echo "$file $size $crc"
done
} | sort -V > expected.txt
echo "made $(ls ./*.bmp | wc -l) files, $(wc -l < expected.txt) with reference pixels"
