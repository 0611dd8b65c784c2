#include "platform/gdi/pixel_access.h"

#include <new>

#include "platform/gdi/device_context.h"
#include "platform/gdi/system_palette.h"

CNearestCache::CNearestCache(const PALETTEENTRY* entries, UINT count)
    : m_pEntries(entries), m_nCount(count) {}

// The tables come with the first lookup: a context that only shows colours never needs them.
bool CNearestCache::MakeTables() {
  m_bTablesTried = true;
  m_pKeys = new (std::nothrow) DWORD[size_t(1) << kBits];
  m_pValues = new (std::nothrow) BYTE[size_t(1) << kBits];
  if (!m_pKeys || !m_pValues) {
    delete[] m_pKeys;
    delete[] m_pValues;
    m_pKeys = nullptr;
    m_pValues = nullptr;
    return false;
  }
  // No colour has a bit above 23, so this key never matches.
  for (size_t i = 0; i < (size_t(1) << kBits); ++i) m_pKeys[i] = 0xFFFFFFFFu;
  return true;
}

CNearestCache::~CNearestCache() {
  delete[] m_pKeys;
  delete[] m_pValues;
}

namespace {

// The 256-entry system palette is a 6x6x6 cube (10 + 36r + 6g + b) plus 40 other entries. The
// cube's nearest point is the per-channel nearest level, unique since no channel value lies
// halfway between two levels; so only it and the other 40 can be nearest.
DWORD NearestSystem256(DWORD bgrx) {
  int r = int((bgrx >> 16) & 0xFF), g = int((bgrx >> 8) & 0xFF), b = int(bgrx & 0xFF);
  auto level = [](int v) { return (v + 25) / 51; };
  int cube = 10 + 36 * level(r) + 6 * level(g) + level(b);
  int best = -1, bestDistance = 0x7FFFFFFF;
  auto consider = [&](int i) {
    const PALETTEENTRY& e = g_systemPalette256[i];
    int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance || (d == bestDistance && i < best)) {
      bestDistance = d;
      best = i;
    }
  };
  for (int i = 0; i < 10; ++i) consider(i);
  consider(cube);
  for (int i = 226; i < 256; ++i) consider(i);
  return DWORD(best);
}

}  // namespace

DWORD CNearestCache::Search(DWORD bgrx) const {
  if (m_pEntries == g_systemPalette256 && m_nCount == 256) return NearestSystem256(bgrx);
  UINT i = NearestPaletteIndex(m_pEntries, m_nCount, ColorRefFromBgrx(bgrx));
  return i == CLR_INVALID ? 0 : i;
}

namespace {

struct BgrxTables {
  DWORD mono[2];
  DWORD sixteen[16];
  DWORD full[256];
  BgrxTables() {
    mono[0] = 0;
    mono[1] = 0xFFFFFF;
    for (int i = 0; i < 16; ++i) {
      const PALETTEENTRY& e = g_systemPalette16[i];
      sixteen[i] = (DWORD(e.peRed) << 16) | (DWORD(e.peGreen) << 8) | e.peBlue;
    }
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY& e = g_systemPalette256[i];
      full[i] = (DWORD(e.peRed) << 16) | (DWORD(e.peGreen) << 8) | e.peBlue;
    }
  }
};

const BgrxTables& Tables() {
  static const BgrxTables tables;
  return tables;
}

}  // namespace

const DWORD* SystemBgrxTable(PixelFormat format) {
  switch (format) {
    case PixelFormat::Mono1:
      return Tables().mono;
    case PixelFormat::Packed4:
    case PixelFormat::Planar4:
      return Tables().sixteen;
    case PixelFormat::Index8:
      return Tables().full;
    default:
      return nullptr;
  }
}

CNearestCache* SystemNearestCache(PixelFormat format) {
  UINT count;
  const PALETTEENTRY* entries = FormatPalette(format, &count);
  if (!entries) return nullptr;
  // One cache per thread and palette: the caches are written while they are read. Each is made
  // only when its palette is first asked for, as each holds a third of a megabyte.
  if (count == 2) {
    thread_local CNearestCache mono(entries, 2);
    return &mono;
  }
  if (count == 16) {
    thread_local CNearestCache sixteen(g_systemPalette16, 16);
    return &sixteen;
  }
  thread_local CNearestCache full(g_systemPalette256, 256);
  return &full;
}

ColourContext SystemColourContext(PixelFormat format) {
  ColourContext c;
  c.toBgrx = SystemBgrxTable(format);
  c.nearest = SystemNearestCache(format);
  return c;
}

DWORD ColorToRaw(HDC hdc, PixelFormat format, COLORREF color) {
  if ((color >> 24) == 0x01) {  // PALETTEINDEX
    UINT index = color & 0xFFFF;
    UINT count;
    if (FormatPalette(format, &count)) return index < count ? index : 0;
    HPALETTE palette = hdc ? hdc->palette : nullptr;
    color = 0;
    if (palette && index < palette->count) {
      const PALETTEENTRY& e = palette->entries[index];
      color = RGB(e.peRed, e.peGreen, e.peBlue);
    }
  }
  DWORD bgrx = BgrxFromColorRef(color & 0xFFFFFF);
  return DispatchFormat(format, [&]<PixelFormat F>() {
    ColourContext c = SystemColourContext(F);
    return FromBgrx<F>(bgrx, c);
  });
}

COLORREF RawToColor(PixelFormat format, DWORD raw) {
  return DispatchFormat(format, [&]<PixelFormat F>() {
    ColourContext c = SystemColourContext(F);
    return ColorRefFromBgrx(ToBgrx<F>(raw, c));
  });
}
