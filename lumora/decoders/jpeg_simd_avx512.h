// The AVX-512 kernels of JPEG sample reconstruction (F, BW, VL and VBMI), built in their own file
// for that instruction set and called only where the processor has it. Each gives exactly the bytes
// of the plain loops.
#pragma once

#include "platform/types.h"

// The level above kTWSimdAvx2 that the JPEG kernels' tests and dispatch name for these kernels,
// and the widest level they may use here: it, where the processor has AVX-512 F, BW, VL and VBMI
// and TWGetSimdLevel allows AVX2, or TWGetSimdLevel's own.
constexpr int kJpegSimdAvx512 = 3;
int JpegWidestSimdLevel();

// The shift-only YCbCr conversion of a whole row, 64 pixels a step and the last ones under masks.
void JpegConvertYCbCrRowAvx512(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count);
// The same where each chroma sample covers two pixels across.
void JpegConvertYCbCrH2RowAvx512(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr,
                                 int count);
