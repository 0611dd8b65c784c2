/*
 * Writes a 1-bit bitmap as C source text, top row first. The palette decides which index counts as
 * dark; each row is then packed into bytes, lowest bit leftmost, and printed straight to the
 * output's stream. A failed print ends the loops.
 */
#include "imaging/formats/xbm_writer.h"

#include "imaging/engine_bitmap.h"
#include "imaging/output_file.h"

int CTWXbmWriter::Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions&, CTWOutputFile& out) {
  // The darker entry is black, so that a two-coloured picture keeps its shapes.
  int luminance[2];
  for (int i = 0; i < 2; ++i) {
    const RGBQUAD& q = bitmap->Palette[i];
    luminance[i] = q.rgbRed * 77 + q.rgbGreen * 150 + q.rgbBlue * 29;
  }
  bool dark[2];
  // The weights above add up to 256, so luminance runs from 0 to 65280. Equally bright entries are
  // each compared with mid grey, 32768, and so come out both black or both white.
  for (int i = 0; i < 2; ++i)
    dark[i] =
        luminance[0] != luminance[1] ? luminance[i] < luminance[1 - i] : luminance[i] < 128 * 256;
  FILE* f = out.Stream();
  bool ok = fprintf(f,
                    "#define image_width %d\n#define image_height %d\n"
                    "static unsigned char image_bits[] = {\n",
                    int(bitmap->Width), int(bitmap->Height)) > 0;
  int perRow = (bitmap->Width + 7) / 8;
  long long n = 0, total = (long long)perRow * bitmap->Height;
  for (int y = 0; y < bitmap->Height && ok; ++y) {
    const BYTE* row = CTWEngineBitmap::ShownRow(bitmap, y);
    for (int b = 0; b < perRow && ok; ++b, ++n) {
      unsigned value = 0;
      for (int k = 0; k < 8 && b * 8 + k < bitmap->Width; ++k)
        if (dark[GetRawPixel(row, b * 8 + k, 1)]) value |= 1u << k;
      // Twelve values a line: n = 11 ends one, n = 12 starts the next, and the last value closes
      // the array.
      ok = fprintf(f, "%s0x%02x%s", n % 12 == 0 ? "  " : " ", value,
                   n + 1 == total ? "};\n"
                   : n % 12 == 11 ? ",\n"
                                  : ",") > 0;
    }
  }
  return ok ? L_SUCCESS : L_ERROR_FILE_WRITE;
}
