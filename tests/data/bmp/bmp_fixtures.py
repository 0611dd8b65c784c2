#!/usr/bin/env python3
"""BMP fixtures that ImageMagick does not write, made here, and the checks of their pixels.

  bmp_fixtures.py rle DIR           writes DIR/gen-rle*.bmp: RLE8 and RLE4 streams of our own
                                    (deltas, odd runs, absolute runs, early ends, top down)
  bmp_fixtures.py masked DIR WORK   writes DIR's 16- and 32-bit variants of ImageMagick's files
                                    in WORK (other headers, masks behind a 40-byte header,
                                    uncompressed 16 and 32 bits, masks in another order)
  bmp_fixtures.py check DIR FILE... prints "NAME WIDTH HEIGHT CRC" for each FILE from its own
                                    decoding here, after requiring ImageMagick to agree

The run-length encoder writes commands as the BMP documentation describes them: a count and a
value (a run; RLE4 alternates the value's two pixels, the high one first), or 0 and an escape:
0 end of line, 1 end of bitmap, 2 delta (right, down), 3 to 255 that many pixels as they are,
padded to a 16-bit boundary. Pixels a delta or the end passes over are index 0.

The 16- and 32-bit pixels are decoded here through their masks, each field's bits repeated to fill
8 bits (the top 8 kept of a wider field). ImageMagick gives the same for 5-, 6- and 8-bit fields;
for 4-bit fields it shifts without repeating (white comes out 240), so there netpbm's bmptopnm,
which gives 4-bit 15 as 255 too, is the second decoder asked; for the 10-bit file, the 8-bit file
its values came from.
"""

import os
import struct
import subprocess
import sys
import zlib


def file_header(size, offset):
    return struct.pack("<2sIHHI", b"BM", size, 0, 0, offset)


