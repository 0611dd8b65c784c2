// The arithmetic of JPEG sample reconstruction: zigzag order, the scaled quantisation tables and
// the floating-point AAN inverse DCT (Arai, Agui and Nakajima). Exact to the last bit: built
// without fused multiply-add, in single precision, in the order written.
#pragma once

#include "platform/types.h"

// Natural position 8 * row + column to zigzag position (T.81 Figure A.6), and back.
extern const BYTE g_jpegZigzag[64];
extern const BYTE g_jpegNatural[64];

// Entry 8 * r + c = q[zigzag(8 * r + c)] * s[r] * s[c], formed in double and stored as float.
void JpegScaleQuantTable(const WORD* pZigzagTable, float* pScaled);

// Transforms a block of coefficients (natural order), dequantising with the scaled table on the
// way, into 8 x 8 samples clamped to 0..255, row-major. The coefficients are left all zero for
// the next block. Runs the widest path the processor has; each gives the bytes of the plain loops.
void JpegInverseDCT(int* pCoefficients, const float* pScaled, BYTE* pSamples);
// The plain loops themselves, the reference.
void JpegInverseDCTScalar(int* pCoefficients, const float* pScaled, BYTE* pSamples);
// The path of one TWSimdLevel, or of the widest the processor has below it, for tests that
// compare every path.
void JpegInverseDCTAt(int level, int* pCoefficients, const float* pScaled, BYTE* pSamples);

// The same for a block whose AC coefficients are all zero: every sample is the DC term's, as the
// full transform gives it (its butterflies then only add zeros).
void JpegInverseDCTDcOnly(int* pCoefficients, const float* pScaled, BYTE* pSamples);
