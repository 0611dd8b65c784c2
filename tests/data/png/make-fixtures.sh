#!/usr/bin/env bash
# Makes the PNG fixtures and their reference pixels. Run from anywhere; rewrites this folder's *.png
# and expected.txt. Needs python3 and ImageMagick 6 (convert, identify).
#
#   TYPE-DEPTH[-trns][-i].png   written here byte by byte: every colour type and bit depth PNG
#       allows (grey 1, 2, 4, 8, 16; rgb 8, 16; palette 1, 2, 4, 8; grey-alpha 8, 16; rgba 8, 16),
#       13 x 11 pixels, rows filtered in turn with all five filters, plain and Adam7-interlaced
#       ("-i"); "-trns" files carry a tRNS chunk (a grey or RGB colour, or palette alphas of which
#       several are below one half)
#   tiny-WxH-i.png               interlaced images small enough to leave passes empty
#   wide-rgba-i.png              a 301 x 37 RGBA image, interlaced, in several IDAT chunks
#   im-*.png                     what ImageMagick writes by default for a photo-like picture: RGB,
#       RGBA, grey, a palette with a transparent colour, and its interlaced RGB
#
# expected.txt: "NAME WIDTH HEIGHT CRC32" with the CRC-32 of ImageMagick's decoding as 8-bit red,
# green, blue, alpha, top row first, where alpha below one half is shown as 0, 0, 0, 0 and the rest
# as opaque (alpha 255). The samples are taken from ImageMagick at 16 bits and scaled to 8 with
# rounding (PNG 13.12), as libpng does: ImageMagick's own 8-bit output takes the high byte. The
# 16-bit files carry an sRGB chunk, so that libpng's simplified reader, which takes 16-bit samples
# without one for linear light, reads them as the same sRGB values.
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.png expected.txt

python3 - <<'PY'
import struct, zlib

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
PASSES = [(0, 8, 0, 8), (4, 8, 0, 8), (0, 4, 4, 8), (2, 4, 0, 4), (0, 2, 2, 4), (1, 2, 0, 2),
          (0, 1, 1, 2)]

def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = acc << depth | s
        bits += depth
        if bits == 8:
            out.append(acc); acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)

def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)

