// The record behind an HPALETTE, for the gdi and user layers only.
#pragma once

#include "platform/gdi/gdi_handles.h"

struct HPALETTE__ : GdiObject {
  UINT count;
  PALETTEENTRY* entries;  // count entries (null when count is 0)
};

HPALETTE StockPalette();
// Copies entries [start, start + count) of a table of `size` in the manner of GetPaletteEntries:
// the table's size when `entries` is null, else how many were copied.
UINT CopyPaletteEntries(const PALETTEENTRY* table, UINT size, UINT start, UINT count,
                        LPPALETTEENTRY entries);
