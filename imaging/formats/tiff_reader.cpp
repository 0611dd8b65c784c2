/*
 * Loads or describes one page of a TIFF. OpenPage selects the page, and ReadTags sorts it into a
 * TWTiffKind, which fixes the bitmap depth and the route. Layouts the converter understands go
 * through ReadStrips or ReadTiles into TWTiffRows::Convert; the rest go through libtiff's RGBA
 * reader. SetPalette and Convert share the work for grey and must agree on which of them inverts
 * white-is-zero samples. An error noted by the session fails a load even if every call seemed to
 * succeed.
 */
#include "imaging/formats/tiff_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/engine_bitmap.h"
#include "imaging/formats/tiff_session.h"
#include "imaging/input_file.h"
#include "imaging/row_kernels.h"

namespace {

// Rgba means that libtiff does the conversion; the other kinds are converted here, sample by
// sample.
enum class TWTiffKind { Grey, Palette, Rgb, Cmyk, Rgba };

struct TWTiffPage {
  // TIFFGetField leaves its target alone when a tag is missing, so for width, height and
  // photometric these initial values are the fallback.
  uint32_t width = 0, height = 0;
  uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT, inkset = INKSET_CMYK;
  uint16_t alpha = 0;  // EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA when the first extra sample is one
  bool tiled = false;
  TWTiffKind kind = TWTiffKind::Rgba;
  // Depth of the bitmap to allocate, which may differ from the file's bps.
  int nativeBits = 24;
};

void ReadTags(TIFF* tif, TWTiffPage& p) {
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &p.orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &p.sampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &p.inkset);
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 &&
      (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA))
    p.alpha = extra[0];
  p.tiled = TIFFIsTiled(tif);
  // Extra samples are not colours: RGB with alpha has spp 4 and one extra, which leaves 3.
  int colours = int(p.spp) - int(extraCount);
  // Page layouts that Convert can walk: unsigned samples of 1 to 16 bits, interleaved, top row
  // first. With one sample per pixel, separate planes look the same as interleaved data.
  bool plain = p.sampleFormat == SAMPLEFORMAT_UINT && p.bps >= 1 && p.bps <= 16 &&
               (p.planar == PLANARCONFIG_CONTIG || p.spp == 1) &&
               p.orientation == ORIENTATION_TOPLEFT;
  // Fetched only to prove that the colour map exists; SetPalette gets it again later.
  uint16_t* map[3];
  if (!plain) {
    p.kind = TWTiffKind::Rgba;
  } else if ((p.photometric == PHOTOMETRIC_MINISBLACK || p.photometric == PHOTOMETRIC_MINISWHITE) &&
             colours == 1) {
    p.kind = TWTiffKind::Grey;
  } else if (p.photometric == PHOTOMETRIC_PALETTE && colours == 1 && p.bps <= 8 &&
             TIFFGetField(tif, TIFFTAG_COLORMAP, &map[0], &map[1], &map[2])) {
    p.kind = TWTiffKind::Palette;
  } else if (p.photometric == PHOTOMETRIC_RGB && colours == 3) {
    p.kind = TWTiffKind::Rgb;
  } else if (p.photometric == PHOTOMETRIC_YCBCR && p.compression == COMPRESSION_JPEG &&
             colours == 3 && p.bps == 8) {
    // libjpeg inside libtiff converts to RGB and undoes the subsampling.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    p.kind = TWTiffKind::Rgb;
  } else if (p.photometric == PHOTOMETRIC_SEPARATED && p.inkset == INKSET_CMYK && colours == 4) {
    p.kind = TWTiffKind::Cmyk;
  } else {
    p.kind = TWTiffKind::Rgba;
  }
  // Depths of 2 to 4 bits share a 4-bit bitmap and deeper ones use 8. Grey with alpha takes 8 at
  // any depth, since blending creates shades between the file's levels.
  if (p.kind == TWTiffKind::Grey && !p.alpha)
    p.nativeBits = p.bps == 1 ? 1 : p.bps <= 4 ? 4 : 8;
  else if (p.kind == TWTiffKind::Grey)
    p.nativeBits = 8;
  else if (p.kind == TWTiffKind::Palette)
    p.nativeBits = p.bps == 1 ? 1 : p.bps <= 4 ? 4 : 8;
  else
    p.nativeBits = 24;
}

