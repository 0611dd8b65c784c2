// A palette chosen for one picture, by libimagequant.
#pragma once

#include "imaging/engine_bitmap.h"

// At most `nMaxColors` (2..256) entries for the picture into `pEntries`; their number into
// `pCount`. L_SUCCESS, L_ERROR_NO_MEMORY, or L_ERROR_FAILURE when the quantiser gives up.
int BuildOptimizedPalette(const LBITMAPHANDLE* pBitmap, int nMaxColors, RGBQUAD* pEntries,
                          int* pCount);
