/*
 * Reads a PNG from memory through libpng, to describe it or to load it as a 1, 4, 8 or 24-bit
 * bitmap. Begin creates the libpng structs, and only then can setjmp be called, because the jump
 * buffer lives inside them; ReadHeader and everything after it rely on that setjmp. Read fixes the
 * row transforms, sizes its buffer, sets the palette and lets DecodeRows feed each row to
 * TWRowConverter. Transparency is resolved in two places: in the palette where the bitmap's pixels
 * are indices into it, and pixel by pixel elsewhere.
 */
#include "imaging/formats/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "imaging/engine_bitmap.h"
#include "imaging/input_file.h"

namespace {

struct TWPngSource {
  const BYTE* pData;
  size_t nSize;
  // Never passes nSize, which ReadFn relies on when it subtracts.
  size_t nPos;
};

// libpng's errors jump back to the frame that called setjmp (its locals are trivially
// destructible); its warnings are dropped. Nothing is printed.
void ErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningFn(png_structp, png_const_charp) {}

void ReadFn(png_structp png, png_bytep out, size_t length) {
  auto* src = static_cast<TWPngSource*>(png_get_io_ptr(png));
  // The subtraction cannot wrap, whereas nPos + length could. png_error does not return, so the
  // copy below runs only when enough bytes are left.
  if (src->nSize - src->nPos < length) png_error(png, "truncated");
  std::memcpy(out, src->pData + src->nPos, length);
  src->nPos += length;
}

struct TWPngFormat {
  png_uint_32 width, height;
  int depth, colorType, interlace;
  bool trns;
};

int NativeBits(const TWPngFormat& f) {
  // The palette type has the colour bit set too, so it must be excluded by name.
  if (f.colorType & PNG_COLOR_MASK_COLOR && f.colorType != PNG_COLOR_TYPE_PALETTE) return 24;
  if (f.colorType == PNG_COLOR_TYPE_PALETTE || !(f.colorType & PNG_COLOR_MASK_ALPHA))
    return f.depth == 1 ? 1 : f.depth <= 4 ? 4 : 8;
  // Blending over white yields shades between the file's own levels, so a full 8 bits are needed.
  return 8;  // grey with alpha
}

// Rounds to nearest: 385 gives 130942 / 65535 = 1, and 386 gives 131197 / 65535 = 2.
BYTE Scale16(unsigned v) { return BYTE((v * 255 + 32767) / 65535); }
// Colour c under alpha a (both at `max`) over white, then at 8 bits.
BYTE OverWhite(unsigned c, unsigned a, unsigned max) {
  // At max 65535 the sum peaks at 65535 * 65535 + 32767 = 4294868992, which still fits 32 unsigned
  // bits. At max 255, black with alpha 128 gives (255 * 127 + 127) / 255 = 127.
  unsigned v = (c * a + max * (max - a) + max / 2) / max;
  return max == 255 ? BYTE(v) : Scale16(v);
}

// One decoded row (one byte per sample at depths up to 8 after packing, two big-endian bytes at
// 16) into stored row `y` of the bitmap.
struct TWRowConverter {
  // The depth here is the file's, so samples below 8 bits arrive one per byte but unscaled.
  TWPngFormat f;
  // The transparent colour at the file's own depth; it has meaning only when f.trns is set.
  png_color_16 key;
  LBITMAPHANDLE* bitmap;

