/*
 * Builds the 256-colour and 16-colour system palettes at compile time and searches palettes for
 * the nearest colour. Because the tables are constants, they are usable even while other static
 * objects are still being initialised. The public names are references that keep the array bounds.
 */
#include "platform/gdi/system_palette.h"

namespace {

struct Table256 {
  PALETTEENTRY e[256];
};
struct Table16 {
  PALETTEENTRY e[16];
};

constexpr PALETTEENTRY Entry(int r, int g, int b) {
  return PALETTEENTRY{BYTE(r), BYTE(g), BYTE(b), 0};
}

constexpr Table256 Make256() {
  Table256 t{};
  const PALETTEENTRY low[10] = {Entry(0, 0, 0),      Entry(128, 0, 0),     Entry(0, 128, 0),
                                Entry(128, 128, 0),  Entry(0, 0, 128),     Entry(128, 0, 128),
                                Entry(0, 128, 128),  Entry(192, 192, 192), Entry(192, 220, 192),
                                Entry(166, 202, 240)};
  const PALETTEENTRY high[10] = {Entry(255, 251, 240), Entry(160, 160, 164), Entry(128, 128, 128),
                                 Entry(255, 0, 0),     Entry(0, 255, 0),     Entry(255, 255, 0),
                                 Entry(0, 0, 255),     Entry(255, 0, 255),   Entry(0, 255, 255),
                                 Entry(255, 255, 255)};
  // The static colours occupy both ends, 0 to 9 and 246 to 255, leaving the middle to the cube and
  // the greys.
  for (int i = 0; i < 10; ++i) {
    t.e[i] = low[i];
    t.e[246 + i] = high[i];
  }
  // For r = 1, g = 2, b = 3 the index is 10 + 36 + 12 + 3 = 61 and the colour (51, 102, 153). The
  // last cube entry is 10 + 180 + 30 + 5 = 225.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) t.e[10 + 36 * r + 6 * g + b] = Entry(51 * r, 51 * g, 51 * b);
  for (int k = 0; k < 20; ++k) {
    // Runs from 12 at k = 0 to 243 at k = 19, so the greys repeat neither black nor white.
    int v = (255 * (k + 1) * 2 + 21) / 42;  // 255 * (k + 1) / 21, rounded
    t.e[226 + k] = Entry(v, v, v);
  }
  return t;
}

constexpr Table16 Make16() {
  return Table16{{Entry(0, 0, 0), Entry(128, 0, 0), Entry(0, 128, 0), Entry(128, 128, 0),
                  Entry(0, 0, 128), Entry(128, 0, 128), Entry(0, 128, 128), Entry(192, 192, 192),
                  Entry(128, 128, 128), Entry(255, 0, 0), Entry(0, 255, 0), Entry(255, 255, 0),
                  Entry(0, 0, 255), Entry(255, 0, 255), Entry(0, 255, 255), Entry(255, 255, 255)}};
}

constexpr Table256 kTable256 = Make256();
constexpr Table16 kTable16 = Make16();

}  // namespace

const PALETTEENTRY (&g_systemPalette256)[256] = kTable256.e;
const PALETTEENTRY (&g_systemPalette16)[16] = kTable16.e;

UINT NearestPaletteIndex(const PALETTEENTRY* entries, UINT count, COLORREF color) {
  if (!entries || count == 0) return CLR_INVALID;
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  UINT best = 0;
  // The largest possible distance is 3 * 255 * 255 = 195075, so the sums fit an int and the first
  // entry always replaces this start value.
  int bestDistance = 0x7FFFFFFF;
  for (UINT i = 0; i < count; ++i) {
    int dr = entries[i].peRed - r, dg = entries[i].peGreen - g, db = entries[i].peBlue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {  // strictly nearer: the lowest index wins ties
      bestDistance = d;
      best = i;
      // Nothing later can be nearer, and a later equal match would lose the tie anyway.
      if (d == 0) break;
    }
  }
  return best;
}
