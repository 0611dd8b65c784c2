#!/usr/bin/env bash
# Regenerates the GIF fixtures and their reference table:
#   tests/data/gif/make-fixtures.sh
# Needs ImageMagick (convert), giflib (libgif-dev, for giflib_dump.c), a C compiler and python3;
# scripts/setup installs them. The im-*.gif files are ImageMagick's; the lzw-*.gif files come from
# gif_fixtures.py, our own encoder, for streams ImageMagick does not write. reference.txt holds
# what giflib and ImageMagick decode from every file (see gif_fixtures.py for its columns).
# Rerunning gives the same files; commit them together with reference.txt.
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.gif reference.txt

# Colour images of 2 to 256 colours, widths 1 to 300, plain and interlaced. Plasma with a seed is
# reproducible; +dither keeps the colour count as asked.
magick() {
  local name=$1 size=$2 count=$3
  shift 3
  convert -seed 7 -size "$size" plasma:fractal +dither -colors "$count" "$@" "$name.gif"
}
magick im-w1-h9-c2 1x9 2
magick im-w2-h3-c3 2x3 3
magick im-w300-h6-c256 300x6 256
magick im-w300-h5-c256-interlaced 300x5 256 -interlace GIF
magick im-w37-h23-c16-interlaced 37x23 16 -interlace GIF
magick im-w64-h10-c8-interlaced 64x10 8 -interlace GIF
magick im-w129-h5-c64 129x5 64
magick im-w20-h1-c2-interlaced 20x1 2 -interlace GIF
magick im-w255-h3-c32 255x3 32
magick im-w16-h8-c128 16x8 128
magick im-w45-h12-c5 45x12 5
# A transparent colour: ImageMagick writes it into a graphic control extension.
convert -seed 3 -size 45x12 plasma:fractal +dither -colors 6 -fill black -draw 'rectangle 5,2 20,8' \
  -transparent black im-w45-h12-c6-transparent.gif
convert -seed 4 -size 33x17 plasma:fractal +dither -colors 12 -fill white -draw 'circle 16,8 16,3' \
  -transparent white -interlace GIF im-w33-h17-c12-transparent-interlaced.gif
# Grey, with a comment block and a 256-colour table.
convert -size 70x4 gradient:black-white -colors 256 -set comment 'made for the decoder tests' \
  im-w70-h4-grey-comment.gif

python3 gif_fixtures.py write .
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
cc -O2 -o "$tools/giflib_dump" giflib_dump.c -lgif
GIFLIB_DUMP="$tools/giflib_dump" python3 gif_fixtures.py reference .
echo "wrote $(ls ./*.gif | wc -l) fixtures and reference.txt"