  unsigned Sample(const BYTE* row, size_t i) const {
    return f.depth == 16 ? unsigned(row[2 * i] << 8 | row[2 * i + 1]) : row[i];
  }
  // Here y counts stored rows, not rows as shown; DecodeRows does the flip.
  void Convert(const BYTE* in, int y) const {
    BYTE* out = CTWEngineBitmap::Row(bitmap, y);
    int bits = bitmap->BitsPerPixel;
    unsigned max = f.depth == 16 ? 65535 : 255;
    bool alpha = f.colorType & PNG_COLOR_MASK_ALPHA;
    for (png_uint_32 x = 0; x < f.width; ++x) {
      if (f.colorType == PNG_COLOR_TYPE_PALETTE) {
        SetRawPixel(out, int(x), bits, in[x]);
      } else if (!(f.colorType & PNG_COLOR_MASK_COLOR)) {
        size_t n = alpha ? 2 : 1;
        // Up to 8 bits, plain grey is stored as an index and SetPalette whitens the transparent
        // level. A 16-bit key has to be matched here, before scaling merges neighbours: 0x1234 and
        // 0x1235 both become 18.
        unsigned g = Sample(in, x * n);
        if (alpha)
          out[x] = OverWhite(g, Sample(in, x * n + 1), max);
        else if (f.depth == 16)
          out[x] = f.trns && g == key.gray ? 255 : Scale16(g);
        else
          SetRawPixel(out, int(x), bits, g);
      } else {
        size_t n = alpha ? 4 : 3;
        // The file has red first and the bitmap blue first, so the writes below reverse the order.
        unsigned r = Sample(in, x * n), g = Sample(in, x * n + 1), b = Sample(in, x * n + 2);
        BYTE* px = out + 3 * size_t(x);
        if (alpha) {
          unsigned a = Sample(in, x * n + 3);
          px[0] = OverWhite(b, a, max), px[1] = OverWhite(g, a, max), px[2] = OverWhite(r, a, max);
        } else if (f.trns && r == key.red && g == key.green && b == key.blue) {
          px[0] = px[1] = px[2] = 255;
        } else {
          px[0] = max == 255 ? BYTE(b) : Scale16(b);
          px[1] = max == 255 ? BYTE(g) : Scale16(g);
          px[2] = max == 255 ? BYTE(r) : Scale16(r);
        }
      }
    }
  }
};

// The palette of a palette-depth load: the file's entries composed over white, or the greys of
// the bit depth (the tRNS grey shown white).
void SetPalette(png_structp png, png_infop info, const TWPngFormat& f, const png_color_16& key,
                LBITMAPHANDLE* bitmap) {
  if (f.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (f.trns) png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
    std::memset(bitmap->Palette, 0, sizeof(bitmap->Palette));
    for (int i = 0; i < count && i < 256; ++i) {
      // tRNS may list fewer entries than the palette has; the remaining ones are opaque.
      unsigned a = i < alphaCount ? alpha[i] : 255;
      bitmap->Palette[i] =
          RGBQUAD{OverWhite(entries[i].blue, a, 255), OverWhite(entries[i].green, a, 255),
                  OverWhite(entries[i].red, a, 255), 0};
    }
    // Counts the full depth of the bitmap: a 2-bit file with 3 colours gives 16, and the entries
    // it does not define stay black.
    bitmap->nColors = 1 << bitmap->BitsPerPixel;
    return;
  }
  // Follows the file's depth, not the bitmap's: 2-bit grey fills 4 levels of a 4-bit bitmap, and
  // 16-bit grey uses 256.
  int levels = f.depth >= 8 ? 256 : 1 << f.depth;
  CTWEngineBitmap::SetGreyPalette(bitmap, levels);
  // The key is a 16-bit field whatever the depth, so it is checked against the table before it is
  // used as an index.
  if (f.trns && f.depth <= 8 && !(f.colorType & PNG_COLOR_MASK_ALPHA) && key.gray < levels)
    bitmap->Palette[key.gray] = RGBQUAD{255, 255, 255, 0};
}

struct TWPngSession {
  // libpng keeps a pointer to this member, so the session must not move while the structs exist.
  TWPngSource source;
  // Both pointers start null, so png_destroy_read_struct can also clean up after a Begin that
  // stopped halfway.
  png_structp png = nullptr;
  png_infop info = nullptr;
  TWPngFormat format{};
  png_color_16 key{};
};

bool Begin(TWPngSession& s, const CTWInputFile& file) {
  s.source = TWPngSource{file.Data(), file.Size(), 0};
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarningFn);
  if (!s.png) return false;
  s.info = png_create_info_struct(s.png);
  return s.info != nullptr;
}

void ReadHeader(TWPngSession& s) {
  png_set_read_fn(s.png, &s.source, ReadFn);
  // Set before png_read_info, so that an oversized header fails there as a libpng error.
  png_set_user_limits(s.png, L_MAX_SIDE, L_MAX_SIDE);
  png_read_info(s.png, s.info);
  TWPngFormat& f = s.format;
  png_get_IHDR(s.png, s.info, &f.width, &f.height, &f.depth, &f.colorType, &f.interlace, nullptr,
               nullptr);
  f.trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  // The key belongs to the info struct, so its value is copied into the session.
  png_color_16p key = nullptr;
  if (f.trns && f.colorType != PNG_COLOR_TYPE_PALETTE &&
      png_get_tRNS(s.png, s.info, nullptr, nullptr, &key) && key)
    s.key = *key;
}

void Describe(const TWPngSession& s, LFILEINFO* info) {
  const TWPngFormat& f = s.format;
  info->Format = L_FMT_PNG;
  info->Width = LONG(f.width);
  info->Height = LONG(f.height);
  info->BitsPerPixel = NativeBits(f);
  info->BitsPerSample = f.depth;
  info->SamplesPerPixel = png_get_channels(s.png, s.info);
  bool grey = !(f.colorType & PNG_COLOR_MASK_COLOR);
  info->Flags = (f.interlace != PNG_INTERLACE_NONE ? L_INFO_INTERLACED : 0) |
                (f.colorType & PNG_COLOR_MASK_ALPHA || f.trns ? L_INFO_ALPHA : 0) |
                (grey ? L_INFO_GREY : 0) |
                (f.colorType == PNG_COLOR_TYPE_PALETTE ? L_INFO_PALETTE : 0);
  png_uint_32 xres = 0, yres = 0;
  int unit = 0;
  if (png_get_pHYs(s.png, s.info, &xres, &yres, &unit) && unit == PNG_RESOLUTION_METER) {
    // Pixels per metre to dots per inch, rounded: 11811 gives (11811 * 254 + 5000) / 10000 = 300.
    // The 64-bit product is needed because xres can use all 32 bits.
    info->XResolution = LONG((xres * 254ull + 5000) / 10000);
    info->YResolution = LONG((yres * 254ull + 5000) / 10000);
  }
  info->TotalPages = 1;
}

