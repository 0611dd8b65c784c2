#!/usr/bin/env python3
"""GIF fixtures that ImageMagick does not write, and the reference table of every fixture.

  gif_fixtures.py write DIR      writes the lzw-*.gif files into DIR
  gif_fixtures.py reference DIR  writes DIR/reference.txt from giflib (through giflib_dump, a small
                                 program over DGifSlurp named by $GIFLIB_DUMP) and ImageMagick

The LZW encoder here is our own, written from GIF89a (section 22 and appendix F). Its fixtures are
checked against giflib when they are written down: where giflib reads a file, giflib's indices must
equal the pixels that were encoded, and giflib's answer is what the table keeps. Files giflib refuses
(zero bytes between blocks, a lower-case signature) keep the encoded pixels, marked "encoder".

reference.txt, one fixture a line:
  name width height interlaced transparent palette-crc pixel-crc rgb-crc source data-end
crc values are zlib CRC-32 in hex: the first image's colour table (its local one, else the global
one) as red, green, blue bytes; the first
image's indices top line first (after undoing the interlace); ImageMagick's RGB pixels ("-" where
ImageMagick has no colours to give). transparent is -1 for none. data-end is the offset just past
the first image's block terminator, found by walking the blocks here.
"""

import os
import random
import subprocess
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# Writing


def pack_codes(codes):
    """(code, size) pairs to bytes, least significant bit first."""
    out = bytearray()
    acc = 0
    held = 0
    for code, size in codes:
        acc |= code << held
        held += size
        while held >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            held -= 8
    if held:
        out.append(acc & 0xFF)
    return bytes(out)


def lzw_codes(pixels, min_code_size, lead_clear=True, clear_when_full=True):
    """The codes and their sizes for pixels, as a GIF encoder emits them."""
    clear = 1 << min_code_size
    end = clear + 1
    codes = []
    size = min_code_size + 1
    table = {}
    next_code = clear + 2

    def reset():
        nonlocal size, next_code, table
        size = min_code_size + 1
        next_code = clear + 2
        table = {}

    if lead_clear:
        codes.append((clear, size))
    prefix = None
    for pixel in pixels:
        if prefix is None:
            prefix = pixel
            continue
        key = (prefix, pixel)
        if key in table:
            prefix = table[key]
            continue
        codes.append((prefix, size))
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            # The decoder learns this entry one code later and widens its codes then.
            if next_code > (1 << size) and size < 12:
                size += 1
        elif clear_when_full:
            codes.append((clear, size))
            reset()
        prefix = pixel
    if prefix is not None:
        codes.append((prefix, size))
    codes.append((end, size))
    return codes


def sub_blocks(data, size=255):
    out = bytearray()
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out.append(len(chunk))
        out += chunk
    return bytes(out)


def interlace_order(height):
    rows = []
    for first, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        rows += list(range(first, height, step))
    return rows


def colour_table(palette):
    """The packed-field size bits and the table bytes, padded to a power of two."""
    bits = max(1, (len(palette) - 1).bit_length())
    entries = palette + [(0, 0, 0)] * ((1 << bits) - len(palette))
    return bits, bytes(c for rgb in entries for c in rgb)


def image_block(width, height, pixels, min_code_size, interlaced=False, lead_clear=True,
                clear_when_full=True, block_size=255, after_end=b"", extra_pixels=(),
                local_palette=None):
    """An image descriptor, its local colour table when given, and its data; pixels in display
    order, top line first."""
    rows = [pixels[y * width:(y + 1) * width] for y in range(height)]
    order = interlace_order(height) if interlaced else range(height)
    stream = [p for y in order for p in rows[y]] + list(extra_pixels)
    data = pack_codes(lzw_codes(stream, min_code_size, lead_clear, clear_when_full))
    flags, table = 0x40 if interlaced else 0, b""
    if local_palette is not None:
        bits, table = colour_table(local_palette)
        flags |= 0x80 | (bits - 1)
    descriptor = b"," + bytes([0, 0, 0, 0, width & 255, width >> 8, height & 255, height >> 8,
                               flags]) + table + bytes([min_code_size])
    return descriptor + sub_blocks(data, block_size) + sub_blocks(after_end) + b"\x00"