// The index i counts samples, not bytes or pixels.
unsigned Sample(const BYTE* row, size_t i, int bps) {
  if (bps == 8) return row[i];
  if (bps == 16) {
    uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);  // libtiff hands 16-bit samples in host order
    return v;
  }
  size_t bit = i * size_t(bps);
  unsigned v = 0;
  // Collects the bits from the high end of each byte. At 12 bits, sample 1 starts at bit 12: the
  // low half of byte 1, then all of byte 2.
  for (int b = 0; b < bps; ++b, ++bit) v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
  return v;
}

BYTE ToByte(unsigned v, int bps) {
  if (bps == 8) return BYTE(v);
  // Scales so that the largest sample becomes 255, rounded: at 2 bits, 1 gives (255 + 1) / 3 = 85.
  unsigned max = (1u << bps) - 1;
  return BYTE((v * 255 + max / 2) / max);
}

BYTE Compose(BYTE c, BYTE a, uint16_t alpha) {
  // Associated colour is already multiplied by alpha, so only the white share is added: colour 64
  // at alpha 128 gives 191, as does unassociated 128 in the formula below. The cap catches colours
  // larger than their alpha.
  if (alpha == EXTRASAMPLE_ASSOCALPHA) return BYTE(std::min(255, c + 255 - a));
  return BYTE((c * a + 255 * (255 - a) + 127) / 255);
}

// Rows of samples into stored rows of the bitmap.
struct TWTiffRows {
  // A reference, so the page must outlive this object.
  const TWTiffPage& page;
  LBITMAPHANDLE* bitmap;
  int m_nColours;  // samples before the alpha sample

  // 8-bit RGB, the common case, goes through one row kernel.
  bool IsRgb8() const { return page.kind == TWTiffKind::Rgb && page.bps == 8 && page.spp == 3; }

  void Convert(const BYTE* in, uint32_t shownRow) const {
    BYTE* out = CTWEngineBitmap::ShownRow(bitmap, int(shownRow));
    int bps = page.bps, spp = page.spp;

    for (uint32_t x = 0; x < page.width; ++x) {
      // The step is the full spp, so extra samples after the alpha are passed over.
      size_t s = size_t(x) * size_t(spp);
      // Alpha is the first extra sample, right after the colours.
      BYTE a = page.alpha ? ToByte(Sample(in, s + size_t(m_nColours), bps), bps) : 255;
      switch (page.kind) {
        case TWTiffKind::Grey:
          // Shallow grey is stored unscaled as palette indices, and SetPalette reverses the
          // palette if 0 means white. Deeper grey is inverted below instead; doing both would
          // cancel out.
          if (bitmap->BitsPerPixel <= 4) {
            SetRawPixel(out, int(x), bitmap->BitsPerPixel, Sample(in, s, bps));
          } else {
            BYTE g = ToByte(Sample(in, s, bps), bps);
            if (page.photometric == PHOTOMETRIC_MINISWHITE) g = BYTE(255 - g);
            out[x] = page.alpha ? Compose(g, a, page.alpha) : g;
          }
          break;
        case TWTiffKind::Palette:
          SetRawPixel(out, int(x), bitmap->BitsPerPixel, Sample(in, s, bps));
          break;
        case TWTiffKind::Rgb: {
          BYTE* px = out + 3 * size_t(x);
          for (int c = 0; c < 3; ++c) {
            BYTE v = ToByte(Sample(in, s + size_t(c), bps), bps);
            // Samples come red first and the bitmap is blue first, so c = 0 lands in px[2].
            px[2 - c] = page.alpha ? Compose(v, a, page.alpha) : v;
          }
          break;
        }
        default: {  // CMYK, inks not inverted
          // Turned into the light that black lets through, which then scales each channel. Full
          // black gives k = 0, so all three channels become 0.
          int k = 255 - ToByte(Sample(in, s + 3, bps), bps);
          BYTE* px = out + 3 * size_t(x);
          for (int c = 0; c < 3; ++c) {
            int v = ((255 - ToByte(Sample(in, s + size_t(c), bps), bps)) * k + 127) / 255;
            px[2 - c] = page.alpha ? Compose(BYTE(v), a, page.alpha) : BYTE(v);
          }
          break;
        }
      }
    }
  }
};