def info_header(width, height, bits, compression, image_size=0, used=0, size=40, masks=None):
    header = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, image_size,
                         2835, 2835, used, 0)
    if size > 40:
        count = min(4, (size - 40) // 4)  # red, green, blue and, from 56 bytes on, alpha
        header += struct.pack("<%dI" % count, *(list(masks or (0, 0, 0)) + [0])[:count])
        header += bytes(size - len(header))
    return header


def assemble(header, table, pixels, after_header=b""):
    offset = 14 + len(header) + len(after_header) + len(table)
    return file_header(offset + len(pixels), offset) + header + after_header + table + pixels


def grey_table(entries):
    return b"".join(bytes([i * 255 // max(1, entries - 1), (i * 97) % 256, (i * 53) % 256, 0])
                    for i in range(entries))


# ---------------------------------------------------------------------------------------------
# Run-length streams


def rle_stream(bits, commands):
    """Commands to bytes: ("run", n, value), ("abs", pixels), ("eol",), ("eob",), ("delta", dx,
    dy), ("raw", bytes)."""
    out = bytearray()
    for c in commands:
        if c[0] == "run":
            out += bytes([c[1], c[2]])
        elif c[0] == "eol":
            out += b"\0\0"
        elif c[0] == "eob":
            out += b"\0\1"
        elif c[0] == "delta":
            out += bytes([0, 2, c[1], c[2]])
        elif c[0] == "abs":
            pixels = c[1]
            out += bytes([0, len(pixels)])
            if bits == 8:
                data = bytes(pixels)
            else:
                padded = list(pixels) + [0] * (len(pixels) % 2)
                data = bytes(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
            out += data + bytes(len(data) % 2)
        else:
            out += c[1]
    return bytes(out)


def rle_pixels(width, height, bits, commands):
    """The index image the commands draw, rows in file order, pixels past the width dropped."""
    rows = [[0] * width for _ in range(height)]
    x = y = 0

    def put(value):
        nonlocal x
        if x < width:
            rows[y][x] = value
        x += 1

    for c in commands:
        if c[0] == "run":
            for i in range(c[1]):
                put(c[2] if bits == 8 else (c[2] >> 4 if i % 2 == 0 else c[2] & 15))
        elif c[0] == "abs":
            for value in c[1]:
                put(value)
        elif c[0] == "eol":
            x, y = 0, y + 1
        elif c[0] == "delta":
            x, y = x + c[1], y + c[2]
        elif c[0] == "eob":
            break
        if y >= height:
            break
    return rows


def rle_cases():
    """name -> (width, height, bits, entries, commands, top_down)."""
    cases = {}
    # RLE4: odd runs starting on odd columns, absolute runs of 3, 5 and 7 pixels (two, three and
    # four bytes, the odd one padded), a run into the row's padding.
    cases["gen-rle4-odd-runs"] = (13, 4, 4, 16, [
        ("run", 3, 0x12), ("abs", [3, 4, 5]), ("run", 5, 0x67), ("run", 2, 0x89), ("eol",),
        ("run", 1, 0xA0), ("run", 7, 0xBC), ("abs", [1, 2, 3, 4, 5]), ("eol",),
        ("abs", [15, 14, 13, 12, 11, 10, 9]), ("run", 9, 0x35), ("eol",),
        ("run", 16, 0x7E), ("eol",), ("eob",)], False)
    cases["gen-rle4-deltas"] = (11, 7, 4, 16, [
        ("run", 2, 0x11), ("delta", 3, 0), ("run", 2, 0x22), ("eol",),
        ("run", 1, 0x33), ("delta", 4, 1), ("run", 3, 0x45), ("eol",),
        ("delta", 11, 0), ("eol",),
        ("run", 4, 0x67), ("delta", 0, 2), ("abs", [8, 9, 10, 11, 12, 13]), ("eol",), ("eob",)],
        False)
    cases["gen-rle4-early-end"] = (9, 6, 4, 16, [
        ("run", 9, 0x5A), ("eol",), ("run", 4, 0xC3), ("abs", [1, 2, 3]), ("eob",),
        ("run", 9, 0xFF), ("eol",)], False)
    cases["gen-rle4-no-final-end-of-line"] = (6, 3, 4, 16, [
        ("run", 6, 0x12), ("eol",), ("run", 3, 0x34), ("eol",), ("run", 6, 0x56), ("eob",)], False)
    cases["gen-rle4-short-rows"] = (10, 4, 4, 16, [
        ("run", 3, 0x9A), ("eol",), ("eol",), ("abs", [7, 7, 6]), ("eol",), ("run", 1, 0xD0),
        ("eol",), ("eob",)], False)
    cases["gen-rle4-top-down"] = (7, 5, 4, 16, [
        ("run", 7, 0x12), ("eol",), ("run", 7, 0x34), ("eol",), ("delta", 2, 2), ("run", 5, 0x56),
        ("eol",), ("eob",)], True)
    # Five colours: the indices past them are shown as the first.
    cases["gen-rle4-past-the-table"] = (8, 2, 4, 5, [
        ("run", 8, 0x4F), ("eol",), ("abs", [0, 3, 6, 9, 12, 15, 2, 4]), ("eol",), ("eob",)], False)
    cases["gen-rle8-absolute"] = (300, 3, 8, 256, [
        ("abs", [v % 256 for v in range(3, 258)]), ("abs", [v % 256 for v in range(40, 85)]), ("eol",),
        ("abs", [1, 2, 3]), ("run", 255, 77), ("abs", [9] * 42), ("eol",),
        ("run", 150, 200), ("run", 150, 201), ("eol",), ("eob",)], False)
    cases["gen-rle8-deltas-and-early-end"] = (20, 7, 8, 256, [
        ("run", 5, 10), ("delta", 5, 0), ("run", 5, 20), ("eol",),
        ("delta", 7, 3), ("abs", [30, 31, 32, 33, 34]), ("eol",),
        ("run", 20, 40), ("eob",)], False)
    cases["gen-rle8-past-the-table"] = (6, 2, 8, 20, [
        ("abs", [0, 19, 20, 21, 200, 255]), ("eol",), ("run", 6, 25), ("eol",), ("eob",)], False)
    return cases


def rle_file(width, height, bits, entries, commands, top_down):
    stream = rle_stream(bits, commands)
    header = info_header(width, -height if top_down else height, bits, 1 if bits == 8 else 2,
                         len(stream), entries)
    return assemble(header, grey_table(entries), stream)


def write_rle(folder):
    for name, case in sorted(rle_cases().items()):
        with open(os.path.join(folder, name + ".bmp"), "wb") as f:
            f.write(rle_file(*case))


# ---------------------------------------------------------------------------------------------
# 16- and 32-bit variants


def parts(data):
    size = struct.unpack_from("<I", data, 14)[0]
    offset = struct.unpack_from("<I", data, 10)[0]
    return data[14:14 + size], data[offset:]


def fields(header):
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", header, 4)
    masks = struct.unpack_from("<III", header, 40) if len(header) >= 52 else None
    return width, height, bits, compression, masks


def write_masked(folder, work):
    def load(name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read()

    def save(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    for source in ("rgb565", "rgb555"):
        header, pixels = parts(load(source + "-w13.bmp"))
        width, height, bits, compression, masks = fields(header)
        assert (bits, compression, len(header)) == (16, 3, 124), (source, bits, compression)
        # The masks behind a 40-byte header, and in the 52- and 56-byte headers.
        plain = info_header(width, height, 16, 3, len(pixels))
        save(f"masks40-{source}-w13.bmp", assemble(plain, b"", pixels, struct.pack("<III", *masks)))
        for size in (52, 56, 108):
            save(f"v{size}-{source}-w13.bmp",
                 assemble(info_header(width, height, 16, 3, len(pixels), size=size, masks=masks),
                          b"", pixels))
    # Uncompressed 16 bits are 5-5-5 whatever the masks say.
    header, pixels = parts(load("rgb555-w13.bmp"))
    width, height = fields(header)[:2]
    save("rgb16-w13.bmp", assemble(info_header(width, height, 16, 0, len(pixels)), b"", pixels))
    save("rgb16-v5-other-masks-w13.bmp",
         assemble(info_header(width, height, 16, 0, len(pixels), size=124,
                              masks=(0xF800, 0x07E0, 0x001F)), b"", pixels))
    # Uncompressed 32 bits: blue, green, red and a byte that is not used.
    header, pixels = parts(load("argb8888-w13.bmp"))
    width, height, bits, compression, masks = fields(header)
    assert (bits, compression, masks) == (32, 3, (0xFF0000, 0xFF00, 0xFF)), (bits, compression)
    save("rgb32-w13.bmp", assemble(info_header(width, height, 32, 0, len(pixels)), b"", pixels))
    # Red in the low byte and blue in the third, behind a 40-byte header.
    swapped = bytearray(pixels)
    for i in range(0, len(swapped), 4):
        swapped[i], swapped[i + 2] = swapped[i + 2], swapped[i]
    save("masks40-bgr-order-w13.bmp",
         assemble(info_header(width, height, 32, 3, len(pixels)), b"", bytes(swapped),
                  struct.pack("<III", 0xFF, 0xFF00, 0xFF0000)))
    # Ten bits a channel: their top 8 are the picture's.
    ten = bytearray()
    for i in range(0, len(pixels), 4):
        b, g, r = pixels[i], pixels[i + 1], pixels[i + 2]
        value = (r << 2 | r >> 6) << 20 | (g << 2 | g >> 6) << 10 | (b << 2 | b >> 6)
        ten += struct.pack("<I", value)
    save("masks-10-bits-w13.bmp",
         assemble(info_header(width, height, 32, 3, len(ten), size=56,
                              masks=(0x3FF00000, 0x000FFC00, 0x000003FF)), b"", bytes(ten)))


# ---------------------------------------------------------------------------------------------
# Checks


def repeated(value, width):
    if width == 0:
        return 0
    if width > 8:
        return value >> (width - 8)
    bits, filled = 0, 0
    while filled < 8:
        bits, filled = bits << width | value, filled + width
    return bits >> (filled - 8) & 255


def decode(data):
    """(width, height, RGB bytes top row first) of the files made here and ImageMagick's 16- and
    32-bit ones; None for the others."""
    header, _ = parts(data)
    width, height, bits, compression, masks = fields(header)
    offset = struct.unpack_from("<I", data, 10)[0]
    top_down = height < 0
    height = abs(height)
    if compression in (1, 2):
        entries = struct.unpack_from("<I", header, 32)[0]
        table = data[14 + len(header):14 + len(header) + 4 * entries]
        # Rebuild the commands from the stream to draw them the way rle_pixels does.
        stream = data[offset:]
        commands, i = [], 0
        while i + 1 < len(stream):
            count, escape = stream[i], stream[i + 1]
            if count:
                commands.append(("run", count, escape))
                i += 2
            elif escape == 0:
                commands.append(("eol",))
                i += 2
            elif escape == 1:
                commands.append(("eob",))
                break
            elif escape == 2:
                commands.append(("delta", stream[i + 2], stream[i + 3]))
                i += 4
            else:
                nbytes = escape if bits == 8 else (escape + 1) // 2
                raw = stream[i + 2:i + 2 + nbytes]
                if bits == 8:
                    pixels = list(raw)
                else:
                    pixels = [v for b in raw for v in (b >> 4, b & 15)][:escape]
                commands.append(("abs", pixels))
                i += 2 + nbytes + nbytes % 2
        rows = rle_pixels(width, height, bits, commands)
        if not top_down:
            rows.reverse()
        out = bytearray()
        for row in rows:
            for index in row:
                entry = table[4 * index:4 * index + 3] if index < entries else table[0:3]
                out += bytes([entry[2], entry[1], entry[0]])
        return width, height, bytes(out)
    if bits not in (16, 32):
        return None
    if compression == 0:
        masks = (0x7C00, 0x3E0, 0x1F) if bits == 16 else (0xFF0000, 0xFF00, 0xFF)
    elif len(header) == 40:
        masks = struct.unpack_from("<III", data, 14 + 40)
    row_bytes = (bits * width + 31) // 32 * 4
    out = bytearray()
    order = range(height) if top_down else reversed(range(height))
    for y in order:
        row = data[offset + y * row_bytes:offset + (y + 1) * row_bytes]
        for x in range(width):
            pixel = int.from_bytes(row[x * bits // 8:(x + 1) * bits // 8], "little")
            for mask in masks:
                shift = (mask & -mask).bit_length() - 1 if mask else 0
                out.append(repeated((pixel & mask) >> shift, bin(mask).count("1")))
    return width, height, bytes(out)


def magick_rgb(path):
    # ImageMagick complains of an early end of the bitmap but still gives its pixels.
    result = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True)
    return result.stdout


def netpbm_rgb(path):
    result = subprocess.run(["bmptopnm", path], capture_output=True)
    data = result.stdout
    # P6 WIDTH HEIGHT MAXVAL, one blank each.
    fields_seen, i = 0, 0
    while fields_seen < 4:
        while data[i:i + 1].isspace():
            i += 1
        while not data[i:i + 1].isspace():
            i += 1
        fields_seen += 1
    return data[i + 1:]


# Files whose pixels are another file's, as ImageMagick reads that one. The 10-bit channels repeat
# 8-bit values, so their top 8 bits are those values (ImageMagick rounds 10-bit fields to about one
# less). ImageMagick misreads its own RLE8 rows of 1 and 2 pixels, whose padding runs are longer
# than the row: the same picture uncompressed is the reference.
SAME_PIXELS_AS = {
    "masks-10-bits-w13.bmp": "argb8888-w13.bmp",
    "rle8-w1.bmp": "im5-8-bands-w1.bmp",
    "rle8-w2.bmp": "im5-8-bands-w2.bmp",
}


def check(folder, names):
    for name in names:
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        width, height, rgb = decode(data)
        magick = magick_rgb(path)
        header = parts(data)[0]
        four_bit = fields(header)[2] == 16 and any(
            bin(m).count("1") == 4 for m in (fields(header)[4] or ()))
        if name in SAME_PIXELS_AS:
            other = os.path.join(folder, SAME_PIXELS_AS[name])
            if magick_rgb(other) != rgb:
                sys.exit(f"{name}: other pixels than {SAME_PIXELS_AS[name]}")
        elif four_bit:
            if netpbm_rgb(path) != rgb:
                sys.exit(f"{name}: netpbm gives other pixels than the masks do")
        elif magick != rgb:
            sys.exit(f"{name}: ImageMagick gives other pixels than the file's own decoding")
        print(f"{name} {width} {height} {zlib.crc32(rgb):08x}")


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "rle":
        write_rle(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "masked":
        write_masked(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 3 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
