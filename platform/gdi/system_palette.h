// The system palettes of the palette screens, the one place tests and tools read them from.
#pragma once

#include "platform/gdi/gdi_types.h"

// 8-bit screens: 0 black, 1-9 and 246-254 the static colours, 10-225 a 6x6x6 cube
// (10 + 36r + 6g + b, levels 0, 51, ..., 255), 226-245 twenty greys, 255 white.
extern const PALETTEENTRY (&g_systemPalette256)[256];
// 4-bit screens (packed and planar): the 16-colour order, 0 black ... 15 white.
extern const PALETTEENTRY (&g_systemPalette16)[16];

// The index of `entries` nearest to `color` by squared RGB distance, the lowest index on ties;
// CLR_INVALID for an empty table. Only the low 24 bits of `color` are read.
UINT NearestPaletteIndex(const PALETTEENTRY* entries, UINT count, COLORREF color);
