#!/usr/bin/env python3
"""Writes a valid progressive JPEG of 2660 scans (an 8x8 picture of three components, every
coefficient's bits coded one scan at a time), for the decoder's limit on scans."""
import struct
import sys


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def scan(components, ss, se, ah, al, data):
    body = bytes([len(components)])
    for c in components:
        body += bytes([c, 0x00])
    return segment(0xDA, body + bytes([ss, se, ah << 4 | al])) + data


out = bytearray(b"\xFF\xD8")
out += segment(0xDB, bytes([0]) + bytes([1] * 64))
out += segment(0xC2, bytes([8, 0, 8, 0, 8, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0]))
# One code, "0", in each table: DC difference category 0 and AC end of band.
one_code = bytes([1] + [0] * 15 + [0])
out += segment(0xC4, bytes([0x00]) + one_code + bytes([0x10]) + one_code)
# DC of the three blocks, first scan then thirteen refinements: three 0 bits, padded with 1s.
# Point transforms: the first scan keeps bit 13 and up, each refinement adds the bit below.
STEPS = [(0, 13)] + [(ah, ah - 1) for ah in range(13, 0, -1)]
for ah, al in STEPS:
    out += scan([1, 2, 3], 0, 0, ah, al, b"\x1F")
for component in (1, 2, 3):
    for k in range(1, 64):
        for ah, al in STEPS:
            out += scan([component], k, k, ah, al, b"\x7F")
out += b"\xFF\xD9"
sys.stdout.buffer.write(out)