int ReadStrips(TIFF* tif, const TWTiffRows& rows) {
  // Asked for after ReadTags has set the JPEG colour mode, because that setting changes the size
  // of a decoded line.
  tmsize_t size = TIFFScanlineSize(tif);
  if (size <= 0) return L_ERROR_FILE_CORRUPT;
  BYTE* line = new (std::nothrow) BYTE[size_t(size)];
  if (!line) return L_ERROR_NO_MEMORY;
  int status = L_SUCCESS;
  bool direct = rows.IsRgb8();
  TWSwapRedBlueFn swap = SwapRedBlueKernel();
  for (uint32_t y = 0; y < rows.page.height && status == L_SUCCESS; ++y) {
    // Lines are read in rising order, which compressed strips need in order to decode without
    // starting over. The first failure ends the loop.
    if (TIFFReadScanline(tif, line, y, 0) < 0)
      status = L_ERROR_FILE_CORRUPT;
    else if (direct)
      swap(line, CTWEngineBitmap::ShownRow(rows.bitmap, int(y)), rows.page.width);
    else
      rows.Convert(line, y);
  }
  delete[] line;
  return status;
}

// Tiles are gathered a band of tile rows at a time into whole scanlines.
int ReadTiles(TIFF* tif, const TWTiffRows& rows) {
  uint32_t tileWidth = 0, tileHeight = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
  tmsize_t tileRow = TIFFTileRowSize(tif), tileSize = TIFFTileSize(tif);
  size_t pixelBits = size_t(rows.page.bps) * rows.page.spp;
  // Tiles are joined by copying bytes, so a tile row must fill whole bytes: 16 pixels of 1 bit do,
  // 12 would not. The zero tests protect the divisions below.
  if (tileWidth == 0 || tileHeight == 0 || tileRow <= 0 || tileSize <= 0 ||
      (size_t(tileWidth) * pixelBits) % 8 != 0 || tileHeight > L_MAX_SIDE)
    return L_ERROR_FILE_CORRUPT;
  uint32_t across = (rows.page.width + tileWidth - 1) / tileWidth;
  size_t bandRow = size_t(tileRow) * across;
  BYTE* tile = new (std::nothrow) BYTE[size_t(tileSize)];
  // Dividing first avoids an overflowing product. A band over the limit stays null and is reported
  // as lack of memory.
  BYTE* band =
      bandRow <= L_MAX_BYTES / tileHeight ? new (std::nothrow) BYTE[bandRow * tileHeight] : nullptr;
  int status = tile && band ? L_SUCCESS : L_ERROR_NO_MEMORY;
  for (uint32_t y0 = 0; y0 < rows.page.height && status == L_SUCCESS; y0 += tileHeight) {
    for (uint32_t t = 0; t < across && status == L_SUCCESS; ++t) {
      if (TIFFReadTile(tif, tile, t * tileWidth, y0, 0, 0) < 0) {
        status = L_ERROR_FILE_CORRUPT;
        break;
      }
      // Tiles at the right and bottom edges are stored at full size, so whole tile rows are
      // copied, padding included.
      for (uint32_t r = 0; r < tileHeight; ++r)
        std::memcpy(band + bandRow * r + size_t(tileRow) * t, tile + size_t(tileRow) * r,
                    size_t(tileRow));
    }
    // Padding rows below the image are left out: with 300 rows and tiles 256 high, the second band
    // converts 44. A failed tile drops its whole band.
    for (uint32_t r = 0; r < tileHeight && y0 + r < rows.page.height && status == L_SUCCESS; ++r)
      rows.Convert(band + bandRow * r, y0 + r);
  }
  delete[] tile;
  delete[] band;
  return status;
}

