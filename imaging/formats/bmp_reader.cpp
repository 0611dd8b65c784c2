/*
 * Turns a BMP held in memory into a description or a loaded bitmap. Info and Read both begin with
 * ParseHeader, which reduces the header variants to one Header record, so the two agree on size
 * and depth. Read then checks that plain rows are present, allocates, loads the palette for depths
 * up to 8, and passes the pixels to ReadRle or ReadPlain. ParseHeader relies on the 18 bytes and
 * the known header size that Sniff tests for.
 */
#include "imaging/formats/bmp_reader.h"

#include <cstring>

#include "imaging/engine_bitmap.h"
#include "imaging/formats/byte_order.h"
#include "imaging/input_file.h"

struct CTWBmpReader::Header {
  // Wider than the file's 32-bit fields, so the lowest possible height can be negated without
  // overflow. They are narrowed to int only after CheckSize has passed them.
  long long nWidth = 0, nHeight = 0;
  bool bTopDown = false;
  int nBits = 0;
  DWORD uCompression = 0;
  DWORD uMasks[3] = {0, 0, 0};  // red, green, blue
  size_t nPaletteOffset = 0;
  int nPaletteEntrySize = 4;
  int nColors = 0;
  size_t nDataOffset = 0;
  LONG nXPelsPerMeter = 0, nYPelsPerMeter = 0;
};

static const size_t kFileHeader = 14;

bool CTWBmpReader::Sniff(const BYTE* data, size_t size) {
  if (size < kFileHeader + 4 || data[0] != 'B' || data[1] != 'M') return false;
  DWORD headerSize = ReadLe32(data + kFileHeader);
  return headerSize == 12 || (headerSize >= 16 && headerSize <= 64) || headerSize == 108 ||
         headerSize == 124;
}

int CTWBmpReader::ParseHeader(const BYTE* data, size_t size, Header& h) {
  DWORD headerSize = ReadLe32(data + kFileHeader);
  // Covers the fixed-offset reads below. Fields that a shorter header lacks are skipped by the
  // headerSize tests and keep their defaults.
  if (size < kFileHeader + headerSize) return L_ERROR_FILE_CORRUPT;
  const BYTE* p = data + kFileHeader;
  // The 12-byte header has unsigned 16-bit sizes, no compression field and three-byte palette
  // entries, and its rows are taken as bottom-up.
  if (headerSize == 12) {
    h.nWidth = ReadLe16(p + 4);
    h.nHeight = ReadLe16(p + 6);
    h.nBits = ReadLe16(p + 10);
    h.nPaletteEntrySize = 3;
  } else {
    h.nWidth = LONG(ReadLe32(p + 4));
    LONG height = LONG(ReadLe32(p + 8));
    // A negative height means that the top row comes first in the file.
    h.bTopDown = height < 0;
    h.nHeight = height < 0 ? -(long long)height : height;
    h.nBits = ReadLe16(p + 14);
    if (headerSize >= 20) h.uCompression = ReadLe32(p + 16);
    if (headerSize >= 32) {
      h.nXPelsPerMeter = LONG(ReadLe32(p + 24));
      h.nYPelsPerMeter = LONG(ReadLe32(p + 28));
    }
    // Any count above 256 becomes 257, which keeps the int positive yet still exceeds every
    // palette limit, so it is cut to the limit further down.
    if (headerSize >= 36) h.nColors = int(ReadLe32(p + 32) > 256 ? 257 : ReadLe32(p + 32));
  }
  h.nPaletteOffset = kFileHeader + headerSize;
  // OS/2 2.x headers share compression numbers 3 and 4 with other meanings (Huffman, RLE24).
  bool os2 = headerSize > 12 && headerSize < 40;
  bool bitfields = !os2 && (h.uCompression == 3 || h.uCompression == 6);
  if (bitfields) {
    const BYTE* masks = p + 40;
    // After a 40-byte header the masks are separate data, 12 bytes or 16 with alpha, and push the
    // palette back. In longer headers the same offset lies inside the header, so nothing moves.
    if (headerSize == 40) {
      size_t maskBytes = h.uCompression == 6 ? 16 : 12;
      if (size < h.nPaletteOffset + maskBytes) return L_ERROR_FILE_CORRUPT;
      h.nPaletteOffset += maskBytes;
    }
    for (int k = 0; k < 3; ++k) h.uMasks[k] = ReadLe32(masks + 4 * k);
  } else if (h.nBits == 16) {
    // Without masks in the file, 16-bit pixels are read as five bits per channel with the top bit
    // unused.
    h.uMasks[0] = 0x7C00, h.uMasks[1] = 0x03E0, h.uMasks[2] = 0x001F;
  } else if (h.nBits == 32) {
    h.uMasks[0] = 0xFF0000, h.uMasks[1] = 0xFF00, h.uMasks[2] = 0xFF;
  }
  h.nDataOffset = ReadLe32(data + 10);
  if (h.nBits == 0 || (h.nBits != 1 && h.nBits != 4 && h.nBits != 8 && h.nBits != 16 &&
                       h.nBits != 24 && h.nBits != 32))
    return L_ERROR_NOT_SUPPORTED;
  // Each run-length scheme is tied to one depth: 1 goes with 8 bits and 2 with 4. Any other
  // pairing is refused, so ReadRle sees only these two.
  bool rle = ((h.uCompression == 1 && h.nBits == 8) || (h.uCompression == 2 && h.nBits == 4));
  bool plain = h.uCompression == 0 || (bitfields && (h.nBits == 16 || h.nBits == 32));
  if (!rle && !plain) return L_ERROR_NOT_SUPPORTED;
  if (h.nBits <= 8) {
    int most = 1 << h.nBits;
    // Zero means a full palette. A 4-bit file that states 20 colours is cut to 16, which keeps
    // ReadPalette inside the bitmap's table.
    if (h.nColors == 0 || h.nColors > most) h.nColors = most;
  } else {
    h.nColors = 0;
  }
  // The size is checked at the depth that will be allocated, not the one in the file. The
  // dimensions come from the file, so a bad one is reported as corruption rather than as a wrong
  // argument.
  int status = CTWEngineBitmap::CheckSize(h.nWidth, h.nHeight, h.nBits <= 8 ? h.nBits : 24);
  return status == L_ERROR_INV_PARAMETER ? L_ERROR_FILE_CORRUPT : status;
}

