// Pixel addressing and colour conversion per format: the one helper every pixel loop uses. Each
// loop is instantiated per format, so nothing here is chosen per pixel.
#pragma once

#include <cstring>

#include "platform/gdi/pixel_format.h"

// Colours inside the loops are "BGRX" words: blue in bits 0-7, green 8-15, red 16-23, as the
// bytes of a 32-bit pixel read little-endian.
inline DWORD BgrxFromColorRef(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ColorRefFromBgrx(DWORD v) {
  return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

// Pixel x of a row of a bitmap, given the row's bytes and, for planar formats, the bytes of one
// plane. kPlanes and kBits (per pixel and plane) tell the spans how a run of pixels is laid out.
template <PixelFormat F>
struct Pixel;

template <>
struct Pixel<PixelFormat::Mono1> {
  static constexpr int kPlanes = 1, kBits = 1;
  static DWORD Get(const BYTE* row, size_t, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
  static void Set(BYTE* row, size_t, int x, DWORD v) {
    BYTE bit = BYTE(0x80 >> (x & 7));
    row[x >> 3] = BYTE((row[x >> 3] & ~bit) | (v & 1 ? bit : 0));
  }
};

template <>
struct Pixel<PixelFormat::Packed4> {
  static constexpr int kPlanes = 1, kBits = 4;
  static DWORD Get(const BYTE* row, size_t, int x) {
    return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
  }
  static void Set(BYTE* row, size_t, int x, DWORD v) {
    BYTE& b = row[x >> 1];
    b = x & 1 ? BYTE((b & 0xF0) | (v & 0x0F)) : BYTE((b & 0x0F) | ((v & 0x0F) << 4));
  }
};

// Bit k of the index lives in plane k, leftmost pixel in the most significant bit.
template <>
struct Pixel<PixelFormat::Planar4> {
  static constexpr int kPlanes = 4, kBits = 1;
  static DWORD Get(const BYTE* row, size_t plane, int x) {
    int shift = 7 - (x & 7);
    size_t i = size_t(x >> 3);
    return ((row[i] >> shift) & 1) | (((row[i + plane] >> shift) & 1) << 1) |
           (((row[i + 2 * plane] >> shift) & 1) << 2) | (((row[i + 3 * plane] >> shift) & 1) << 3);
  }
  static void Set(BYTE* row, size_t plane, int x, DWORD v) {
    BYTE bit = BYTE(0x80 >> (x & 7));
    size_t i = size_t(x >> 3);
    for (int k = 0; k < 4; ++k) {
      BYTE& b = row[i + k * plane];
      b = BYTE((b & ~bit) | ((v >> k) & 1 ? bit : 0));
    }
  }
};

template <>
struct Pixel<PixelFormat::Index8> {
  static constexpr int kPlanes = 1, kBits = 8;
  static DWORD Get(const BYTE* row, size_t, int x) { return row[x]; }
  static void Set(BYTE* row, size_t, int x, DWORD v) { row[x] = BYTE(v); }
};

struct Pixel16 {
  static constexpr int kPlanes = 1, kBits = 16;
  static DWORD Get(const BYTE* row, size_t, int x) {
    return DWORD(row[2 * x]) | (DWORD(row[2 * x + 1]) << 8);
  }
  static void Set(BYTE* row, size_t, int x, DWORD v) {
    row[2 * x] = BYTE(v);
    row[2 * x + 1] = BYTE(v >> 8);
  }
};
template <>
struct Pixel<PixelFormat::Rgb555> : Pixel16 {};
template <>
struct Pixel<PixelFormat::Rgb565> : Pixel16 {};

template <>
struct Pixel<PixelFormat::Rgb24> {
  static constexpr int kPlanes = 1, kBits = 24;
  static DWORD Get(const BYTE* row, size_t, int x) {
    const BYTE* p = row + 3 * size_t(x);
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16);
  }
  static void Set(BYTE* row, size_t, int x, DWORD v) {
    BYTE* p = row + 3 * size_t(x);
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
  }
};

template <>
struct Pixel<PixelFormat::Rgb32> {
  static constexpr int kPlanes = 1, kBits = 32;
  static DWORD Get(const BYTE* row, size_t, int x) {
    DWORD v;
    std::memcpy(&v, row + 4 * size_t(x), 4);
    return v;
  }
  static void Set(BYTE* row, size_t, int x, DWORD v) { std::memcpy(row + 4 * size_t(x), &v, 4); }
};
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read little-endian");

// Exact nearest-index lookup for one palette, with a cache of recent colours.
class CNearestCache {
 public:
  CNearestCache(const PALETTEENTRY* entries, UINT count);
  ~CNearestCache();
  CNearestCache(const CNearestCache&) = delete;
  CNearestCache& operator=(const CNearestCache&) = delete;
  DWORD Lookup(DWORD bgrx) {
    bgrx &= 0xFFFFFF;
    if (m_pKeys || (!m_bTablesTried && MakeTables())) {
      DWORD slot = (bgrx * 2654435761u) >> (32 - kBits);
      if (m_pKeys[slot] == bgrx) return m_pValues[slot];
      DWORD v = Search(bgrx);
      m_pKeys[slot] = bgrx;
      m_pValues[slot] = BYTE(v);
      return v;
    }
    return Search(bgrx);
  }

 private:
  static constexpr int kBits = 16;
  DWORD Search(DWORD bgrx) const;
  bool MakeTables();
  const PALETTEENTRY* m_pEntries;
  UINT m_nCount;
  DWORD* m_pKeys = nullptr;
  BYTE* m_pValues = nullptr;
  bool m_bTablesTried = false;
};

// The colour side of a format in one operation: what each palette index (or monochrome bit)
// shows, and how colours become indices.
struct ColourContext {
  const DWORD* toBgrx = nullptr;     // index -> colour for palette formats
  CNearestCache* nearest = nullptr;  // colour -> index for palette formats
  DWORD monoWhiteBgrx = 0xFFFFFF;    // a colour source drawn on monochrome: this colour gives 1
};

// The thread's caches and tables for the system palettes and the black-and-white pair.
const DWORD* SystemBgrxTable(PixelFormat format);
CNearestCache* SystemNearestCache(PixelFormat format);
// The context of `format` with its system palette: monochrome pixels are black (0) and white (1).
ColourContext SystemColourContext(PixelFormat format);

template <PixelFormat F>
inline DWORD ToBgrx(DWORD raw, const ColourContext& c) {
  if constexpr (F == PixelFormat::Rgb32 || F == PixelFormat::Rgb24) {
    return raw & 0xFFFFFF;
  } else if constexpr (F == PixelFormat::Rgb565) {
    DWORD r = (raw >> 11) & 31, g = (raw >> 5) & 63, b = raw & 31;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
  } else if constexpr (F == PixelFormat::Rgb555) {
    DWORD r = (raw >> 10) & 31, g = (raw >> 5) & 31, b = raw & 31;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
  } else {
    return c.toBgrx[raw];
  }
}

template <PixelFormat F>
inline DWORD FromBgrx(DWORD bgrx, const ColourContext& c) {
  if constexpr (F == PixelFormat::Rgb32 || F == PixelFormat::Rgb24) {
    return bgrx & 0xFFFFFF;
  } else if constexpr (F == PixelFormat::Rgb565) {
    return (((bgrx >> 19) & 31) << 11) | (((bgrx >> 10) & 63) << 5) | ((bgrx >> 3) & 31);
  } else if constexpr (F == PixelFormat::Rgb555) {
    return (((bgrx >> 19) & 31) << 10) | (((bgrx >> 11) & 31) << 5) | ((bgrx >> 3) & 31);
  } else {
    return c.nearest->Lookup(bgrx);
  }
}

// Runs fn.template operator()<F>() for a format known only at run time: the one place a format
// is switched on, once per operation.
template <class Fn>
inline auto DispatchFormat(PixelFormat format, Fn&& fn) {
  switch (format) {
    case PixelFormat::Mono1:
      return fn.template operator()<PixelFormat::Mono1>();
    case PixelFormat::Packed4:
      return fn.template operator()<PixelFormat::Packed4>();
    case PixelFormat::Planar4:
      return fn.template operator()<PixelFormat::Planar4>();
    case PixelFormat::Index8:
      return fn.template operator()<PixelFormat::Index8>();
    case PixelFormat::Rgb555:
      return fn.template operator()<PixelFormat::Rgb555>();
    case PixelFormat::Rgb565:
      return fn.template operator()<PixelFormat::Rgb565>();
    case PixelFormat::Rgb24:
      return fn.template operator()<PixelFormat::Rgb24>();
    case PixelFormat::Rgb32:
      break;
  }
  return fn.template operator()<PixelFormat::Rgb32>();
}

// A device colour (COLORREF, PALETTEINDEX or PALETTERGB) as a raw pixel of `format` in `hdc`:
// palette formats take the nearest system index, monochrome the nearer of black and white.
DWORD ColorToRaw(HDC hdc, PixelFormat format, COLORREF color);
// The colour a raw pixel of `format` shows (monochrome: black or white).
COLORREF RawToColor(PixelFormat format, DWORD raw);