// Everything else: libtiff's RGBA reader, bottom row first, premultiplied alpha over white.
int ReadRgba(TIFF* tif, const TWTiffPage& page, LBITMAPHANDLE* bitmap) {
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) return L_ERROR_NOT_SUPPORTED;
  // OpenPage checked the 24-bit bitmap; the raster takes 4 bytes per pixel, so it needs a check of
  // its own.
  int status = CTWEngineBitmap::CheckSize(page.width, page.height, 32);
  if (status != L_SUCCESS) return status;
  uint32_t* raster = new (std::nothrow) uint32_t[size_t(page.width) * page.height];
  if (!raster) return L_ERROR_NO_MEMORY;
  // Bottom-left orientation puts the lowest row first, which matches the stored order, so row y is
  // copied to Row(y) without a flip. The final 1 makes libtiff stop at the first error.
  if (!TIFFReadRGBAImageOriented(tif, page.width, page.height, raster, ORIENTATION_BOTLEFT, 1)) {
    delete[] raster;
    return L_ERROR_FILE_CORRUPT;
  }
  for (uint32_t y = 0; y < page.height; ++y) {
    BYTE* out = CTWEngineBitmap::Row(bitmap, int(y));
    const uint32_t* in = raster + size_t(y) * page.width;
    for (uint32_t x = 0; x < page.width; ++x) {
      int a = int(TIFFGetA(in[x]));
      // The colours are premultiplied, so white is simply added: a fully transparent pixel of 0
      // becomes 255.
      out[3 * x] = BYTE(std::min(255, int(TIFFGetB(in[x])) + 255 - a));
      out[3 * x + 1] = BYTE(std::min(255, int(TIFFGetG(in[x])) + 255 - a));
      out[3 * x + 2] = BYTE(std::min(255, int(TIFFGetR(in[x])) + 255 - a));
    }
  }
  delete[] raster;
  return L_SUCCESS;
}

// Old writers put 8-bit values in the 16-bit colour map; treat a map without a value above 255
// as 8-bit, as libtiff's own RGBA reader does.
void SetPalette(TIFF* tif, const TWTiffPage& page, LBITMAPHANDLE* bitmap) {
  // Palette files and shallow grey take the file's own depth, so 2 bits give 4 entries even in a
  // 4-bit bitmap. Other grey gets the full 256.
  int count = bitmap->BitsPerPixel <= 4 || page.kind == TWTiffKind::Palette ? 1 << page.bps : 256;
  if (page.kind == TWTiffKind::Grey) {
    // Deeper grey is inverted sample by sample; shallow grey keeps its samples as indices.
    CTWEngineBitmap::SetGreyPalette(bitmap, count);
    // A count below 256 occurs only for the shallow grey that Convert stores as indices, so the
    // samples it inverts itself are not inverted again.
    if (page.photometric == PHOTOMETRIC_MINISWHITE && count < 256)
      std::reverse(bitmap->Palette, bitmap->Palette + count);
    return;
  }
  uint16_t *r, *g, *b;
  // Cannot come back empty: ReadTags picks the Palette kind only when this tag is present.
  TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b);
  bool eightBit = true;
  // The whole map is judged at once, since small values alone prove nothing; a single entry of 256
  // or more makes it 16-bit.
  for (int i = 0; i < count; ++i) eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
  auto cvt = [&](uint16_t v) { return eightBit ? BYTE(v) : BYTE((v * 255u + 32767) / 65535); };
  std::memset(bitmap->Palette, 0, sizeof(bitmap->Palette));
  for (int i = 0; i < count; ++i) bitmap->Palette[i] = RGBQUAD{cvt(b[i]), cvt(g[i]), cvt(r[i]), 0};
  bitmap->nColors = count;
}

