#!/bin/sh
# The pictures lumora_view_window_test.sh shows, made into OUTDIR with ImageMagick:
#   grid.png     160x120, twelve 40x40 cells of different colours
#   grid-6.jpg   the grid as a JPEG whose EXIF orientation (6) asks for a quarter turn clockwise
#   pages.tif    two 80x60 pages, yellow then cyan
#   anim.gif     64x48 red, green, blue pages of 30, 60, 90 hundredths, looping forever
#   once.gif     the same colours at 10 hundredths each, with no loop extension: played once
#   big.jpg      6000x4000 of strong noise, 20 MB, which takes about a second to decode
# Usage: make_view_files.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
printf 'P3 4 3 255\n255 0 0 0 255 0 0 0 255 255 255 0\n0 255 255 255 0 255 128 128 128 255 255 255\n0 0 0 255 128 0 0 128 255 128 0 64\n' >"$out/grid.ppm"
convert "$out/grid.ppm" -scale 4000% "$out/grid.png"
convert "$out/grid.png" -quality 95 "$out/grid.jpg"
# SOI, then an APP1 "Exif" segment holding one big-endian IFD entry: Orientation (0x0112) = 6.
{
  printf '\377\330\377\341\000\042Exif\000\000MM\000\052\000\000\000\010\000\001'
  printf '\001\022\000\003\000\000\000\001\000\006\000\000\000\000\000\000'
  tail -c +3 "$out/grid.jpg"
} >"$out/grid-6.jpg"
convert -size 80x60 xc:yellow xc:cyan -depth 8 "$out/pages.tif"
convert -size 64x48 -delay 30 xc:red -delay 60 xc:lime -delay 90 xc:blue -loop 0 "$out/anim.gif"
# ImageMagick always writes the NETSCAPE2.0 loop extension; without it a GIF plays once.
convert -size 64x48 -delay 10 xc:red xc:lime xc:blue "$out/looped.gif"
perl -0777 -pe 's/\x21\xff\x0bNETSCAPE2\.0\x03\x01..\x00//s' "$out/looped.gif" >"$out/once.gif"
convert -size 6000x4000 gradient:red-blue -attenuate 1.0 +noise Gaussian -quality 92 "$out/big.jpg"
