// Device-independent bitmaps to and from device bitmaps. A DIB row goes through one DWORD a pixel:
// raw indices when the DIB's colour table is the device's own system palette (so indices survive
// a round trip), colours (BGRX) otherwise. Every per-format step is chosen once per call.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/gdi/device_context.h"
#include "platform/gdi/pixel_access.h"
#include "platform/gdi/row_convert.h"
#include "platform/gdi/scratch_buffer.h"
#include "platform/gdi/system_palette.h"

namespace {

// One form for both kinds of header, so that the later steps need not tell them apart. The sizes
// are wider than LONG so that a negated height fits. colorTable points into the caller's
// BITMAPINFO, which must outlive the layout.
struct DibLayout {
  long long width;
  long long height;  // rows, positive
  bool topDown;
  int bitCount;
  size_t stride;
  bool core;         // BITMAPCOREHEADER: RGBTRIPLE colour table
  BYTE* colorTable;  // just after the header
  UINT colors;       // entries of the colour table (0 above 8 bits)
};

bool ValidBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Reads the header of `info`; false for what is not handled (compressed data, other bit counts).
bool ReadLayout(const BITMAPINFO* info, DibLayout* out) {
  if (!info) return false;
  DWORD size = info->bmiHeader.biSize;
  // The const is cast away because GetDIBits fills in the colour table through this pointer; the
  // other callers only read it.
  BYTE* base = reinterpret_cast<BYTE*>(const_cast<BITMAPINFO*>(info));
  DibLayout d{};
  if (size == sizeof(BITMAPCOREHEADER)) {
    const BITMAPCOREHEADER* h = reinterpret_cast<const BITMAPCOREHEADER*>(info);
    if (h->bcPlanes != 1 || !ValidBitCount(h->bcBitCount)) return false;
    d.width = h->bcWidth;
    d.height = h->bcHeight;
    d.topDown = false;
    d.bitCount = h->bcBitCount;
    d.core = true;
    d.colorTable = base + size;
    d.colors = d.bitCount <= 8 ? 1u << d.bitCount : 0;
  } else if (size >= sizeof(BITMAPINFOHEADER)) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biPlanes != 1 || !ValidBitCount(h.biBitCount) || h.biCompression != BI_RGB) return false;
    d.width = h.biWidth;
    d.topDown = h.biHeight < 0;
    // The height is widened before it is negated. -2147483648 becomes 2147483648, which the range
    // check below then refuses, where negating it as a LONG would overflow.
    d.height = d.topDown ? -(long long)h.biHeight : h.biHeight;
    d.bitCount = h.biBitCount;
    // The table is found by biSize and not by the size of the structure, so headers longer than
    // BITMAPINFOHEADER work as well.
    d.colorTable = base + size;
    d.colors = 0;
    if (d.bitCount <= 8) {
      d.colors = 1u << d.bitCount;
      // Zero or an oversized count means the full table. For 8 bits, biClrUsed of 16 gives 16
      // entries, while 0 or 300 gives 256.
      if (h.biClrUsed && h.biClrUsed < d.colors) d.colors = h.biClrUsed;
    }
  } else {
    return false;
  }
  if (d.width < 1 || d.height < 1 || d.width > 0x7FFFFFFF || d.height > 0x7FFFFFFF) return false;
  d.stride = DibRowBytes(LONG(d.width), WORD(d.bitCount));
  // DibRowBytes answers 0 for a row too long to describe; the width is at least 1 here, so 0 can
  // mean nothing else.
  if (d.stride == 0) return false;
  *out = d;
  return true;
}