def extension(label, *blocks):
    out = bytearray(b"!" + bytes([label]))
    for block in blocks:
        out.append(len(block))
        out += block
    return bytes(out) + b"\x00"


def graphic_control(transparent=None, index=None):
    flags = 1 if transparent is not None else 0
    value = transparent if transparent is not None else (index or 0)
    return extension(0xF9, bytes([flags, 10, 0, value]))


def gif(width, height, palette, body, signature=b"GIF89a", trailer=b";"):
    """palette: list of (r, g, b), padded to a power of two; None for no global table."""
    if palette is None:
        screen = bytes([width & 255, width >> 8, height & 255, height >> 8, 0x00, 0, 0])
        return signature + screen + body + trailer
    bits, table = colour_table(palette)
    screen = bytes([width & 255, width >> 8, height & 255, height >> 8, 0x80 | (bits - 1), 0, 0])
    return signature + screen + table + body + trailer


def colours(count, seed):
    rng = random.Random(seed)
    return [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(count)]


def noise(count, limit, seed):
    rng = random.Random(seed)
    return [rng.randrange(limit) for _ in range(count)]


def bands(width, height, limit):
    return [(x // 3 + y) % limit for y in range(height) for x in range(width)]


def fixtures():
    """name -> (file bytes, display pixels of the first image, transparent index)."""
    out = {}

    def add(name, data, pixels, transparent=-1):
        out[name] = (data, pixels, transparent)

    p = bands(16, 8, 4)
    add("lzw-no-leading-clear", gif(16, 8, colours(4, 1), image_block(16, 8, p, 2,
                                                                   lead_clear=False)), p)
    p = noise(200 * 60, 16, 2)
    add("lzw-full-table-without-clear",
        gif(200, 60, colours(16, 2), image_block(200, 60, p, 4, clear_when_full=False)), p)
    p = noise(200 * 60, 16, 3)
    add("lzw-full-table-with-clear", gif(200, 60, colours(16, 3), image_block(200, 60, p, 4)), p)
    p = [1] * 40 + [2, 2, 2, 1, 1, 1, 1, 1, 1, 1] * 4
    add("lzw-next-free-code", gif(40, 2, colours(4, 4), image_block(40, 2, p, 2)), p)
    p = bands(9, 5, 2)
    loop_256 = extension(0xFF, b"NETSCAPE2.0", bytes([1, 0, 1]))
    comment = extension(0xFE, b"zero \x00 bytes", b"\x00\x00\x00")
    add("lzw-extensions-with-zero-bytes",
        gif(9, 5, colours(2, 5), loop_256 + comment + image_block(9, 5, p, 2)), p)
    p = bands(12, 6, 8)
    body = (extension(0xFE, b"a comment") + extension(0xFF, b"XMP DataXMP", b"<x/>" * 20) +
            extension(0x01, bytes(12), b"plain text") + graphic_control(transparent=5) +
            image_block(12, 6, p, 3))
    add("lzw-comment-application-transparent", gif(12, 6, colours(8, 6), body), p, 5)
    p = bands(7, 3, 4)
    body = graphic_control(index=2) + image_block(7, 3, p, 2)
    add("lzw-control-without-transparency", gif(7, 3, colours(4, 7), body), p)
    p = bands(10, 4, 4)
    second = image_block(10, 4, [3] * 40, 2)
    add("lzw-second-image", gif(10, 4, colours(4, 8),
                                image_block(10, 4, p, 2) + graphic_control(1) + second), p)
    p = bands(10, 4, 4)
    garbage = pack_codes([(4095, 12)] * 8)
    add("lzw-data-after-end-code",
        gif(10, 4, colours(4, 9), image_block(10, 4, p, 2, after_end=garbage)), p)
    p = noise(20 * 6, 200, 10)
    add("lzw-codes-past-small-table", gif(20, 6, colours(4, 10), image_block(20, 6, p, 8)), p)
    p = bands(20, 6, 4)
    add("lzw-large-table-small-codes", gif(20, 6, colours(256, 11), image_block(20, 6, p, 2)), p)
    p = noise(31 * 9, 8, 12)
    add("lzw-one-byte-sub-blocks",
        gif(31, 9, colours(8, 12), image_block(31, 9, p, 3, block_size=1)), p)
    p = noise(31 * 9, 8, 13)
    add("lzw-odd-sub-blocks", gif(31, 9, colours(8, 13), image_block(31, 9, p, 3, block_size=7)),
        p)
    p = bands(5, 3, 2)
    add("lzw-lower-case-signature",
        gif(5, 3, colours(2, 14), image_block(5, 3, p, 2), signature=b"gif89a"), p)
    add("lzw-gif87a", gif(5, 3, colours(2, 15), image_block(5, 3, p, 2), signature=b"GIF87a"), p)
    p = bands(8, 4, 4)
    add("lzw-no-colour-table", gif(8, 4, None, image_block(8, 4, p, 2)), p)
    p = bands(6, 4, 4)
    body = extension(0xFE, b"x") + b"\x00\x00" + image_block(6, 4, p, 2)
    add("lzw-zero-bytes-between-blocks", gif(6, 4, colours(4, 16), body), p)
    for height in (1, 2, 3, 5, 10, 17):
        p = [(y * 7 + x) % 16 for y in range(height) for x in range(3)]
        add("lzw-interlaced-height-%d" % height,
            gif(3, height, colours(16, 20 + height), image_block(3, height, p, 4,
                                                                 interlaced=True)), p)
    p = bands(6, 3, 4)
    add("lzw-pixels-past-last-row",
        gif(6, 3, colours(4, 17), image_block(6, 3, p, 2, extra_pixels=[3] * 25)), p)
    p = bands(6, 5, 4)
    add("lzw-pixels-past-last-pass",
        gif(6, 5, colours(4, 18), image_block(6, 5, p, 2, interlaced=True,
                                              extra_pixels=[1] * 40)), p)
    p = bands(9, 4, 2)
    add("lzw-code-size-1", gif(9, 4, colours(2, 19), image_block(9, 4, p, 1)), p)
    # Local colour tables: on the first image (beside a global table, in its place, smaller than
    # it, interlaced with a transparent colour) and on a later image, which is never read.
    p = noise(14 * 5, 16, 30)
    add("lzw-local-table", gif(14, 5, colours(4, 31),
                               image_block(14, 5, p, 4, local_palette=colours(16, 32))), p)
    p = noise(9 * 7, 8, 33)
    add("lzw-local-table-no-global",
        gif(9, 7, None, image_block(9, 7, p, 3, local_palette=colours(8, 34))), p)
    p = noise(11 * 3, 2, 35)
    add("lzw-local-table-smaller-than-global",
        gif(11, 3, colours(256, 36), image_block(11, 3, p, 2, local_palette=colours(2, 37))), p)
    p = noise(13 * 11, 32, 38)
    body = graphic_control(transparent=7) + image_block(13, 11, p, 5, interlaced=True,
                                                        local_palette=colours(32, 39))
    add("lzw-local-table-interlaced-transparent", gif(13, 11, colours(2, 40), body), p, 7)
    p = bands(10, 4, 4)
    second = image_block(10, 4, [1] * 40, 2, local_palette=colours(4, 42))
    add("lzw-local-table-on-second-image",
        gif(10, 4, colours(4, 41), image_block(10, 4, p, 2) + second), p)
    p = bands(10, 4, 8)
    second = image_block(10, 4, [2] * 40, 3, local_palette=colours(8, 45))
    add("lzw-local-tables-on-both-images",
        gif(10, 4, colours(2, 43), image_block(10, 4, p, 3, local_palette=colours(8, 44)) +
            graphic_control(1) + second), p)
    # Strings used again long after they were defined: a noisy start, 400 rows of one colour, the
    # noisy start again, with no clear code between them; the second start reaches back 400,000
    # pixels.
    start = noise(2000, 64, 50)
    p = start + [5] * (1000 * 400) + start
    add("lzw-strings-used-long-after",
        gif(1000, 404, colours(64, 51), image_block(1000, 404, p, 6, clear_when_full=False)), p)
    return out


def write(folder):
    for name, (data, _, _) in sorted(fixtures().items()):
        with open(os.path.join(folder, name + ".gif"), "wb") as f:
            f.write(data)


# ---------------------------------------------------------------------------------------------
# Reference from giflib (giftext, gifbuild) and ImageMagick (convert)


def run(*command):
    result = subprocess.run(command, capture_output=True)
    return result.returncode, result.stdout


def giflib_view(path):
    """(width, height, interlaced, transparent, palette bytes or None, display pixels) or None."""
    status, dump = run(os.environ.get("GIFLIB_DUMP", "./giflib_dump"), path)
    if status != 0:
        return None
    lines = dump.decode().split("\n")
    width, height, interlaced, transparent, count = (int(v) for v in lines[0].split())
    palette = bytes.fromhex(lines[1]) if count else None
    return width, height, bool(interlaced), transparent, palette, bytes.fromhex(lines[2])


def image_magick_rgb(path, pixels, palette):
    if palette is None or max(pixels) * 3 >= len(palette):
        return "-"
    status, rgb = run("convert", path + "[0]", "-depth", "8", "rgb:-")
    if status != 0:
        return "-"
    return "%08x" % zlib.crc32(rgb)


def reference(folder):
    encoded = fixtures()
    lines = []
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".gif"):
            continue
        name = file[:-4]
        path = os.path.join(folder, file)
        view = giflib_view(path)
        source = "giflib"
        if view is None:
            if name not in encoded:
                sys.exit("giflib cannot read %s" % file)
            data, pixels, transparent = encoded[name]
            width, height, interlaced, palette, _ = encoder_view(data)
            view = width, height, interlaced, transparent, palette, bytes(pixels)
            source = "encoder"
        width, height, interlaced, transparent, palette, pixels = view
        with open(path, "rb") as f:
            data_end = encoder_view(f.read())[4]
        if name in encoded and bytes(encoded[name][1]) != pixels:
            sys.exit("giflib decodes %s differently from what was encoded" % file)
        if name in encoded and encoded[name][2] != transparent:
            sys.exit("giflib reads another transparent index from %s" % file)
        lines.append("%s %d %d %d %d %s %08x %s %s %d" % (
            name, width, height, int(interlaced), transparent,
            "%08x" % zlib.crc32(palette) if palette is not None else "-", zlib.crc32(pixels),
            image_magick_rgb(path, pixels, palette), source, data_end))
    with open(os.path.join(folder, "reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def encoder_view(data):
    """width, height, interlaced, the first image's colour table and the offset just past its
    data."""
    pos = 13
    palette = None
    if data[10] & 0x80:
        size = 3 << ((data[10] & 7) + 1)
        palette = data[pos:pos + size]
        pos += size
    while data[pos] != 0x2C:
        if data[pos] == 0:
            pos += 1
            continue
        pos += 2
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    d = data[pos:pos + 10]
    end = pos + 11
    if d[9] & 0x80:
        size = 3 << ((d[9] & 7) + 1)
        palette = data[pos + 10:pos + 10 + size]
        end += size
    while data[end]:
        end += data[end] + 1
    return d[5] | d[6] << 8, d[7] | d[8] << 8, bool(d[9] & 0x40), palette, end + 1


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "reference"):
        sys.exit(__doc__)
    (write if sys.argv[1] == "write" else reference)(sys.argv[2])
