// The vector kernels of the TIFF decoder's 24-bit rows: red, green, blue in the file to blue,
// green, red in the row, used where the processor has byte shuffles.
#pragma once

#include "platform/types.h"

// The kernels, narrowest first; the plain loop converts nothing and leaves every pixel to the
// caller's loop.
enum TiffSwapKernel { kTiffSwapPlain = 0, kTiffSwapSsse3 = 1, kTiffSwapVbmi = 2 };

// The widest kernel this process uses: kTiffSwapPlain when TARNWICK_SCALAR forces the plain loops.
int TiffWidestSwapKernel();

// Converts a leading run of `count` pixels with `kernel` (at most the widest) and answers how many
// it did (possibly 0); the caller finishes the rest with the plain loop, which gives the same
// bytes.
int TiffSwapRgbRunWith(int kernel, const BYTE* pIn, BYTE* pOut, int count);

inline int TiffSwapRgbRun(const BYTE* pIn, BYTE* pOut, int count) {
  return TiffSwapRgbRunWith(TiffWidestSwapKernel(), pIn, pOut, count);
}
