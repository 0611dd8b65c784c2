// The vector kernel of the TIFF decoder's 24-bit rows: red, green, blue in the file to blue,
// green, red in the band, used where the processor has byte shuffles.
#pragma once

#include "platform/types.h"

// Converts a leading run of `count` pixels and answers how many it did (possibly 0); the caller
// finishes the rest with the plain loop, which gives the same bytes.
int TiffSwapRgbRun(const BYTE* pIn, BYTE* pOut, int count);
