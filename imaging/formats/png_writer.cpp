/*
 * Writes a bitmap to the output stream as a PNG without interlacing. Write creates the libpng
 * structs, sets the jump target inside them, has Describe fill in the header, palette and
 * resolution, and then sends the rows top first. A libpng error after setjmp ends in one branch
 * that frees both structs and reports a write error.
 */
#include "imaging/formats/png_writer.h"

#include <png.h>

#include <csetjmp>

#include "imaging/engine_bitmap.h"
#include "imaging/output_file.h"

namespace {

void ErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningFn(png_structp, png_const_charp) {}

bool IsGreyRamp(const LBITMAPHANDLE* bitmap) {
  int count = 1 << bitmap->BitsPerPixel;
  // A palette declared shorter than the depth allows is never treated as a ramp, so it is written
  // out in full as a palette.
  if (bitmap->nColors != count) return false;
  LBITMAPHANDLE ramp;
  CTWEngineBitmap::SetGreyPalette(&ramp, count);
  for (int i = 0; i < count; ++i)
    if (BgrxFromQuad(ramp.Palette[i]) != BgrxFromQuad(bitmap->Palette[i])) return false;
  return true;
}

void Describe(png_structp png, png_infop info, const LBITMAPHANDLE* bitmap) {
  int bits = bitmap->BitsPerPixel;
  bool palette = bits <= 8;
  // A PNG grey sample is its own shade, so PLTE can be dropped only if every palette entry equals
  // the ramp's. The pixel bytes are the same either way.
  bool grey = palette && IsGreyRamp(bitmap);
  int type = !palette ? PNG_COLOR_TYPE_RGB : grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
  png_set_IHDR(png, info, png_uint_32(bitmap->Width), png_uint_32(bitmap->Height),
               palette ? bits : 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_color entries[256];
    // A count outside 1 to 1 << bits falls back to the full table: 0 colours at 4 bits writes 16
    // entries.
    int count = bitmap->nColors > 0 && bitmap->nColors <= (1 << bits) ? bitmap->nColors : 1 << bits;
    for (int i = 0; i < count; ++i)
      entries[i] = png_color{bitmap->Palette[i].rgbRed, bitmap->Palette[i].rgbGreen,
                             bitmap->Palette[i].rgbBlue};
    png_set_PLTE(png, info, entries, count);
  }
  // Dots per inch to pixels per metre: 300 gives 3000000 / 254 = 11811. The long long factor keeps
  // the product from overflowing.
  if (bitmap->XResolution > 0 && bitmap->YResolution > 0)
    png_set_pHYs(png, info, png_uint_32(bitmap->XResolution * 10000ll / 254),
                 png_uint_32(bitmap->YResolution * 10000ll / 254), PNG_RESOLUTION_METER);
}

}  // namespace

int CTWPngWriter::Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions&, CTWOutputFile& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarningFn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // If png is null, info is null as well, so this one test covers both creation failures.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return L_ERROR_NO_MEMORY;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return L_ERROR_FILE_WRITE;
  }
  png_init_io(png, out.Stream());
  Describe(png, info, bitmap);
  png_write_info(png, info);
  // Bitmap pixels are blue first and PNG wants red first. Rows of 1, 4 and 8 bits go out as they
  // are stored.
  if (bitmap->BitsPerPixel == 24) png_set_bgr(png);
  for (int y = 0; y < bitmap->Height; ++y) png_write_row(png, CTWEngineBitmap::ShownRow(bitmap, y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return L_SUCCESS;
}