// The colours of a DIB's table, 256 entries (missing ones black).
bool ReadColorTable(const DibLayout& d, HDC dc, UINT colorUse, DWORD* table) {
  // All 256 entries are filled first, so a pixel whose index lies past a short table reads black
  // and not an uninitialised value.
  std::fill(table, table + 256, 0u);
  if (d.bitCount > 8) return true;
  if (colorUse == DIB_PAL_COLORS) {
    // This kind of table holds WORD indices into the palette selected in the context, so it cannot
    // be resolved without one.
    if (!dc) return false;
    const WORD* indices = reinterpret_cast<const WORD*>(d.colorTable);
    HPALETTE palette = dc->palette;
    for (UINT i = 0; i < d.colors; ++i) {
      WORD k;
      // Copied by bytes, so the table need not be aligned for a WORD. An index past the palette's
      // end leaves its entry black.
      std::memcpy(&k, indices + i, sizeof k);
      if (k < palette->count) {
        const PALETTEENTRY& e = palette->entries[k];
        table[i] = (DWORD(e.peRed) << 16) | (DWORD(e.peGreen) << 8) | e.peBlue;
      }
    }
    return true;
  }
  if (colorUse != DIB_RGB_COLORS) return false;
  size_t entry = d.core ? 3 : 4;
  for (UINT i = 0; i < d.colors; ++i) {
    const BYTE* p = d.colorTable + i * entry;
    // Entries are stored blue, green, red. The bytes 10 20 30 (hex) become 0x302010.
    table[i] = (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | p[0];
  }
  return true;
}

// The system palette that a DIB of `bits` shares indices with on `format`, if any.
bool SharesIndices(PixelFormat format, int bits) {
  return (bits == 8 && format == PixelFormat::Index8) ||
         (bits == 4 && (format == PixelFormat::Packed4 || format == PixelFormat::Planar4)) ||
         (bits == 1 && format == PixelFormat::Mono1);
}

// Indices may be copied unchanged only if every entry agrees with the device's table. A shorter
// table or one different colour forces the conversion through colours.
bool TableIsSystem(PixelFormat format, const DWORD* table, UINT colors) {
  const DWORD* system = SystemBgrxTable(format);
  UINT count;
  FormatPalette(format, &count);
  if (!system || colors != count) return false;
  return std::equal(table, table + count, system);
}

// ---- DIB rows to and from one DWORD a pixel

typedef void (*DibReadFn)(const BYTE* row, long long x0, int n, const DWORD* table, DWORD* out);
typedef void (*DibWriteFn)(const DWORD* in, int n, BYTE* row);

// Pixel x of a DIB row: an index for 1, 4 and 8 bits (leftmost pixel in the most significant
// bits), the 5-5-5 word for 16, the blue-green-red value for 24 and 32.
template <int Bits>
struct DibPixel {
  static DWORD Get(const BYTE* row, size_t x) {
    if constexpr (Bits == 1) {
      // For x = 10 this reads byte 1 and shifts it right by 5, which brings the third bit from the
      // left down to bit 0.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    } else if constexpr (Bits == 4) {
      return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    } else if constexpr (Bits == 8) {
      return row[x];
    } else if constexpr (Bits == 16) {
      return DWORD(row[2 * x]) | (DWORD(row[2 * x + 1]) << 8);
    } else {
      const BYTE* p = row + Bits / 8 * x;
      return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16);
    }
  }
  static void Set(BYTE* row, size_t x, DWORD v) {
    if constexpr (Bits == 1) {
      BYTE bit = BYTE(0x80 >> (x & 7));
      // Pixels narrower than a byte share it with their neighbours, so only this pixel's bits are
      // changed.
      row[x >> 3] = BYTE(v & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
    } else if constexpr (Bits == 4) {
      BYTE& b = row[x >> 1];
      b = x & 1 ? BYTE((b & 0xF0) | (v & 0x0F)) : BYTE((b & 0x0F) | ((v & 0x0F) << 4));
    } else if constexpr (Bits == 8) {
      row[x] = BYTE(v);
    } else if constexpr (Bits == 16) {
      row[2 * x] = BYTE(v);
      row[2 * x + 1] = BYTE(v >> 8);
    } else {
      BYTE* p = row + Bits / 8 * x;
      p[0] = BYTE(v);
      p[1] = BYTE(v >> 8);
      p[2] = BYTE(v >> 16);
      if constexpr (Bits == 32) p[3] = 0;
    }
  }
};

// DIB pixels as indices (kIndices) or colours (BGRX).
template <int Bits, bool kIndices>
void ReadDibRow(const BYTE* row, long long x0, int n, const DWORD* table, DWORD* out) {
  for (int i = 0; i < n; ++i) {
    DWORD v = DibPixel<Bits>::Get(row, size_t(x0 + i));
    if constexpr (Bits == 16) {
      v = ToBgrx<PixelFormat::Rgb555>(v, ColourContext{});  // a 16-bit DIB is 5-5-5
    } else if constexpr (Bits <= 8 && !kIndices) {
      // An index of at most 8 bits is below 256, so it stays inside the table that ReadColorTable
      // fills completely.
      v = table[v];
    }
    out[i] = v;
  }
}

// Writes indices (palette DIBs) or colours; the row starts at column 0.
template <int Bits>
void WriteDibRow(const DWORD* in, int n, BYTE* row) {
  for (int x = 0; x < n; ++x) {
    DWORD v = in[x];
    if constexpr (Bits == 16) v = FromBgrx<PixelFormat::Rgb555>(v, ColourContext{});
    DibPixel<Bits>::Set(row, size_t(x), v);
  }
}

// The choice between indices and colours matters up to 8 bits only; deeper DIBs have no indices,
// and SharesIndices never asks for them there.
DibReadFn PickDibRead(int bits, bool indices) {
  switch (bits) {
    case 1:
      return indices ? &ReadDibRow<1, true> : &ReadDibRow<1, false>;
    case 4:
      return indices ? &ReadDibRow<4, true> : &ReadDibRow<4, false>;
    case 8:
      return indices ? &ReadDibRow<8, true> : &ReadDibRow<8, false>;
    case 16:
      return &ReadDibRow<16, false>;
    case 24:
      return &ReadDibRow<24, false>;
    default:
      return &ReadDibRow<32, false>;
  }
}

DibWriteFn PickDibWrite(int bits) {
  switch (bits) {
    case 1:
      return &WriteDibRow<1>;
    case 4:
      return &WriteDibRow<4>;
    case 8:
      return &WriteDibRow<8>;
    case 16:
      return &WriteDibRow<16>;
    case 24:
      return &WriteDibRow<24>;
    default:
      return &WriteDibRow<32>;
  }
}

// Writes DIB pixels into rows of `target`: DIB row `dibRow` (memory order of the bits given) of
// columns [x0, x0 + n) lands on target row `y` at column `dx`.
class CDibReader {
 public:
  // Keeps the pointer to the colour table, not a copy, so the caller's array must outlive the
  // reader. Prepare must succeed before the first Row.
  CDibReader(const DibLayout& d, const DWORD* table, PixelFormat target, bool rawIndices)
      : m_d(d), m_table(table), m_target(target), m_raw(rawIndices) {}

  // maxPixels is the largest n that Row may be given, as both buffers have that size. At least one
  // element is requested, so that a null pointer can only mean a lack of memory.
  bool Prepare(int maxPixels) {
    m_values = static_cast<DWORD*>(std::calloc(size_t(maxPixels ? maxPixels : 1), sizeof(DWORD)));
    m_read = PickDibRead(m_d.bitCount, m_raw);
    m_writeRaw = PickWriteRaw(m_target);
    m_convert = PickConvert(PixelFormat::Rgb32, m_target, false);
    m_targetContext = SystemColourContext(m_target);
    m_columns = static_cast<int*>(std::calloc(size_t(maxPixels ? maxPixels : 1), sizeof(int)));
    // An identity list: the conversion takes a source column for each pixel, and nothing is
    // stretched here.
    if (m_columns)
      for (int i = 0; i < maxPixels; ++i) m_columns[i] = i;
    return m_values && m_columns;
  }
  ~CDibReader() {
    std::free(m_values);
    std::free(m_columns);
  }
  CDibReader(const CDibReader&) = delete;
  CDibReader& operator=(const CDibReader&) = delete;

  void Row(const BYTE* dibRow, long long x0, int n, BYTE* target, size_t plane, int dx) {
    // The pixels are first unpacked to one DWORD each. Raw indices then go straight into the
    // target's row, while colours are treated as a 32-bit source row and converted to the target's
    // format.
    m_read(dibRow, x0, n, m_table, m_values);
    if (m_raw) {
      m_writeRaw(target, plane, dx, n, m_values);
    } else {
      m_convert(target, plane, dx, reinterpret_cast<const BYTE*>(m_values), 0, m_columns, n,
                m_sourceContext, m_targetContext, 0);
    }
  }

 private:
  DibLayout m_d;
  const DWORD* m_table;
  PixelFormat m_target;
  bool m_raw;
  DWORD* m_values = nullptr;
  int* m_columns = nullptr;
  DibReadFn m_read = nullptr;
  RawRowFn m_writeRaw = nullptr;
  ConvertFn m_convert = nullptr;
  ColourContext m_sourceContext;
  ColourContext m_targetContext;
};

// The scans of a call: which DIB scans the bits hold, clipped to the DIB's rows.
struct ScanRange {
  long long first;
  long long count;
};
// With 100 rows, a start of 90 and 20 lines, 10 scans remain. A start of 120 gives -20, which
// becomes 0, and callers treat that as nothing to do.
ScanRange ClipScans(const DibLayout& d, UINT startScan, UINT scanLines) {
  long long first = startScan;
  long long count = std::min<long long>(scanLines, d.height - first);
  if (count < 0) count = 0;
  return {first, count};
}

// Row (from the top) of DIB scan s.
long long TopRowOfScan(const DibLayout& d, long long s) { return d.topDown ? s : d.height - 1 - s; }

}  // namespace

