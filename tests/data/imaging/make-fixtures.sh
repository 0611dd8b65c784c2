#!/bin/sh
# Makes the imaging engine's fixtures and their expected pixels. Each fixture NAME.EXT has
# NAME.ref.ppm (page N of a multi-page file: NAME.N.ref.ppm), the pixels an independent decoder
# gives: libjpeg-turbo's djpeg for JPEG, ImageMagick for everything else, transparency flattened
# over white. Files no tool writes (odd BMP headers, RLE deltas, EXIF orientation) come from
# make_odd_files.py, which also writes their expected pixels (what each was built to show). Run from anywhere; needs imagemagick, libjpeg-turbo-progs, libtiff-tools.
set -eu
cd "$(dirname "$0")"
rm -f ./*.jpg ./*.png ./*.gif ./*.tif ./*.bmp ./*.xbm ./*.ppm
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A 35 x 23 picture whose every pixel differs: red across, green down, blue in a pattern.
convert -size 35x23 xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' \
  -channel B -fx '((i*j)%17)/17' +channel -depth 8 "$tmp/src.ppm"
convert "$tmp/src.ppm" -colorspace Gray -depth 8 "$tmp/grey.pgm"

ref() { # ref FILE [PAGE]: expected pixels of FILE (page from 1) by ImageMagick
  if [ $# -eq 2 ]; then out="$1.$2.ref.ppm"; in="$1[$(($2 - 1))]"; else out="$1.ref.ppm"; in="$1"; fi
  convert "$in" -background white -alpha remove -alpha off -depth 8 "ppm:$out"
}

# JPEG: every kind libjpeg-turbo writes, expected pixels from djpeg.
cjpeg -quality 90 -outfile baseline-420.jpg "$tmp/src.ppm"
cjpeg -quality 90 -sample 1x1 -outfile baseline-444.jpg "$tmp/src.ppm"
cjpeg -quality 90 -sample 2x1 -outfile baseline-422.jpg "$tmp/src.ppm"
cjpeg -quality 90 -progressive -outfile progressive-420.jpg "$tmp/src.ppm"
cjpeg -quality 90 -progressive -sample 1x1 -outfile progressive-444.jpg "$tmp/src.ppm"
cjpeg -quality 90 -arithmetic -outfile arithmetic.jpg "$tmp/src.ppm"
cjpeg -quality 90 -progressive -arithmetic -outfile arithmetic-progressive.jpg "$tmp/src.ppm"
cjpeg -quality 90 -sample 2x2 -restart 1 -outfile restart.jpg "$tmp/src.ppm"
cjpeg -quality 90 -grayscale -outfile grey.jpg "$tmp/src.ppm"
cjpeg -quality 90 -sample 4x1 -outfile sampling-411.jpg "$tmp/src.ppm"
cjpeg -quality 95 -precision 12 -outfile extended-12bit.jpg "$tmp/src.ppm" 2>/dev/null || true
rm -f extended-12bit.jpg
for f in *.jpg; do djpeg -pnm -outfile "$f.ref.ppm" "$f"; done
# Adobe CMYK (inks stored inverted), expected pixels from ImageMagick.
convert "$tmp/src.ppm" -colorspace CMYK -quality 95 cmyk-adobe.jpg
ref cmyk-adobe.jpg

# PNG: every colour type and depth; interlaced; transparency.
convert "$tmp/src.ppm" png24:rgb8.png
convert "$tmp/src.ppm" -depth 16 png48:rgb16.png
convert "$tmp/src.ppm" -alpha set -channel A -fx '(i+j)/(w+h)' +channel png32:rgba8.png
convert "$tmp/src.ppm" -alpha set -channel A -fx '(i+j)/(w+h)' +channel -depth 16 png64:rgba16.png
convert "$tmp/src.ppm" -colors 200 png8:palette8.png
convert "$tmp/src.ppm" -colors 13 -define png:bit-depth=4 -define png:color-type=3 palette4.png
convert "$tmp/src.ppm" -colors 3 -define png:bit-depth=2 -define png:color-type=3 palette2.png
convert "$tmp/src.ppm" -monochrome -define png:bit-depth=1 -define png:color-type=3 palette1.png
for d in 1 2 4 8 16; do
  convert "$tmp/grey.pgm" -depth $d -define png:bit-depth=$d -define png:color-type=0 grey$d.png
done
convert "$tmp/grey.pgm" -alpha set -channel A -fx 'i/w' +channel -define png:color-type=4 grey-alpha.png
convert "$tmp/src.ppm" -colors 16 -transparent "$(convert "$tmp/src.ppm" -colors 16 -format '%[pixel:p{0,0}]' info:)" png8:palette-trns.png
convert "$tmp/src.ppm" -interlace PNG png24:interlaced.png
# A smooth picture for the JPEG round trips, which chroma subsampling keeps close.
convert -size 64x48 radial-gradient:yellow-navy png24:smooth.png
convert "$tmp/src.ppm" -depth 16 -interlace PNG png64:interlaced-rgba16.png
for f in *.png; do ref "$f"; done

# GIF: a still, an interlaced still, and an animation of offset frames with every disposal.
convert "$tmp/src.ppm" -colors 64 still.gif
convert "$tmp/src.ppm" -colors 32 -interlace GIF interlaced-still.gif
# The first image covers the screen: ImageMagick starts its canvas with the background colour
# where viewers (and the engine) show nothing drawn as transparent (white).
convert "$tmp/src.ppm" -colors 32 -set dispose none \
  \( -size 12x9 xc:red -set page 35x23+2+3 -set dispose none \) \
  \( -size 10x10 xc:blue -set page 35x23+8+6 -set dispose background \) \
  \( -size 9x7 xc:lime -set page 35x23+14+1 -set dispose previous \) \
  \( -size 6x6 xc:yellow -set page 35x23+20+12 -set dispose none \) \
  \( "$tmp/src.ppm" -crop 8x8+3+3 -colors 7 -set page 35x23+26+14 -set dispose none \) \
  -set delay '%[fx:t*10+5]' -loop 3 animation.gif
ref still.gif
ref interlaced-still.gif
convert animation.gif -coalesce -background white -alpha remove -alpha off -depth 8 +repage \
  +adjoin "$tmp/page-%d.ppm"
for p in 1 2 3 4 5 6; do convert "$tmp/page-$((p - 1)).ppm" "ppm:animation.gif.$p.ref.ppm"; done

# TIFF: every compression of the tools, strips and tiles, depths, palette, CMYK, pages.
convert "$tmp/src.ppm" -compress none "$tmp/rgb.tif"
for c in none lzw packbits zip jpeg:90; do
  tiffcp -c $c "$tmp/rgb.tif" "rgb-${c%%:*}.tif"
done
tiffcp -c lzw:2 "$tmp/rgb.tif" rgb-predictor.tif
tiffcp -c zip -t -w 16 -l 16 "$tmp/rgb.tif" rgb-tiles.tif
tiffcp -c jpeg -t -w 16 -l 16 "$tmp/rgb.tif" rgb-jpeg-tiles.tif
convert "$tmp/src.ppm" -depth 16 -compress zip rgb16.tif
convert "$tmp/src.ppm" -colors 200 -type Palette -compress lzw palette8.tif
convert "$tmp/src.ppm" -colors 12 -type Palette -depth 4 palette4.tif
for d in 2 4 8 16; do convert "$tmp/grey.pgm" -depth $d -compress lzw grey$d.tif; done
convert "$tmp/grey.pgm" -monochrome -compress group4 bilevel-g4.tif
convert "$tmp/grey.pgm" -monochrome -compress fax bilevel-g3.tif
convert "$tmp/grey.pgm" -monochrome -define quantum:polarity=min-is-white -compress none miniswhite.tif
convert "$tmp/src.ppm" -colorspace CMYK -compress lzw cmyk.tif
convert "$tmp/src.ppm" -alpha set -channel A -fx '(i+j)/(w+h)' +channel -compress zip rgba.tif
convert "$tmp/src.ppm" \( "$tmp/grey.pgm" -monochrome \) \( "$tmp/src.ppm" -colors 9 -type Palette \) \
  -compress lzw multipage.tif
for f in *.tif; do [ "$f" = multipage.tif ] || ref "$f"; done
for p in 1 2 3; do ref multipage.tif $p; done

# BMP: the headers ImageMagick writes, at 1, 4, 8, 24 and 32 bits, and RLE8.
convert "$tmp/src.ppm" -monochrome BMP3:win-1.bmp
convert "$tmp/src.ppm" -colors 14 BMP3:win-4.bmp
convert "$tmp/src.ppm" -colors 180 BMP3:win-8.bmp
convert "$tmp/src.ppm" BMP3:win-24.bmp
convert "$tmp/src.ppm" -alpha set BMP:v5-32.bmp
convert "$tmp/src.ppm" -colors 180 -compress RLE BMP3:win-rle8.bmp
convert "$tmp/src.ppm" BMP2:os2-24.bmp
convert "$tmp/src.ppm" -colors 100 BMP2:os2-8.bmp

# XBM.
convert "$tmp/grey.pgm" -monochrome xbm:dither.xbm
cp /usr/include/X11/bitmaps/woman woman.xbm

python3 make_odd_files.py "$tmp/src.ppm"
djpeg -pnm -outfile odd-exif-orientation6.jpg.ref.ppm odd-exif-orientation6.jpg
convert odd-transparent-local.gif -coalesce -background white -alpha remove -alpha off -depth 8 \
  +repage +adjoin "$tmp/odd-%d.ppm"
for p in 1 2 3 4; do convert "$tmp/odd-$((p - 1)).ppm" "ppm:odd-transparent-local.gif.$p.ref.ppm"; done
for f in *.bmp *.xbm; do case "$f" in odd-*) ;; *) ref "$f" ;; esac; done
ls | wc -l
