// Shared pieces of the GDI tests: the screen formats with their expected properties, a scoped
// screen format, and colours computed from the system palette tables.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/system_palette.h"

struct ScreenCase {
  const char* name;
  int bitsPixel;
  int planes;
  int sizePalette;
};

inline const std::vector<ScreenCase>& AllScreens() {
  static const std::vector<ScreenCase> cases = {
      {"32", 32, 1, 0}, {"24", 24, 1, 0}, {"565", 16, 1, 0},     {"555", 16, 1, 0},
      {"8", 8, 1, 256}, {"4", 4, 1, 16},  {"4planar", 1, 4, 16},
  };
  return cases;
}

// Sets the screen for one test and puts the default back afterwards.
class ScopedScreen {
 public:
  explicit ScopedScreen(const char* name) { EXPECT_TRUE(SetScreenFormat(name)) << name; }
  ~ScopedScreen() {
    SetScreenFormat(ScreenFormat::Bits32);
    SetScreenSize(kDefaultScreenWidth, kDefaultScreenHeight);
  }
};

// The colour a palette screen shows for `color`, computed here from the tables: the lowest index
// at the least squared distance.
inline COLORREF ExpectedPaletteColour(const PALETTEENTRY* table, int count, COLORREF color) {
  int best = 0, bestD = 1 << 30;
  for (int i = 0; i < count; ++i) {
    int dr = table[i].peRed - GetRValue(color), dg = table[i].peGreen - GetGValue(color),
        db = table[i].peBlue - GetBValue(color);
    int d = dr * dr + dg * dg + db * db;
    if (d < bestD) bestD = d, best = i;
  }
  return RGB(table[best].peRed, table[best].peGreen, table[best].peBlue);
}

// What a screen of `name` shows for `color`, computed independently of the library.
inline COLORREF ExpectedScreenColour(const std::string& name, COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  auto widen5 = [](int v) { return (v << 3) | (v >> 2); };
  auto widen6 = [](int v) { return (v << 2) | (v >> 4); };
  if (name == "32" || name == "24") return c & 0xFFFFFF;
  if (name == "565") return RGB(widen5(r >> 3), widen6(g >> 2), widen5(b >> 3));
  if (name == "555") return RGB(widen5(r >> 3), widen5(g >> 3), widen5(b >> 3));
  if (name == "8") return ExpectedPaletteColour(g_systemPalette256, 256, c);
  return ExpectedPaletteColour(g_systemPalette16, 16, c);
}

// A memory context with a bitmap of the screen's format selected, freed at the end of the scope.
class ScreenBitmap {
 public:
  ScreenBitmap(int width, int height) {
    HDC screen = CreateCompatibleDC(nullptr);
    m_dc = CreateCompatibleDC(screen);
    DeleteDC(screen);
    m_bitmap = CreateBitmap(width, height, UINT(ScreenPlanes()), UINT(ScreenBits()), nullptr);
    if (m_bitmap) SelectObject(m_dc, m_bitmap);
  }
  ScreenBitmap(HBITMAP bitmap) : m_bitmap(bitmap) {
    m_dc = CreateCompatibleDC(nullptr);
    if (m_bitmap) SelectObject(m_dc, m_bitmap);
  }
  ~ScreenBitmap() {
    DeleteDC(m_dc);
    if (m_bitmap) DeleteObject(m_bitmap);
  }
  ScreenBitmap(const ScreenBitmap&) = delete;
  ScreenBitmap& operator=(const ScreenBitmap&) = delete;

  HDC dc() const { return m_dc; }
  HBITMAP bitmap() const { return m_bitmap; }
  std::vector<BYTE> Bits() const {
    BITMAP bm{};
    GetObject(m_bitmap, sizeof bm, &bm);
    std::vector<BYTE> bytes(size_t(bm.bmWidthBytes) * bm.bmHeight * bm.bmPlanes);
    GetBitmapBits(m_bitmap, LONG(bytes.size()), bytes.data());
    return bytes;
  }
  void SetBits(const std::vector<BYTE>& bytes) {
    SetBitmapBits(m_bitmap, DWORD(bytes.size()), bytes.data());
  }

  static int ScreenBits() {
    HDC dc = CreateCompatibleDC(nullptr);
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    DeleteDC(dc);
    return bits;
  }
  static int ScreenPlanes() {
    HDC dc = CreateCompatibleDC(nullptr);
    int planes = GetDeviceCaps(dc, PLANES);
    DeleteDC(dc);
    return planes;
  }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
};

// Deterministic bytes for raw-bit tests.
inline std::vector<BYTE> PatternBytes(size_t n, unsigned seed) {
  std::vector<BYTE> v(n);
  unsigned x = seed * 2654435761u + 1;
  for (BYTE& b : v) {
    x = x * 1103515245u + 12345u;
    b = BYTE(x >> 16);
  }
  return v;
}

// Raw pixels of GetBitmapBits memory, read by the layout rules independently of the library.
struct RawLayout {
  int bits;    // per plane
  int planes;  // 1 or 4
  int width;
  size_t PlaneBytes() const { return (size_t(width) * bits + 15) / 16 * 2; }
  size_t RowBytes() const { return PlaneBytes() * planes; }

  DWORD Get(const std::vector<BYTE>& m, int x, int y) const {
    const BYTE* row = m.data() + RowBytes() * y;
    if (planes == 4) {
      DWORD v = 0;
      for (int k = 0; k < 4; ++k)
        v |= DWORD((row[k * PlaneBytes() + x / 8] >> (7 - x % 8)) & 1) << k;
      return v;
    }
    switch (bits) {
      case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
      case 4:
        return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
      case 8:
        return row[x];
      case 16:
        return row[2 * x] | (row[2 * x + 1] << 8);
      case 24:
        return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
      default:
        return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) |
               (DWORD(row[4 * x + 3]) << 24);
    }
  }
};

inline RawLayout LayoutOf(HBITMAP bitmap) {
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  return RawLayout{bm.bmBitsPixel, bm.bmPlanes, bm.bmWidth};
}

// The formats a bitmap can have, by planes and bits (16-bit as the screen at creation makes it).
struct BitmapFormatCase {
  const char* name;
  const char* screen;  // the screen that is current when the bitmap is made
  UINT planes;
  UINT bits;
};

inline const std::vector<BitmapFormatCase>& AllBitmapFormats() {
  static const std::vector<BitmapFormatCase> cases = {
      {"32", "32", 1, 32}, {"24", "24", 1, 24}, {"565", "565", 1, 16},        {"555", "555", 1, 16},
      {"8", "8", 1, 8},    {"4", "4", 1, 4},    {"4planar", "4planar", 4, 1}, {"mono", "32", 1, 1},
  };
  return cases;
}

inline HBITMAP MakeBitmap(const BitmapFormatCase& f, int width, int height) {
  ScreenFormat saved = GetScreenFormat();
  SetScreenFormat(f.screen);
  HBITMAP b = CreateBitmap(width, height, f.planes, f.bits, nullptr);
  SetScreenFormat(saved);
  return b;
}