def filter_rows(rows, bpp, first_filter):
    out, prev = bytearray(), None
    for n, row in enumerate(rows):
        kind = (first_filter + n) % 5
        up = prev if prev is not None else bytes(len(row))
        f = bytearray()
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = up[i]
            c = up[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            f.append((x - pred) & 0xFF)
        out += bytes([kind]) + f
        prev = row
    return bytes(out)

def write_png(name, w, h, color, depth, pixel, interlaced=False, extra=b"", idat_parts=1):
    """pixel(x, y) gives the pixel's samples as a tuple."""
    if depth == 16:
        extra = chunk(b"sRGB", b"\0") + extra
    bpp = max(1, CHANNELS[color] * depth // 8)
    def rows_of(xs, ys):
        return [pack_row([s for x in xs for s in pixel(x, y)], depth) for y in ys]
    if interlaced:
        data = b""
        for n, (x0, dx, y0, dy) in enumerate(PASSES):
            xs, ys = range(x0, w, dx), range(y0, h, dy)
            if len(xs) and len(ys):
                data += filter_rows(rows_of(xs, ys), bpp, n)
    else:
        data = filter_rows(rows_of(range(w), range(h)), bpp, 0)
    z = zlib.compress(data, 9)
    step = -(-len(z) // idat_parts)
    idats = b"".join(chunk(b"IDAT", z[i:i + step]) for i in range(0, len(z), step))
    ihdr = struct.pack(">IIBBBBB", w, h, depth, color, 0, 0, 1 if interlaced else 0)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + idats + chunk(b"IEND", b""))

def level(x, y, c, depth):
    top = (1 << depth) - 1
    v = (x * 37 + y * 91 + c * 53) ^ (x * y * 7)
    return (v * 2654435761 >> 7) % (top + 1) if depth == 16 else v % (top + 1)

W, H = 13, 11
def grey(depth): return lambda x, y: (level(x, y, 0, depth),)
def rgb(depth): return lambda x, y: tuple(level(x, y, c, depth) for c in range(3))
def alpha_of(x, y, depth):
    top = (1 << depth) - 1
    # every kind of alpha: clear, just below and at one half, partial, opaque
    return [0, top // 2, top // 2 + 1, top // 3, top][(x + 2 * y) % 5]
def grey_alpha(depth): return lambda x, y: (level(x, y, 0, depth), alpha_of(x, y, depth))
def rgba(depth): return lambda x, y: rgb(depth)(x, y) + (alpha_of(x, y, depth),)

def palette_chunk(n):
    return chunk(b"PLTE", bytes(v for i in range(n) for v in
                                ((i * 71 + 3) % 256, (i * 13 + 5) % 256, (i * 29 + 11) % 256)))

for suffix, interlaced in (("", False), ("-i", True)):
    for depth in (1, 2, 4, 8, 16):
        write_png(f"grey-{depth}{suffix}.png", W, H, 0, depth, grey(depth), interlaced)
        g = level(3, 2, 0, depth)
        write_png(f"grey-{depth}-trns{suffix}.png", W, H, 0, depth, grey(depth), interlaced,
                  chunk(b"tRNS", struct.pack(">H", g)))
    for depth in (8, 16):
        write_png(f"rgb-{depth}{suffix}.png", W, H, 2, depth, rgb(depth), interlaced)
        colour = rgb(depth)(5, 4)
        write_png(f"rgb-{depth}-trns{suffix}.png", W, H, 2, depth, rgb(depth), interlaced,
                  chunk(b"tRNS", struct.pack(">HHH", *colour)))
        write_png(f"grey-alpha-{depth}{suffix}.png", W, H, 4, depth, grey_alpha(depth), interlaced)
        write_png(f"rgba-{depth}{suffix}.png", W, H, 6, depth, rgba(depth), interlaced)
    for depth in (1, 2, 4, 8):
        n = 1 << depth
        write_png(f"palette-{depth}{suffix}.png", W, H, 3, depth, grey(depth), interlaced,
                  palette_chunk(n))
        # alphas 255, 0, 200, 127, 128, 10, ...: entries 1, 3 and 5 are transparent
        alphas = bytes([255, 0, 200, 127, 128, 10][:n])
        write_png(f"palette-{depth}-trns{suffix}.png", W, H, 3, depth, grey(depth), interlaced,
                  palette_chunk(n) + chunk(b"tRNS", alphas))

for w, h in ((1, 1), (3, 2), (1, 9), (9, 1), (5, 5)):
    write_png(f"tiny-{w}x{h}-i.png", w, h, 2, 8, rgb(8), True)
write_png("wide-rgba-i.png", 301, 37, 6, 8, rgba(8), True, idat_parts=7)
PY

python3 - <<'PY'
def ppm(path, w, h, pixels):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h) + bytes(pixels))
w, h = 64, 48
ppm("photo.ppm", w, h, [((x * 4 + c * 40) ^ (y * 5)) % 256 for y in range(h) for x in range(w)
                        for c in range(3)])
PY
# Without the time chunks, so that the files are the same at every run.
stable=(-define png:exclude-chunks=date,time)
convert photo.ppm "${stable[@]}" im-rgb.png
convert photo.ppm "${stable[@]}" -interlace PNG im-rgb-i.png
convert photo.ppm "${stable[@]}" -colorspace Gray im-grey.png
convert photo.ppm \( -size 64x48 radial-gradient: \) -alpha off -compose CopyOpacity -composite \
  "${stable[@]}" im-rgba.png
convert photo.ppm -colors 60 -transparent "$(convert photo.ppm -colors 60 -format '%[pixel:p{3,3}]' info:)" \
  "${stable[@]}" im-palette-trns.png
rm photo.ppm

for file in *.png; do
  size=$(identify -format '%w %h' "$file[0]")
  crc=$(convert "$file" -depth 16 -endian LSB rgba:- | python3 -c '
import struct, sys, zlib
d = sys.stdin.buffer.read()
v = struct.unpack("<%dH" % (len(d) // 2), d)
out = bytearray()
for i in range(0, len(v), 4):
    if v[i + 3] < 32768:
        out += bytes(4)
    else:
        out += bytes((s * 255 + 32767) // 65535 for s in v[i:i + 3]) + b"\xff"
print("%08x" % zlib.crc32(bytes(out)))')
  echo "$file $size $crc" >>expected.txt
done
