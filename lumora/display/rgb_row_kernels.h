// Vector kernels for true-colour rows onto 32- and 16-bit displays, used where the processor has
// them. Each converts a leading run of the row and answers how many pixels it did (possibly 0);
// the caller finishes the rest with the plain loop, which gives the same bytes.
#pragma once

#include "platform/types.h"

namespace twdisplay {

int ConvertRgbRunTo32(const BYTE* pSource, BYTE* pImage, int count);
int ConvertRgbRunTo16(const BYTE* pSource, BYTE* pImage, int count, bool rgb565);

}  // namespace twdisplay