int CTWBmpReader::Info(const CTWInputFile& file, int page, LFILEINFO* info) {
  Header h;
  int status = ParseHeader(file.Data(), file.Size(), h);
  if (status != L_SUCCESS) return status;
  if (page > 1) return L_ERROR_PAGE_NOT_FOUND;
  info->Format = L_FMT_BMP;
  info->Compression = h.uCompression;
  info->Width = LONG(h.nWidth);
  info->Height = LONG(h.nHeight);
  info->BitsPerPixel = h.nBits <= 8 ? h.nBits : 24;
  info->BitsPerSample = h.nBits <= 8 ? h.nBits : 8;
  info->SamplesPerPixel = h.nBits <= 8 ? 1 : 3;
  // Pixels per metre to dots per inch, rounded: 3780 * 254 + 5000 = 965120, which gives 96.
  info->XResolution = LONG((h.nXPelsPerMeter * 254ll + 5000) / 10000);
  info->YResolution = LONG((h.nYPelsPerMeter * 254ll + 5000) / 10000);
  info->Flags = h.nBits <= 8 ? L_INFO_PALETTE : 0;
  info->TotalPages = 1;
  return L_SUCCESS;
}

int CTWBmpReader::ReadPalette(const BYTE* data, size_t size, const Header& h,
                              LBITMAPHANDLE* bitmap) {
  size_t bytes = size_t(h.nColors) * size_t(h.nPaletteEntrySize);
  if (h.nPaletteOffset + bytes > size) return L_ERROR_FILE_CORRUPT;
  // Entries past nColors are cleared, since pixels may hold an index beyond a short palette.
  std::memset(bitmap->Palette, 0, sizeof(bitmap->Palette));
  for (int i = 0; i < h.nColors; ++i) {
    const BYTE* e = data + h.nPaletteOffset + size_t(i) * size_t(h.nPaletteEntrySize);
    bitmap->Palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  bitmap->nColors = h.nColors;
  return L_SUCCESS;
}

namespace {

// One channel of a bit-field pixel, widened to 8 bits with rounding.
struct Channel {
  int nShift = 0;
  DWORD uMax = 0;
  // The mask's trailing zeros become the shift and the rest the largest value: 0x7C00 gives 10 and
  // 31. An empty mask returns early because the loop would never find a set bit; its channel then
  // reads as 0.
  explicit Channel(DWORD mask) {
    if (!mask) return;
    while (!(mask & 1)) mask >>= 1, ++nShift;
    uMax = mask;
  }
  BYTE Get(DWORD v) const {
    if (!uMax) return 0;
    // Adding half of uMax rounds to nearest. A five-bit 16 becomes (4080 + 15) / 31 = 132, and 31
    // becomes exactly 255.
    return BYTE((((v >> nShift) & uMax) * 255 + uMax / 2) / uMax);
  }
};

}  // namespace

int CTWBmpReader::ReadPlain(const BYTE* data, size_t size, const Header& h, LBITMAPHANDLE* bitmap) {
  // No bounds are tested here; Read has already made sure that all the rows lie inside the file.
  size_t stride = CTWEngineBitmap::BytesPerLine(int(h.nWidth), h.nBits);
  int width = int(h.nWidth), height = int(h.nHeight);
  const Channel red(h.uMasks[0]), green(h.uMasks[1]), blue(h.uMasks[2]);
  for (int y = 0; y < height; ++y) {
    // Bitmap rows are stored bottom-up. For a top-down file of height 10, row 0 therefore comes
    // from file row 9.
    const BYTE* in = data + h.nDataOffset + stride * size_t(h.bTopDown ? height - 1 - y : y);
    BYTE* out = CTWEngineBitmap::Row(bitmap, y);
    if (h.nBits <= 8 || h.nBits == 24) {
      std::memcpy(out, in, CTWEngineBitmap::BytesPerLine(width, h.nBits));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      DWORD v = h.nBits == 16 ? ReadLe16(in + 2 * x) : ReadLe32(in + 4 * x);
      BYTE* px = out + 3 * size_t(x);
      px[0] = blue.Get(v), px[1] = green.Get(v), px[2] = red.Get(v);
    }
  }
  return L_SUCCESS;
}

// RLE8 and RLE4: runs and literal groups, with end of line, end of bitmap and delta escapes.
int CTWBmpReader::ReadRle(const BYTE* data, size_t size, const Header& h, LBITMAPHANDLE* bitmap) {
  if (h.nDataOffset > size) return L_ERROR_FILE_CORRUPT;
  const BYTE* p = data + h.nDataOffset;
  const BYTE* end = data + size;
  int width = int(h.nWidth), height = int(h.nHeight);
  bool four = h.nBits == 4;
  long long x = 0, line = 0;  // line counts in file order
  // Pixels outside the image are dropped but x still advances, so a run that is too long is cut at
  // the right edge instead of wrapping to the next line.
  auto put = [&](DWORD index) {
    if (x < width && line < height) {
      int y = h.bTopDown ? height - 1 - int(line) : int(line);
      SetRawPixel(CTWEngineBitmap::Row(bitmap, y), int(x), h.nBits, index);
    }
    ++x;
  };
  // Filling the last line ends the loop too, so a missing end-of-bitmap code is accepted once
  // every line has been closed.
  while (line < height) {
    if (end - p < 2) return L_ERROR_FILE_CORRUPT;
    int count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      // RLE4 alternates the two halves of the value, high half first: count 5 with 0x3A draws 3,
      // 10, 3, 10, 3.
      for (int i = 0; i < count; ++i) put(four ? (i & 1 ? value & 0x0F : value >> 4) : value);
    } else if (value == 0) {
      x = 0, ++line;
    } else if (value == 1) {
      return L_SUCCESS;
    } else if (value == 2) {
      if (end - p < 2) return L_ERROR_FILE_CORRUPT;
      // A delta only moves the position. It may leave the image, in which case put ignores the
      // pixels or the loop ends.
      x += p[0], line += p[1];
      p += 2;
    } else {
      // Literal groups are padded to an even length: five 4-bit pixels take 3 bytes and occupy 4.
      size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
      size_t padded = (bytes + 1) & ~size_t(1);
      if (size_t(end - p) < bytes) return L_ERROR_FILE_CORRUPT;
      for (int i = 0; i < value; ++i) put(four ? (i & 1 ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
      // The padding byte may be absent at the very end of the data, so p never moves past end.
      p += size_t(end - p) < padded ? bytes : padded;
    }
  }
  return L_SUCCESS;
}

int CTWBmpReader::Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap) {
  Header h;
  int status = ParseHeader(file.Data(), file.Size(), h);
  if (status != L_SUCCESS) return status;
  if (page > 1) return L_ERROR_PAGE_NOT_FOUND;
  // Uncompressed rows must all be in the file before anything is allocated for them.
  bool rle = h.uCompression == 1 || h.uCompression == 2;
  size_t stride = CTWEngineBitmap::BytesPerLine(int(h.nWidth), h.nBits);
  // Dividing avoids a product that could overflow. With a stride of 300 and 2999 bytes left, 9
  // rows fit, so a height of 10 is refused.
  if (!rle &&
      (h.nDataOffset > file.Size() || (file.Size() - h.nDataOffset) / stride < size_t(h.nHeight)))
    return L_ERROR_FILE_CORRUPT;
  status =
      CTWEngineBitmap::Allocate(bitmap, int(h.nWidth), int(h.nHeight), h.nBits <= 8 ? h.nBits : 24);
  if (status == L_SUCCESS && h.nBits <= 8)
    status = ReadPalette(file.Data(), file.Size(), h, bitmap);
  if (status != L_SUCCESS) return status;
  bitmap->XResolution = LONG((h.nXPelsPerMeter * 254ll + 5000) / 10000);
  bitmap->YResolution = LONG((h.nYPelsPerMeter * 254ll + 5000) / 10000);
  return rle ? ReadRle(file.Data(), file.Size(), h, bitmap)
             : ReadPlain(file.Data(), file.Size(), h, bitmap);
}
