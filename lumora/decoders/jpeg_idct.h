// The arithmetic of JPEG sample reconstruction: zigzag order, the scaled quantisation tables and
// the floating-point AAN inverse DCT (Arai, Agui and Nakajima). Exact to the last bit: built
// without fused multiply-add, in single precision, in the order written.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/types.h"

// Natural position 8 * row + column to zigzag position (T.81 Figure A.6), and back.
extern const BYTE g_jpegZigzag[64];
extern const BYTE g_jpegNatural[64];

// Entry 8 * r + c = q[zigzag(8 * r + c)] * s[r] * s[c], formed in double and stored as float.
void JpegScaleQuantTable(const WORD* pZigzagTable, float* pScaled);

// Transforms a block of coefficients (natural order), dequantising with the scaled table on the
// way, into 8 rows of 8 samples clamped to 0..255, `stride` bytes apart. The coefficients are left
// all zero for the next block. Runs the widest path the processor has; each gives the bytes of the
// plain loops.
void JpegInverseDCT(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride);
// The plain loops themselves, the reference.
void JpegInverseDCTScalar(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride);
// The path of one TWSimdLevel, or of the widest the processor has below it, for tests that
// compare every path.
void JpegInverseDCTAt(int level, int* pCoefficients, const float* pScaled, BYTE* pSamples,
                      int stride);

// Leaves a block of coefficients all zero, as the transforms do; without `hasAc` only its DC
// coefficient can be set.
inline void JpegClearCoefficients(int* pCoefficients, int hasAc) {
  if (!hasAc) {
    pCoefficients[0] = 0;
    return;
  }
#if defined(__SSE2__)
  // Written out: a loop would become a string store, which is slow to start.
  const __m128i zero = _mm_setzero_si128();
  __m128i* p = reinterpret_cast<__m128i*>(pCoefficients);
  _mm_storeu_si128(p, zero), _mm_storeu_si128(p + 1, zero), _mm_storeu_si128(p + 2, zero);
  _mm_storeu_si128(p + 3, zero), _mm_storeu_si128(p + 4, zero), _mm_storeu_si128(p + 5, zero);
  _mm_storeu_si128(p + 6, zero), _mm_storeu_si128(p + 7, zero), _mm_storeu_si128(p + 8, zero);
  _mm_storeu_si128(p + 9, zero), _mm_storeu_si128(p + 10, zero), _mm_storeu_si128(p + 11, zero);
  _mm_storeu_si128(p + 12, zero), _mm_storeu_si128(p + 13, zero), _mm_storeu_si128(p + 14, zero);
  _mm_storeu_si128(p + 15, zero);
#else
  for (int i = 0; i < 64; ++i) pCoefficients[i] = 0;
#endif
}

// The same for a block whose AC coefficients are all zero: every sample is the DC term's, as the
// full transform gives it (its butterflies then only add zeros).
void JpegInverseDCTDcOnly(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride);