DWORD DibRowBytes(LONG width, WORD bitCount) {
  if (width < 0) return 0;
  unsigned long long bits = (unsigned long long)width * bitCount;
  // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits, so (72 + 31)
  // / 32 = 3 DWORDs, or 12 bytes. The product is taken in 64 bits, and a negative width or a
  // result over 0x7FFFFFFF gives 0.
  unsigned long long bytes = (bits + 31) / 32 * 4;
  return bytes > 0x7FFFFFFF ? 0 : DWORD(bytes);
}

int SetDIBits(HDC hdc, HBITMAP bitmapHandle, UINT startScan, UINT scanLines, const void* bits,
              const BITMAPINFO* info, UINT colorUse) {
  HBITMAP b = AsBitmap(bitmapHandle);
  HDC dc = hdc ? AsDC(hdc) : nullptr;
  DibLayout d;
  // Stock bitmaps are refused as a target, and the layout is read last because the code below
  // relies on it being filled in.
  if (!b || b->stock || !bits || !ReadLayout(info, &d)) return 0;
  DWORD table[256];
  if (!ReadColorTable(d, dc, colorUse, table)) return 0;
  ScanRange scans = ClipScans(d, startScan, scanLines);
  if (scans.count == 0) return 0;
  // The narrower of the two widths is copied; bitmap columns to the right of the DIB keep their
  // pixels.
  int n = int(std::min<long long>(d.width, b->width));
  bool raw = SharesIndices(b->format, d.bitCount) && TableIsSystem(b->format, table, d.colors);
  CDibReader reader(d, table, b->format, raw);
  if (!reader.Prepare(n)) return 0;
  const BYTE* base = static_cast<const BYTE*>(bits);
  for (long long k = 0; k < scans.count; ++k) {
    long long y = TopRowOfScan(d, scans.first + k);
    // The two heights may differ, and rows are matched from the top. With a bottom-up DIB of 100
    // rows and a bitmap of 80, scan 0 is row 99 and is skipped, and scan 20 is the first to land,
    // on row 79. Skipped scans still count in the result.
    if (y < 0 || y >= b->height) continue;
    reader.Row(base + size_t(k) * d.stride, 0, n, b->Row(int(y)), b->planeBytes, 0);
  }
  return int(scans.count);
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT colorUse) {
  HDC dc = AsDC(hdc);
  DibLayout d;
  if (!dc || !bits || !ReadLayout(info, &d)) return 0;
  DWORD table[256];
  if (!ReadColorTable(d, dc, colorUse, table)) return 0;
  ScanRange scans = ClipScans(d, startScan, scanLines);
  if (scans.count == 0) return 0;
  HBITMAP b = dc->bitmap;
  // With nothing to draw the scans still count as processed, so the answer is their number and not
  // 0, which means failure.
  if (b->stock || width == 0 || height == 0) return int(scans.count);

  // Columns: dest x = xDest + i shows DIB column xSrc + i.
  RECT clip = DCClipBox(dc);
  long long w = std::min<long long>(width, 0x7FFFFFFF), h = std::min<long long>(height, 0x7FFFFFFF);
  // i0 and i1 bound the columns that lie inside the clip, the requested width and the DIB. With
  // xDest = -5, xSrc = 0 and a clip starting at 0, i0 is 5, so DIB column 5 lands on column 0.
  long long i0 = std::max({0LL, clip.left - (long long)xDest, -(long long)xSrc});
  long long i1 = std::min({w, clip.right - (long long)xDest, d.width - xSrc});
  if (i1 <= i0) return int(scans.count);
  int n = int(i1 - i0);

  bool raw = SharesIndices(b->format, d.bitCount) && TableIsSystem(b->format, table, d.colors);
  CDibReader reader(d, table, b->format, raw);
  if (!reader.Prepare(n)) return 0;
  const BYTE* base = static_cast<const BYTE*>(bits);
  // Rows are clipped to the context here; the test on `scan` below handles the limits of the DIB.
  long long j0 = std::max(0LL, clip.top - (long long)yDest);
  long long j1 = std::min(h, clip.bottom - (long long)yDest);
  for (long long j = j0; j < j1; ++j) {
    long long y = (long long)yDest + j;
    // The DIB's origin is its bottom-left corner when it is bottom-up, its top-left otherwise.
    long long scan = d.topDown ? (long long)ySrc + j : (long long)ySrc + (h - 1 - j);
    // A DIB may be sent in several bands, each call holding only some scans. Rows outside this
    // band are left alone. For a bottom-up DIB with h = 10 and ySrc = 0, the top row shows scan 9
    // and the bottom row scan 0.
    if (scan < scans.first || scan >= scans.first + scans.count) continue;
    // The bits begin at the band's first scan, so the offset counts from there and not from scan
    // 0.
    reader.Row(base + size_t(scan - scans.first) * d.stride, xSrc + i0, n, b->Row(int(y)),
               b->planeBytes, int(xDest + i0));
  }
  return int(scans.count);
}