// Decodes every row: row by row, or the whole image at once when interlaced.
int DecodeRows(TWPngSession& s, const TWRowConverter& convert, BYTE* buffer, size_t rowBytes) {
  const TWPngFormat& f = s.format;
  if (f.interlace == PNG_INTERLACE_NONE) {
    for (png_uint_32 y = 0; y < f.height; ++y) {
      // One buffer serves every row, so each row is converted before the next overwrites it.
      png_read_row(s.png, buffer, nullptr);
      convert.Convert(buffer, int(f.height - 1 - y));
    }
    return L_SUCCESS;
  }
  // The row pointers live after the rows, in the one buffer the caller frees on every path.
  size_t at = (rowBytes * f.height + alignof(png_bytep) - 1) & ~(alignof(png_bytep) - 1);
  png_bytep* rows = reinterpret_cast<png_bytep*>(buffer + at);
  for (png_uint_32 y = 0; y < f.height; ++y) rows[y] = buffer + rowBytes * y;
  // Runs all interlace passes. A row is complete only after the last of them, so conversion waits
  // until this returns.
  png_read_image(s.png, rows);
  for (png_uint_32 y = 0; y < f.height; ++y)
    convert.Convert(buffer + rowBytes * y, int(f.height - 1 - y));
  return L_SUCCESS;
}

}  // namespace

bool CTWPngReader::Sniff(const BYTE* data, size_t size) {
  return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

int CTWPngReader::Info(const CTWInputFile& file, int page, LFILEINFO* info) {
  TWPngSession s;
  if (!Begin(s, file)) {
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    return L_ERROR_NO_MEMORY;
  }
  if (setjmp(png_jmpbuf(s.png))) {
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    return L_ERROR_FILE_CORRUPT;
  }
  ReadHeader(s);
  Describe(s, info);
  png_destroy_read_struct(&s.png, &s.info, nullptr);
  if (page > 1) return L_ERROR_PAGE_NOT_FOUND;
  return CTWEngineBitmap::CheckSize(info->Width, info->Height, info->BitsPerPixel);
}

int CTWPngReader::Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap) {
  if (page > 1) return L_ERROR_PAGE_NOT_FOUND;
  TWPngSession s;
  // Volatile because it changes after setjmp and the error branch reads it.
  BYTE* volatile buffer = nullptr;
  if (!Begin(s, file)) {
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    return L_ERROR_NO_MEMORY;
  }
  if (setjmp(png_jmpbuf(s.png))) {
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    delete[] buffer;
    return L_ERROR_FILE_CORRUPT;
  }
  ReadHeader(s);
  LFILEINFO info{};
  Describe(s, &info);
  int status = CTWEngineBitmap::CheckSize(info.Width, info.Height, info.BitsPerPixel);
  // Packing unpacks small samples to one per byte without scaling them. It must precede
  // png_read_update_info so that the row size counts it: 10 pixels of 2 bits take 3 bytes in the
  // file and 10 here.
  if (s.format.depth < 8) png_set_packing(s.png);
  if (s.format.interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  size_t rowBytes = png_get_rowbytes(s.png, s.info);
  size_t rows = s.format.interlace != PNG_INTERLACE_NONE ? s.format.height : 1;
  // Dividing the limit avoids a product that could overflow.
  if (status == L_SUCCESS && rowBytes > L_MAX_BYTES / rows) status = L_ERROR_IMAGE_TOO_LARGE;
  if (status == L_SUCCESS)
    status = CTWEngineBitmap::Allocate(bitmap, info.Width, info.Height, info.BitsPerPixel);
  if (status == L_SUCCESS) {
    size_t pointers = rows > 1 ? sizeof(png_bytep) * (rows + 1) + alignof(png_bytep) : 0;
    buffer = new (std::nothrow) BYTE[rowBytes * rows + pointers];
    if (!buffer) status = L_ERROR_NO_MEMORY;
  }
  if (status == L_SUCCESS) {
    // Must come before the structs are destroyed, since the palette and tRNS entries live in them.
    if (info.BitsPerPixel <= 8) SetPalette(s.png, s.info, s.format, s.key, bitmap);
    bitmap->XResolution = info.XResolution;
    bitmap->YResolution = info.YResolution;
    status = DecodeRows(s, TWRowConverter{s.format, s.key, bitmap}, buffer, rowBytes);
  }
  png_destroy_read_struct(&s.png, &s.info, nullptr);
  delete[] buffer;
  return status;
}
