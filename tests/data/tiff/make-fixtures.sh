#!/usr/bin/env bash
# Makes the TIFF fixtures and their reference pixels. Run from anywhere; rewrites this folder's
# *.tif and expected.txt. Needs ImageMagick 6 (convert, identify), libtiff's tiffcp and tiffinfo,
# and python3.
#
#   KIND-le-1strip.tif, KIND-le-128.tif, KIND-be-128.tif
#       36 x 300 images, uncompressed, little-endian in one strip, and little- and big-endian twins
#       of 128 rows per strip (strips of 128, 128, 44 rows), written by tiffcp from ImageMagick's:
#       grey8-p1 (8-bit, black is zero), grey8-p0 (white is zero), grey4, grey1, pal8, pal4, rgb
#   rgb-w3.tif            an RGB image 3 pixels wide (rows of 9 bytes, no padding)
#   norps-grey8.tif       grey8-p1-le-1strip.tif without its RowsPerStrip entry
#   short2-le.tif, short2-be.tif  two strips whose SHORT offsets sit inside the entry
#   short3-be.tif         three strips with a table of SHORT offsets
#   short1-be.tif         one strip whose offset is a SHORT
#   lzw.tif, packbits.tif, zip-*, lzw-*, jpeg-*   compressed (read through libtiff, as are the rest)
#   tiles-*.tif           in tiles; planar-*.tif with each sample in a plane of its own
#   rgb16*, grey16*       16 bits a sample, in either byte order; grey2.tif 2 bits
#   cmyk.tif              four inks; rgba-opaque.tif RGB with an (opaque) extra alpha sample
#   cut-lzw.tif           lzw.tif with its second half of strips past its end (not listed below)
#   corrupt-lzw.tif       lzw.tif with bytes of its first strip changed (not listed below)
#
# expected.txt: "NAME WIDTH HEIGHT CRC32" with the CRC-32 of the pixels ImageMagick decodes, as
# 8-bit red, green, blue, top row first; libtiff's own reader (tiff2rgba) must give the same pixels
# or the script stops (JPEG and CMYK files, which the two convert with arithmetic of their own,
# take libtiff's pixels, as do 16-bit grey files, whose samples ImageMagick 6 does not reduce to
# 8 bits by a plain scale).
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.tif expected.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def ppm(path, w, h, pixels):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h) + bytes(pixels))
for w in (36, 3):
    ppm(f"{work}/src{w}.ppm", w, 300 if w == 36 else 5,
        [((x * 37 + y * 91 + c * 53) ^ (x * y * 7)) % 256 for y in range(300 if w == 36 else 5)
         for x in range(w) for c in range(3)])
for n in (16, 256):
    ppm(f"{work}/pal{n}.ppm", n, 1,
        [v for i in range(n) for v in ((i * 71 + 3) % 256, (i * 13 + 5) % 256, (i * 29 + 11) % 256)])
PY

src=$work/src36.ppm
convert "$src" -colorspace Gray -depth 8 -compress none "$work/grey8-p1.tif"
convert "$src" -colorspace Gray -depth 8 -define quantum:polarity=min-is-white -compress none \
  "$work/grey8-p0.tif"
convert "$src" -colorspace Gray -depth 4 -compress none "$work/grey4.tif"
convert "$src" -monochrome -depth 1 -compress none "$work/grey1.tif"
convert "$src" +dither -remap "$work/pal256.ppm" -type Palette -compress none "$work/pal8.tif"
convert "$src" +dither -remap "$work/pal16.ppm" -type Palette -depth 4 -compress none "$work/pal4.tif"
convert "$src" -depth 8 -compress none "$work/rgb.tif"
for kind in grey8-p1 grey8-p0 grey4 grey1 pal8 pal4 rgb; do
  tiffcp -c none -L -r 300 "$work/$kind.tif" "$kind-le-1strip.tif"
  tiffcp -c none -L -r 128 "$work/$kind.tif" "$kind-le-128.tif"
  tiffcp -c none -B -r 128 "$work/$kind.tif" "$kind-be-128.tif"
done
convert "$work/src3.ppm" -depth 8 -compress none "$work/rgb-w3.tif"
tiffcp -c none -L "$work/rgb-w3.tif" rgb-w3.tif
tiffcp -c lzw "$work/rgb.tif" lzw.tif
tiffcp -c packbits "$work/grey8-p1.tif" packbits.tif