int GetDIBits(HDC hdc, HBITMAP bitmapHandle, UINT startScan, UINT scanLines, LPVOID bits,
              LPBITMAPINFO info, UINT colorUse) {
  HBITMAP b = AsBitmap(bitmapHandle);
  if (!b || !info || colorUse != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& header = info->bmiHeader;
  bool core = header.biSize == sizeof(BITMAPCOREHEADER);
  if (!core && header.biSize < sizeof(BITMAPINFOHEADER)) return 0;

  // A zero bit count is a question about the bitmap: only the header is filled in, without a
  // colour table, and `bits` must be null.
  if (!core && header.biBitCount == 0) {
    if (bits) return 0;
    // Describe the bitmap.
    PixelFormatInfo f = FormatInfo(b->format);
    header.biWidth = b->width;
    header.biHeight = b->height;
    header.biPlanes = 1;
    header.biBitCount = WORD(f.planes * f.bitsPixel);
    header.biCompression = BI_RGB;
    header.biSizeImage = DibRowBytes(b->width, header.biBitCount) * DWORD(b->height);
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    return b->height;
  }

  DibLayout d;
  // From here the caller's header decides the format of the result, and its size fields give the
  // stride and row order.
  if (!ReadLayout(info, &d)) return 0;
  // Colour table of the result: the system palette of the bit count (black and white for 1 bit).
  PixelFormat tableFormat = d.bitCount == 1   ? PixelFormat::Mono1
                            : d.bitCount == 4 ? PixelFormat::Packed4
                                              : PixelFormat::Index8;
  UINT systemCount = 0;
  const PALETTEENTRY* system = d.bitCount <= 8 ? FormatPalette(tableFormat, &systemCount) : nullptr;
  // Above 8 bits d.colors is 0, so the null `system` is not read. The caller's buffer must have
  // room for the table after the header, even when no bits are requested.
  for (UINT i = 0; i < d.colors; ++i) {
    const PALETTEENTRY& e = system[i];
    if (d.core) {
      RGBTRIPLE t{e.peBlue, e.peGreen, e.peRed};
      std::memcpy(d.colorTable + 3 * i, &t, 3);
    } else {
      RGBQUAD q{e.peBlue, e.peGreen, e.peRed, 0};
      std::memcpy(d.colorTable + 4 * i, &q, 4);
    }
  }
  unsigned long long imageBytes = (unsigned long long)d.stride * d.height;
  // A size that does not fit in a DWORD is reported as 0.
  if (!core) header.biSizeImage = imageBytes > 0xFFFFFFFFull ? 0 : DWORD(imageBytes);
  if (!bits) return int(std::min<long long>(d.height, 0x7FFFFFFF));

  long long first = startScan;
  long long count = std::min<long long>({(long long)scanLines, (long long)b->height - first});
  if (count <= 0) return 0;
  int n = int(std::min<long long>(d.width, b->width));
  // The table was just written from the system palette, so its contents need no comparison. Its
  // length does: with fewer entries, a raw index could point past the end.
  bool raw = SharesIndices(b->format, d.bitCount) && d.colors == systemCount;
  // Palette results take the nearest entry among the colours the table holds.
  CNearestCache* nearest = nullptr;
  CNearestCache* own = nullptr;
  if (d.bitCount <= 8 && !raw) {
    if (d.colors == systemCount) {
      nearest = SystemNearestCache(tableFormat);
    } else {
      // A shortened table needs a cache of its own, so that each result is an index the caller's
      // table holds. `own` is set only in this case and must be deleted on each later return; the
      // shared cache must not be.
      own = new (std::nothrow) CNearestCache(system, d.colors);
      if (!own) return 0;
      nearest = own;
    }
  }
  CScratchBuffer values(size_t(n) * sizeof(DWORD)), columns(size_t(n) * sizeof(int));
  if (!values.Bytes() || !columns.Bytes()) {
    delete own;
    return 0;
  }
  DWORD* v = values.As<DWORD>();
  int* cols = columns.As<int>();
  for (int i = 0; i < n; ++i) cols[i] = i;
  RawRowFn readRaw = PickReadRaw(b->format);
  ConvertFn toColour = PickConvert(b->format, PixelFormat::Rgb32);
  ColourContext sc = SystemColourContext(b->format), dc;
  DibWriteFn write = PickDibWrite(d.bitCount);
  BYTE* out = static_cast<BYTE*>(bits);
  // Scans count from the bitmap's bottom for a bottom-up result, from its top for a top-down one.
  for (long long k = 0; k < count; ++k) {
    long long s = first + k;
    long long y = d.topDown ? s : b->height - 1 - s;
    BYTE* row = out + size_t(k) * d.stride;
    // Clears the padding at the row's end and any columns of a DIB wider than the bitmap, which
    // the write below does not reach.
    std::memset(row, 0, d.stride);
    if (raw) {
      readRaw(b->Row(int(y)), b->planeBytes, 0, n, v);
    } else {
      // The colours land in the buffer that `v` points to, and for palette results each is then
      // replaced in place by its nearest index.
      toColour(values.Bytes(), 0, 0, b->Row(int(y)), b->planeBytes, cols, n, sc, dc, 0);
      if (nearest)
        for (int i = 0; i < n; ++i) v[i] = nearest->Lookup(v[i]);
    }
    write(v, n, row);
  }
  delete own;
  return int(count);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT colorUse) {
  if (!header) return nullptr;
  HDC dc = nullptr;
  // A null context is allowed and leads to the screen's format, but a handle that is not a context
  // fails the call.
  if (hdc && !(dc = AsDC(hdc))) return nullptr;
  long long width, height;
  if (header->biSize == sizeof(BITMAPCOREHEADER)) {
    const BITMAPCOREHEADER* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
    width = core->bcWidth;
    height = core->bcHeight;
  } else if (header->biSize >= sizeof(BITMAPINFOHEADER)) {
    width = header->biWidth;
    height = header->biHeight < 0 ? -(long long)header->biHeight : header->biHeight;
  } else {
    return nullptr;
  }
  if (width < 0 || height < 0) return nullptr;
  // A window's or the screen's format; a memory context makes one in the screen's format.
  PixelFormat format = dc && dc->kind == DCKind::Surface ? dc->bitmap->format : ScreenPixelFormat();
  // An empty size gives the shared stock bitmap, before the bits or `info` are looked at.
  if (width == 0 || height == 0) return StockMonoBitmap();
  HBITMAP b = NewBitmap(format, width, height);
  if (!b) return nullptr;
  if ((init & CBM_INIT) && bits) {
    // The new bitmap is deleted if the bits cannot be set, so the caller gets either a filled
    // bitmap or null.
    if (!info || SetDIBits(dc, b, 0, UINT(height), bits, info, colorUse) == 0) {
      DeleteObject(b);
      return nullptr;
    }
  }
  return b;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT colorUse, DWORD rop) {
  HDC dc = AsDC(hdc);
  DibLayout d;
  if (!dc || !bits || !ReadLayout(info, &d)) return 0;
  // Through a bitmap in the destination's format, then StretchBlt's clipping and raster ops.
  HBITMAP temp = NewBitmap(dc->bitmap->format, d.width, d.height);
  if (!temp) return 0;
  int result = 0;
  // The whole DIB is converted, not just the source rectangle. The destination's context is passed
  // so that a table of palette indices is resolved with its palette.
  if (SetDIBits(dc, temp, 0, UINT(d.height), bits, info, colorUse)) {
    HDC source = CreateCompatibleDC(hdc);
    if (source) {
      SelectObject(source, temp);
      // Turns the source origin into a row from the top. For a bottom-up DIB of 100 rows, ySrc =
      // 10 and srcHeight = 20 give 70: rows 70 to 89 are scans 29 down to 10.
      long long top = d.topDown ? ySrc : d.height - (long long)ySrc - srcHeight;
      if (StretchBlt(hdc, xDest, yDest, destWidth, destHeight, source, xSrc, int(top), srcWidth,
                     srcHeight, rop))
        result = int(d.height);
      // The context goes before the bitmap, so that `temp` is no longer selected anywhere when it
      // is deleted.
      DeleteDC(source);
    }
  }
  DeleteObject(temp);
  return result;
}
