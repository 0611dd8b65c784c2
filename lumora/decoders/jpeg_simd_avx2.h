// The AVX2 kernels of JPEG sample reconstruction, built in their own file for that instruction set
// and called only where the processor has it. Each gives exactly the bytes of the plain loops.
#pragma once

#include "platform/types.h"

// JpegInverseDCT with all eight columns, then all eight rows, in one pass each.
void JpegInverseDCTAvx2(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride);

// The shift-only YCbCr conversion of the leading multiple of eight pixels of a row; answers how
// many pixels it wrote.
int JpegConvertYCbCrRunAvx2(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count);
// The same where each chroma sample covers two pixels across.
int JpegConvertYCbCrH2RunAvx2(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count);