int OpenPage(CTWTiffSession& session, int page, TWTiffPage& p) {
  if (!session.Handle()) return L_ERROR_FILE_CORRUPT;
  int status = session.SelectPage(page);
  if (status != L_SUCCESS) return status;
  // The tags belong to the current directory, so the page has to be selected first.
  ReadTags(session.Handle(), p);
  status = CTWEngineBitmap::CheckSize(p.width, p.height, p.nativeBits);
  // The dimensions come from the file, so a bad parameter here means a corrupt file.
  return status == L_ERROR_INV_PARAMETER ? L_ERROR_FILE_CORRUPT : status;
}

}  // namespace

bool CTWTiffReader::Sniff(const BYTE* data, size_t size) {
  if (size < 4) return false;
  // The two letters give the byte order of the number after them: 42 is classic TIFF and 43 is
  // BigTIFF.
  bool le = data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0;
  bool be = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42;
  bool bigLe = data[0] == 'I' && data[1] == 'I' && data[2] == 43 && data[3] == 0;
  bool bigBe = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 43;
  return le || be || bigLe || bigBe;
}

int CTWTiffReader::Info(const CTWInputFile& file, int page, LFILEINFO* info) {
  CTWTiffSession session(file);
  TWTiffPage p;
  int status = OpenPage(session, page, p);
  // On failure info is left untouched.
  if (status != L_SUCCESS) return status;
  TIFF* tif = session.Handle();
  info->Format = L_FMT_TIFF;
  info->Compression = p.compression;
  info->Width = LONG(p.width);
  info->Height = LONG(p.height);
  info->BitsPerPixel = p.nativeBits;
  info->BitsPerSample = p.bps;
  info->SamplesPerPixel = p.spp;
  info->Flags = (p.kind == TWTiffKind::Grey ? L_INFO_GREY : 0) |
                (p.kind == TWTiffKind::Palette ? L_INFO_PALETTE : 0) |
                (p.photometric == PHOTOMETRIC_SEPARATED ? L_INFO_CMYK : 0) |
                (p.alpha ? L_INFO_ALPHA : 0) | (p.tiled ? L_INFO_TILED : 0);
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  // The upper bound keeps the conversion to LONG in range, and a NaN fails the comparisons.
  // Without a usable pair, the resolution fields are not written.
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) &&
      TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && xres > 0 && yres > 0 && xres < 1e6f &&
      yres < 1e6f && unit != RESUNIT_NONE) {
    float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
    // Dots per centimetre become dots per inch: 118.11 * 2.54 + 0.5 is cut to 300.
    info->XResolution = LONG(xres * scale + 0.5f);
    info->YResolution = LONG(yres * scale + 0.5f);
  }
  info->TotalPages = session.PageCount();
  return L_SUCCESS;
}

int CTWTiffReader::Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap) {
  CTWTiffSession session(file);
  TWTiffPage p;
  int status = OpenPage(session, page, p);
  if (status == L_SUCCESS)
    status = CTWEngineBitmap::Allocate(bitmap, int(p.width), int(p.height), p.nativeBits);
  if (status != L_SUCCESS) return status;
  TIFF* tif = session.Handle();
  if (p.kind == TWTiffKind::Rgba) {
    status = ReadRgba(tif, p, bitmap);
  } else {
    if (bitmap->BitsPerPixel <= 8) SetPalette(tif, p, bitmap);
    // Also the index of the alpha sample within a pixel, which is how Convert uses it.
    int colours = p.kind == TWTiffKind::Cmyk ? 4 : p.kind == TWTiffKind::Rgb ? 3 : 1;
    TWTiffRows rows{p, bitmap, colours};
    status = p.tiled ? ReadTiles(tif, rows) : ReadStrips(tif, rows);
  }
  // Catches errors that the session recorded although the read calls reported success.
  if (status == L_SUCCESS && session.HadError()) status = L_ERROR_FILE_CORRUPT;
  return status;
}
