// Two helpers for callers that hold device-independent bitmaps: the size of the colour table after
// a DIB header, and a device bitmap turned into a packed DIB in global memory.
#pragma once

#include "lumora/lumora_api.h"
#include "platform/types.h"

// Bytes of the colour table after the header at `pHeader`: 4-byte entries after a 40-byte header,
// 3-byte ones after any other (read with the 12-byte core layout).
LUMORA_API WORD PaletteSize(const char* pHeader);
// A packed DIB (40-byte header, colour table, rows padded to 32 bits) of `hBitmap` in a movable
// global block that the caller frees with GlobalFree; 16- and 32-bit bitmaps become 24-bit DIBs.
// Null on any failure.
LUMORA_API void* BitmapToDIB(HBITMAP hBitmap, HPALETTE hPalette);
