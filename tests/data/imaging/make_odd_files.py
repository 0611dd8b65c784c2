#!/usr/bin/env python3
"""Writes the BMP and JPEG fixtures no tool makes: RLE8/RLE4 with deltas and early ends, top-down
rows, bit-field masks, OS/2 headers, and an EXIF orientation. Usage: make_odd_files.py SRC.ppm"""
import struct
import sys


def read_ppm(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4][:w * h * 3]
    return w, h, [[tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


W, H, SRC = read_ppm(sys.argv[1])
# 16 colours: two bits of red and of green.
PALETTE = [(r * 85, g * 85, 128) for r in range(4) for g in range(4)]
INDEX = [[(p[0] >> 6) * 4 + (p[1] >> 6) for p in row] for row in SRC]


def write_ref(name, rows):
    with open(name + '.ref.ppm', 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (W, H))
        for row in rows:
            f.write(bytes(c for p in row for c in p))


def widen(v, bits):
    return (v * 255 + ((1 << bits) - 1) // 2) // ((1 << bits) - 1)


def bmp(name, header, palette_bytes, data, extra=b''):
    offset = 14 + len(header) + len(extra) + len(palette_bytes)
    with open(name, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset))
        f.write(header + extra + palette_bytes + data)


def info_header(size, w, h, bits, compression, image_size, colours=0):
    base = struct.pack('<IiiHHIIiiII', size, w, h, 1, bits, compression, image_size, 2835, 2835,
                       colours, 0)
    return base + b'\0' * (size - 40)


def quad_palette(entries):
    return b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in entries)


def pad4(row):
    return row + b'\0' * (-len(row) % 4)


def rle8_rows(shown):
    """RLE8 in file order (bottom row first): runs, an absolute group, a delta that skips pixels
    and rows, and an end of bitmap before the top rows. `shown` receives the indices drawn."""
    out = bytearray()
    y = 0
    while y < H - 3:
        row = INDEX[H - 1 - y]
        if y == 4:
            # Absolute group of 5 (padded to a word), then jump 3 right and 2 rows up.
            out += bytes([0, 5]) + bytes(row[:5]) + b'\0'
            shown[H - 1 - y][:5] = row[:5]
            out += bytes([0, 2, 3, 2])
            x = 8
            y += 2
            row = INDEX[H - 1 - y]
        else:
            x = 0
        while x < W:
            n = 1
            while x + n < W and row[x + n] == row[x] and n < 255:
                n += 1
            out += bytes([n, row[x]])
            shown[H - 1 - y][x:x + n] = row[x:x + n]
            x += n
        out += bytes([0, 0])
        y += 1
    out += bytes([0, 1])
    return bytes(out)


def rle4_rows(shown):
    out = bytearray()
    start = 0
    for y in range(H):
        row = INDEX[H - 1 - y]
        if y == 6:
            # Delta 5 right and 1 up: row 6 stays index 0, row 7 starts at column 5.
            out += bytes([0, 2, 5, 1])
            start = 5
            continue
        x, start = start, 0
        if y % 3 == 0:
            # An absolute group of 7 pixels (4 bytes: padded to a word).
            out += bytes([0, 7]) + bytes([row[i] << 4 | (row[i + 1] if i + 1 < 7 else 0) for i in range(0, 7, 2)])
            shown[H - 1 - y][:7] = row[:7]
            x = 7
        while x < W:
            n = 2 if x + 1 < W else 1
            while x + n + 1 < W and row[x + n] == row[x] and row[x + n + 1] == row[x + 1] and n < 254:
                n += 2
            out += bytes([n, row[x] << 4 | (row[x + 1] if x + 1 < W else 0)])
            shown[H - 1 - y][x:x + n] = [row[x + (i & 1)] for i in range(n)]
            x += n
        out += bytes([0, 0])
    out += bytes([0, 1])
    return bytes(out)


def rows24(top_down=False):
    order = range(H) if top_down else range(H - 1, -1, -1)
    return b''.join(pad4(b''.join(bytes([p[2], p[1], p[0]]) for p in SRC[y])) for y in order)


def rows16(masks):
    def pack(p):
        v = 0
        for mask, c in zip(masks, p):
            shift = (mask & -mask).bit_length() - 1
            width = bin(mask).count('1')
            v |= ((c >> (8 - width)) << shift) & mask
        return struct.pack('<H', v)
    return b''.join(pad4(b''.join(pack(p) for p in SRC[y])) for y in range(H - 1, -1, -1))


def rows32(masks):
    def pack(p):
        v = 0
        for mask, c in zip(masks, p):
            shift = (mask & -mask).bit_length() - 1
            v |= c << shift
        return struct.pack('<I', v)
    return b''.join(b''.join(pack(p) for p in SRC[y]) for y in range(H - 1, -1, -1))


def rows8(top_down=False):
    order = range(H) if top_down else range(H - 1, -1, -1)
    return b''.join(pad4(bytes(INDEX[y])) for y in order)


def rows4():
    def row(y):
        r = INDEX[y] + [0]
        return pad4(bytes(r[i] << 4 | r[i + 1] for i in range(0, W, 2)))
    return b''.join(row(y) for y in range(H - 1, -1, -1))


def indexed(grid):
    return [[PALETTE[i] for i in row] for row in grid]


def widened(masks):
    def one(p):
        out = []
        for mask, c in zip(masks, p):
            width = bin(mask).count('1')
            out.append(widen(c >> (8 - width), width))
        return tuple(out)
    return [[one(p) for p in row] for row in SRC]


pal = quad_palette(PALETTE)
for name, encode, bits, compression in (('odd-rle8-delta.bmp', rle8_rows, 8, 1),
                                        ('odd-rle4-delta.bmp', rle4_rows, 4, 2)):
    shown = [[0] * W for _ in range(H)]
    data = encode(shown)
    bmp(name, info_header(40, W, H, bits, compression, len(data), 16), pal, data)
    write_ref(name, indexed(shown))
data = rows24(top_down=True)
bmp('odd-topdown-24.bmp', info_header(40, W, -H, 24, 0, len(data)), b'', data)
write_ref('odd-topdown-24.bmp', SRC)
data = rows8(top_down=True)
bmp('odd-topdown-8.bmp', info_header(40, W, -H, 8, 0, len(data), 16), pal, data)
write_ref('odd-topdown-8.bmp', indexed(INDEX))
masks565 = (0xF800, 0x07E0, 0x001F)
data = rows16(masks565)
bmp('odd-bitfields-565.bmp', info_header(40, W, H, 16, 3, len(data)), b'', data,
    struct.pack('<III', *masks565))
write_ref('odd-bitfields-565.bmp', widened(masks565))
data = rows16((0x7C00, 0x03E0, 0x001F))
bmp('odd-rgb-555.bmp', info_header(40, W, H, 16, 0, len(data)), b'', data)
write_ref('odd-rgb-555.bmp', widened((0x7C00, 0x03E0, 0x001F)))
masks32 = (0x0000FF00, 0x00FF0000, 0xFF000000)
data = rows32(masks32)
v4 = bytearray(info_header(108, W, H, 32, 3, len(data)))
v4[40:52] = struct.pack('<III', *masks32)
bmp('odd-v4-bitfields-32.bmp', bytes(v4), b'', data)
write_ref('odd-v4-bitfields-32.bmp', SRC)
data = rows8()
bmp('odd-os2v2-8.bmp', info_header(64, W, H, 8, 0, len(data), 16), pal, data)
write_ref('odd-os2v2-8.bmp', indexed(INDEX))
data = rows4()
core = struct.pack('<IHHHH', 12, W, H, 1, 4)
bmp('odd-core-4.bmp', core, b''.join(struct.pack('BBB', b, g, r) for r, g, b in PALETTE), data)
write_ref('odd-core-4.bmp', indexed(INDEX))

# A baseline JPEG with an EXIF APP1 segment whose orientation is 6 (rotate 90 clockwise to show).
jpeg = open('baseline-420.jpg', 'rb').read()
ifd = struct.pack('>H', 1) + struct.pack('>HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack('>I', 0)
tiff = b'MM' + struct.pack('>HI', 42, 8) + ifd
app1 = b'Exif\0\0' + tiff
open('odd-exif-orientation6.jpg', 'wb').write(jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + jpeg[2:])


def lzw_literals(indices, min_code_size):
    """GIF LZW data that codes every pixel as a literal, with a clear code before the table would
    grow a code wider: valid for any decoder, simple to write."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    codes = []
    for i, v in enumerate(indices):
        if i % ((1 << min_code_size) - 2) == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b'\0')


def gif_frame(left, top, w, h, pixels, disposal, delay, transparent=None, local=None,
              interlace=False):
    gce = bytes([0x21, 0xF9, 4, (disposal << 2) | (1 if transparent is not None else 0)])
    gce += struct.pack('<H', delay) + bytes([transparent or 0, 0])
    flags = (0x80 | 2 if local else 0) | (0x40 if interlace else 0)
    desc = b',' + struct.pack('<HHHH', left, top, w, h) + bytes([flags])
    table = b''.join(bytes(c) for c in local) if local else b''
    rows = list(range(h))
    if interlace:
        rows = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
    data = [pixels[y][x] for y in rows for x in range(w)]
    return gce + desc + table + lzw_literals(data, 3)


GLOBAL = [(0, 0, 0), (255, 255, 255), (200, 30, 30), (30, 200, 30), (30, 30, 200),
          (200, 200, 30), (30, 200, 200), (200, 30, 200)]
LOCAL = [(10, 10, 10), (250, 120, 0), (0, 120, 250), (120, 250, 0),
         (90, 90, 90), (160, 160, 160), (60, 0, 60), (0, 60, 60)]
gif = bytearray(b'GIF89a' + struct.pack('<HH', W, H) + bytes([0x80 | 0x70 | 2, 0, 0]))
gif += b''.join(bytes(c) for c in GLOBAL)
gif += gif_frame(0, 0, W, H, [[INDEX[y][x] % 8 for x in range(W)] for y in range(H)], 1, 7)
gif += gif_frame(5, 4, 12, 10, [[0 if (x + y) % 3 == 0 else 1 + (x * y) % 3 for x in range(12)]
                                for y in range(10)], 2, 0, transparent=0, local=LOCAL,
                 interlace=True)
gif += gif_frame(20, 10, 6, 6, [[1 if x == y else 4 + x % 3 for x in range(6)] for y in range(6)],
                 3, 120, transparent=1)
gif += gif_frame(18, 8, 8, 8, [[2 + (x + y) % 5 for x in range(8)] for y in range(8)], 1, 3)
gif += b';'
open('odd-transparent-local.gif', 'wb').write(gif)
