#!/usr/bin/env bash
# Makes the bundled sample images with public tools (ImageMagick, libjpeg-turbo's cjpeg).
# The committed files came from this script; run it again only to change the samples.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A photograph-like scene: a seeded plasma, softened, with a gradient sky.
convert -seed 7 -size 320x240 plasma:fractal -blur 0x2 \
  \( -size 320x90 gradient:'#5080c0-#c0d8f0' \) -gravity north -composite -depth 8 "$tmp/scene.ppm"
cjpeg -quality 85 -sample 2x2 -outfile photo-420.jpg "$tmp/scene.ppm"
convert "$tmp/scene.ppm" -colorspace gray "$tmp/scene.pgm"
cjpeg -quality 80 -grayscale -outfile grey.jpg "$tmp/scene.pgm"

# A drawing with a transparent background, interlaced, and a plain one.
convert -size 160x120 xc:white +antialias -fill '#d03030' -draw 'circle 80,60 80,15' \
  -fill '#3060d0' -draw 'rectangle 10,80 150,110' -fill black -draw 'line 0,0 159,119' \
  -transparent white -interlace GIF transparent-interlaced.gif
convert "$tmp/scene.ppm" -resize 200x150 -colors 64 -interlace none plain.gif

# Windows bitmaps: 24-bit, 8-bit palette, and the OS/2 header.
convert "$tmp/scene.ppm" -resize 150x113 bmp3:rgb24.bmp
convert "$tmp/scene.ppm" -resize 150x113 -colors 200 -type Palette -compress none bmp3:palette8.bmp
convert "$tmp/scene.ppm" -resize 97x61 -colors 16 -type Palette -compress none bmp2:os2.bmp

# TIFF: big-endian RGB and a palette image, both uncompressed.
convert "$tmp/scene.ppm" -resize 180x135 -depth 8 -define tiff:endian=msb -compress none -type TrueColor rgb-msb.tif
convert "$tmp/scene.ppm" -resize 180x135 -depth 8 -colors 32 -type Palette -compress none palette.tif

# An X bitmap.
convert -size 64x48 xc:white -fill black -draw 'circle 32,24 32,4' -fill white \
  -draw 'circle 32,24 32,14' -monochrome xbm:ring.xbm
