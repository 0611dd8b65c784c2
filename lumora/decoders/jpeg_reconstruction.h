// The colour conversion of JPEG sample reconstruction: YCbCr to blue, green, red with shifts only.
#pragma once

#include "platform/types.h"

inline BYTE JpegClampSample(int value) {
  return static_cast<BYTE>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Writes `count` pixels as blue, green, red. The factors 1.5, 0.375 + 0.75 and 1.75 stand for
// T.81's 1.402, 0.344 + 0.714 and 1.772 on purpose: additions and shifts only. With a chroma
// shift of 1 each chroma sample covers two pixels across (pixel i reads chroma i / 2), so that
// horizontally subsampled chroma is widened as it is converted.
template <int kChromaShift = 0>
inline void JpegConvertYCbCr(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  for (int i = 0; i < count; ++i) {
    int luma = y[i];
    int blueDiff = cb[i >> kChromaShift] - 128;
    int redDiff = cr[i >> kChromaShift] - 128;
    int red = luma + redDiff + (redDiff >> 1);
    int green = luma - (blueDiff >> 2) - (blueDiff >> 3) - (redDiff >> 1) - (redDiff >> 2);
    int blue = luma + blueDiff + (blueDiff >> 1) + (blueDiff >> 2);
    bgr[3 * i] = JpegClampSample(blue);
    bgr[3 * i + 1] = JpegClampSample(green);
    bgr[3 * i + 2] = JpegClampSample(red);
  }
}

// The same for a row of pixels, eight or sixteen at a time where the processor has vectors for
// it; `chromaShift` is 0 or 1 as above.
void JpegConvertYCbCrRow(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count,
                         int chromaShift);
// The same with the path of one TWSimdLevel, or the widest the processor has below it, for tests.
void JpegConvertYCbCrRowAt(int level, const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr,
                           int count, int chromaShift);

// One component: blue, green and red all equal the sample.
inline void JpegConvertGrey(const BYTE* y, BYTE* bgr, int count) {
  for (int i = 0; i < count; ++i) bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = y[i];
}
