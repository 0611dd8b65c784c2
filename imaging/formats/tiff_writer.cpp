/*
 * Writes a bitmap as one LZW-compressed TIFF page, through libtiff, to the output's temporary
 * path. Write opens the file, lets SetTags describe the page, then has PackRow convert each row,
 * from the top down, before the directory is written. The tags must come before the first row,
 * because libtiff lays out its strips from them. Errors that libtiff reports land in a local flag,
 * which is read at the very end.
 */
#include "imaging/formats/tiff_writer.h"

#include <tiffio.h>

#include <cstring>
#include <new>

#include "imaging/engine_bitmap.h"
#include "imaging/formats/tiff_session.h"
#include "imaging/output_file.h"

namespace {

// True when each palette entry is the evenly spaced grey of its index, rounded to nearest. At 4
// bits count is 16, so entry 1 must be (255 + 7) / 15 = 17; at 1 bit the entries must be 0 and
// 255. A palette with fewer colours than the depth holds fails at once.
bool IsGreyRamp(const LBITMAPHANDLE* bitmap) {
  int count = 1 << bitmap->BitsPerPixel;
  if (bitmap->nColors != count) return false;
  for (int i = 0; i < count; ++i) {
    BYTE v = BYTE((i * 255 + (count - 1) / 2) / (count - 1));
    const RGBQUAD& q = bitmap->Palette[i];
    if (q.rgbRed != v || q.rgbGreen != v || q.rgbBlue != v) return false;
  }
  return true;
}

void SetTags(TIFF* tif, const LBITMAPHANDLE* bitmap, uint16_t* map) {
  int bits = bitmap->BitsPerPixel;
  bool palette = bits <= 8;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(bitmap->Width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(bitmap->Height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(palette ? bits : bits == 16 ? 16 : 8));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(palette ? 1 : 3));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The default strip size is worked out from the width, depth and samples set above, so this call
  // has to follow them.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (!palette) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  } else if (IsGreyRamp(bitmap)) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  } else {
    int count = 1 << bits;
    for (int i = 0; i < count; ++i) {
      // Multiplying by 257 repeats the byte, stretching 0..255 over the 0..65535 of a TIFF colour
      // map: 255 becomes 65535. Red, green and blue start at 0, 256 and 512 whatever the depth.
      map[i] = uint16_t(bitmap->Palette[i].rgbRed * 257);
      map[256 + i] = uint16_t(bitmap->Palette[i].rgbGreen * 257);
      map[512 + i] = uint16_t(bitmap->Palette[i].rgbBlue * 257);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_COLORMAP, map, map + 256, map + 512);
  }
  if (bitmap->XResolution > 0 && bitmap->YResolution > 0) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(bitmap->XResolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(bitmap->YResolution));
  }
}

// One shown row as TIFF samples: palette indices as stored, colour as R, G, B.
void PackRow(const LBITMAPHANDLE* bitmap, int shownRow, BYTE* line) {
  const BYTE* row = CTWEngineBitmap::ShownRow(bitmap, shownRow);
  int bits = bitmap->BitsPerPixel;
  if (bits <= 8) {
    std::memcpy(line, row, (size_t(bitmap->Width) * size_t(bits) + 7) / 8);
    return;
  }
  for (int x = 0; x < bitmap->Width; ++x) {
    DWORD c = CTWEngineBitmap::RawToBgrx(bitmap, GetRawPixel(row, x, bits));
    BYTE r = BYTE(c >> 16), g = BYTE(c >> 8), b = BYTE(c);
    if (bits == 16) {
      uint16_t v[3] = {uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)};
      std::memcpy(line + 6 * size_t(x), v, 6);
    } else {
      line[3 * x] = r, line[3 * x + 1] = g, line[3 * x + 2] = b;
    }
  }
}

}  // namespace

int CTWTiffWriter::Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options,
                         CTWOutputFile& out) {
  // libtiff opens the temporary path by name, so the stream is closed first to keep two writers
  // off one file.
  if (out.CloseStream() != L_SUCCESS) return L_ERROR_FILE_WRITE;
  bool failed = false;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return L_ERROR_NO_MEMORY;
  TIFFOpenOptionsSetErrorHandlerExtR(
      opts,
      [](TIFF*, void* user, const char*, const char*, va_list) {
        *static_cast<bool*>(user) = true;
        return 1;
      },
      &failed);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, CTWTiffSession::OnWarning, nullptr);
  TIFF* tif = TIFFOpenExt(out.TempPath().c_str(), options.bAppend ? "a" : "w", opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return L_ERROR_FILE_WRITE;
  uint16_t* map = new (std::nothrow) uint16_t[768];
  // Six bytes a pixel fits the widest case, three 16-bit samples; the other depths need less.
  size_t lineBytes = size_t(bitmap->Width) * 6 + 8;
  BYTE* line = new (std::nothrow) BYTE[lineBytes];
  int status = map && line ? L_SUCCESS : L_ERROR_NO_MEMORY;
  if (status == L_SUCCESS) SetTags(tif, bitmap, map);
  for (int y = 0; y < bitmap->Height && status == L_SUCCESS; ++y) {
    std::memset(line, 0, lineBytes);
    PackRow(bitmap, y, line);
    if (TIFFWriteScanline(tif, line, uint32_t(y), 0) < 0) status = L_ERROR_FILE_WRITE;
  }
  if (status == L_SUCCESS && !TIFFWriteDirectory(tif)) status = L_ERROR_FILE_WRITE;
  TIFFClose(tif);
  delete[] map;
  delete[] line;
  // The flag is tested after TIFFClose, which may still write and raise an error.
  return status == L_SUCCESS && failed ? L_ERROR_FILE_WRITE : status;
}