# What the own reading refuses and libtiff reads: compressions, tiles, separate planes, 16 bits,
# CMYK, extra samples, 2-bit grey.
tiffcp -c zip:2 "$work/rgb.tif" zip-predictor-rgb.tif
tiffcp -c lzw "$work/pal4.tif" lzw-pal4.tif
tiffcp -c zip "$work/grey1.tif" zip-grey1.tif
tiffcp -c jpeg:90 -r 16 "$work/rgb.tif" jpeg-rgb.tif
tiffcp -c jpeg:90 -r 16 "$work/grey8-p1.tif" jpeg-grey8.tif
tiffcp -c lzw -t -w 16 -l 16 "$work/rgb.tif" tiles-rgb.tif
tiffcp -c zip -t -w 16 -l 32 "$work/grey8-p0.tif" tiles-grey8-p0.tif
tiffcp -c none -t -w 16 -l 16 "$work/pal4.tif" tiles-pal4.tif
tiffcp -c none -t -w 32 -l 16 "$work/grey1.tif" tiles-grey1.tif
tiffcp -c lzw -p separate "$work/rgb.tif" planar-rgb.tif
tiffcp -c none -p separate -t -w 16 -l 16 "$work/rgb.tif" planar-tiles-rgb.tif
convert "$src" -depth 16 -compress none "$work/rgb16.tif"
tiffcp -c none "$work/rgb16.tif" rgb16.tif
tiffcp -c lzw -B "$work/rgb16.tif" rgb16-be-lzw.tif
convert "$src" -colorspace Gray -depth 16 -compress none "$work/grey16.tif"
tiffcp -c none "$work/grey16.tif" grey16.tif
tiffcp -c zip -B "$work/grey16.tif" grey16-be-zip.tif
convert "$src" -colorspace Gray -depth 2 -compress none "$work/grey2.tif"
tiffcp -c none "$work/grey2.tif" grey2.tif
convert "$src" -colorspace CMYK -depth 8 -compress none "$work/cmyk.tif"
tiffcp -c none "$work/cmyk.tif" cmyk.tif
convert "$src" -alpha set -channel A -fx 1 +channel -depth 8 -compress none "$work/rgba.tif"
tiffcp -c lzw "$work/rgba.tif" rgba-opaque.tif
# Cut short: libtiff writes the directory last, so a file that stops early loses it; this one
# keeps its directory while the second half of its strips lies past its end.
python3 - <<'PY'
import struct
d = bytearray(open("lzw.tif", "rb").read())
o = "<" if d[:2] == b"II" else ">"
ifd = struct.unpack_from(o + "I", d, 4)[0]
for i in range(struct.unpack_from(o + "H", d, ifd)[0]):
    tag, typ, count, value = struct.unpack_from(o + "HHII", d, ifd + 2 + 12 * i)
    if tag == 273:
        assert typ == 4 and count > 2
        for k in range(count // 2, count):
            struct.pack_into(o + "I", d, value + 4 * k, len(d) + 4096 * k)
open("cut-lzw.tif", "wb").write(d)
# Corrupt: bytes of the first strip's compressed data changed.
d = bytearray(open("lzw.tif", "rb").read())
for i in range(200, 260):
    d[i] ^= 0x5A
open("corrupt-lzw.tif", "wb").write(d)
PY

# What libtiff does not write: a directory without RowsPerStrip, and SHORT strip offsets.
python3 - <<'PY'
import struct
def entries_of(data):
    order = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack_from(order + "I", data, 4)[0]
    n = struct.unpack_from(order + "H", data, ifd)[0]
    return order, ifd, [data[ifd + 2 + 12 * i: ifd + 14 + 12 * i] for i in range(n)]

d = bytearray(open("grey8-p1-le-1strip.tif", "rb").read())
order, ifd, entries = entries_of(d)
kept = [e for e in entries if struct.unpack_from(order + "H", e, 0)[0] != 278]
assert len(kept) == len(entries) - 1
d[ifd:ifd + 2] = struct.pack(order + "H", len(kept))
d[ifd + 2:ifd + 2 + 12 * len(entries) + 4] = b"".join(kept) + bytes(4) + bytes(12)
open("norps-grey8.tif", "wb").write(d)

# A small grey image written entry by entry: 9 x 7, 8 bits, rows per strip as asked.
W, H = 9, 7
pixels = bytes((x * 29 + y * 37) % 256 for y in range(H) for x in range(W))
def short_strips(order, rows_per_strip, offset_type=3):
    strips = [pixels[r * W:(r + rows_per_strip) * W] for r in range(0, H, rows_per_strip)]
    header = (b"II*\0" if order == "<" else b"MM\0*")
    body = bytearray(header + bytes(4))
    offsets = []
    for s in strips:
        offsets.append(len(body)); body += s
    if len(body) % 2: body += b"\0"
    table = b""
    if len(strips) * 2 > 4:
        table_at = len(body); body += b"".join(struct.pack(order + "H", o) for o in offsets)
    ifd = len(body)
    struct.pack_into(order + "I", body, 4, ifd)
    def entry(tag, typ, count, value):
        return struct.pack(order + "HHI", tag, typ, count) + value
    def short(v): return struct.pack(order + "H", v) + bytes(2)
    def long(v): return struct.pack(order + "I", v)
    if len(strips) == 1:
        strip_field = short(offsets[0])
    elif len(strips) * 2 <= 4:
        strip_field = b"".join(struct.pack(order + "H", o) for o in offsets)
    else:
        strip_field = long(table_at)
    counts = [len(s) for s in strips]
    es = [entry(256, 3, 1, short(W)), entry(257, 3, 1, short(H)), entry(258, 3, 1, short(8)),
          entry(259, 3, 1, short(1)), entry(262, 3, 1, short(1)),
          entry(273, 3, len(strips), strip_field), entry(277, 3, 1, short(1)),
          entry(278, 3, 1, short(rows_per_strip))]
    if len(strips) == 1:
        es.append(entry(279, 3, 1, short(counts[0])))
    elif len(strips) == 2:
        es.append(entry(279, 3, 2, b"".join(struct.pack(order + "H", c) for c in counts)))
    else:
        counts_at = ifd + 2 + 12 * 9 + 4
        es.append(entry(279, 3, len(strips), long(counts_at)))
    body += struct.pack(order + "H", len(es)) + b"".join(es) + bytes(4)
    if len(strips) > 2:
        body += b"".join(struct.pack(order + "H", c) for c in counts)
    return bytes(body)
open("short2-le.tif", "wb").write(short_strips("<", 4))
open("short2-be.tif", "wb").write(short_strips(">", 4))
open("short3-be.tif", "wb").write(short_strips(">", 3))
open("short1-be.tif", "wb").write(short_strips(">", 7))
PY

# The RGB samples of tiff2rgba's uncompressed output, strip after strip.
libtiff_crc() {
  tiff2rgba -c none -n "$1" "$work/rgba.tif"
  python3 - "$work/rgba.tif" <<'PY'
import struct, sys, zlib
d = open(sys.argv[1], "rb").read()
o = "<" if d[:2] == b"II" else ">"
ifd = struct.unpack_from(o + "I", d, 4)[0]
tags = {}
for i in range(struct.unpack_from(o + "H", d, ifd)[0]):
    tag, typ, count, value = struct.unpack_from(o + "HHI4s", d, ifd + 2 + 12 * i)
    if tag not in (259, 273, 277, 279):
        continue
    size = 2 if typ == 3 else 4
    raw = value if count * size <= 4 else d[struct.unpack(o + "I", value)[0]:][:count * size]
    tags[tag] = struct.unpack(o + ("H" if size == 2 else "I") * count, raw[:count * size])
assert tags[277] == (3,) and tags[259] == (1,)
print("%08x" % zlib.crc32(b"".join(d[a:a + n] for a, n in zip(tags[273], tags[279]))))
PY
}
for file in *.tif; do
  [[ $file == cut-* || $file == corrupt-* ]] && continue
  size=$(identify -format '%w %h' "$file")
  crc=$(convert "$file" -depth 8 rgb:- | python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(sys.stdin.buffer.read()))')
  libtiff=$(libtiff_crc "$file")
  if [[ $crc != "$libtiff" ]]; then
    case $file in
      jpeg-* | cmyk.tif) crc=$libtiff ;;
      grey16*) crc=$libtiff ;;
      *)
        echo "$file: ImageMagick and libtiff disagree ($crc, $libtiff)" >&2
        exit 1
        ;;
    esac
  fi
  echo "$file $size $crc"
done | sort -V > expected.txt
echo "made $(ls ./*.tif | wc -l) files, $(wc -l < expected.txt) with reference pixels"
