// Logical palettes: the default one, CreatePalette and the entry calls.
#include "platform/gdi/palette_object.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi/system_palette.h"

namespace {

// Lives for the whole process: the twenty static colours of the system palette.
HPALETTE__* MakeDefaultPalette() {
  static PALETTEENTRY entries[20];
  static HPALETTE__ p{{OBJ_PAL, true}, 20, entries};
  // The static colours sit at both ends of the system palette: 0-9 keep their index, and 246-255
  // become 10-19.
  for (int i = 0; i < 10; ++i) {
    entries[i] = g_systemPalette256[i];
    entries[10 + i] = g_systemPalette256[246 + i];
  }
  return &p;
}

}  // namespace

HPALETTE StockPalette() {
  static HPALETTE__* stock = MakeDefaultPalette();
  return static_cast<HPALETTE>(RegisterStockObject(stock));
}

UINT CopyPaletteEntries(const PALETTEENTRY* table, UINT size, UINT start, UINT count,
                        LPPALETTEENTRY entries) {
  // A size query ignores start and count, so it is answered before the range check.
  if (!entries) return size;
  if (start >= size) return 0;
  // Since start < size, the subtraction cannot wrap: size 20, start 15 and count 10 copy 5
  // entries.
  UINT n = std::min(count, size - start);
  std::memcpy(entries, table + start, n * sizeof(PALETTEENTRY));
  return n;
}

// The caller's block must hold palNumEntries entries, although palPalEntry is declared with one.
// With zero entries the palette is still created, its entries pointer left null by the value
// initialisation.
HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300) return nullptr;
  HPALETTE palette = new (std::nothrow) HPALETTE__{};
  if (!palette) return nullptr;
  palette->type = OBJ_PAL;
  palette->count = lp->palNumEntries;
  if (palette->count) {
    palette->entries = new (std::nothrow) PALETTEENTRY[palette->count];
    if (!palette->entries) {
      delete palette;
      return nullptr;
    }
    std::memcpy(palette->entries, lp->palPalEntry, palette->count * sizeof(PALETTEENTRY));
  }
  // RegisterObject frees the object when it fails, so it must not be deleted again here.
  return RegisterObject(palette) ? palette : nullptr;
}

BOOL ResizePalette(HPALETTE handle, UINT entries) {
  HPALETTE p = AsPalette(handle);
  // The stock palette's entries are a static array, which the delete[] below must never reach. The
  // upper limit is the largest count that palNumEntries can hold.
  if (!p || p->stock || entries > 0xFFFF) return FALSE;
  PALETTEENTRY* resized = nullptr;
  if (entries) {
    resized = new (std::nothrow) PALETTEENTRY[entries]();  // new entries are black
    // The old entries are still in place here, so a failed resize changes nothing.
    if (!resized) return FALSE;
    std::memcpy(resized, p->entries, std::min(entries, p->count) * sizeof(PALETTEENTRY));
  }
  delete[] p->entries;
  p->entries = resized;
  p->count = entries;
  return TRUE;
}

UINT SetPaletteEntries(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* entries) {
  HPALETTE p = AsPalette(handle);
  // Refusing start >= count also covers an empty palette and keeps the subtraction below from
  // wrapping.
  if (!p || p->stock || !entries || start >= p->count) return 0;
  UINT n = std::min(count, p->count - start);
  std::memcpy(p->entries + start, entries, n * sizeof(PALETTEENTRY));
  return n;
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
  HPALETTE p = AsPalette(handle);
  return p ? CopyPaletteEntries(p->entries, p->count, start, count, entries) : 0;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF color) {
  HPALETTE p = AsPalette(handle);
  if (!p) return CLR_INVALID;
  return NearestPaletteIndex(p->entries, p->count, color);
}
