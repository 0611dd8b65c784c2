#include "lumora/decoders/jpeg_idct.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "lumora/decoders/jpeg_idct_butterfly.h"
#include "lumora/decoders/jpeg_simd_avx2.h"
#include "lumora/framework/simd_level.h"

const BYTE g_jpegZigzag[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

const BYTE g_jpegNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

// sqrt(2) * cos(k * pi / 16), k = 1..7, to nine decimals.
const double kAanScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                             1.0, 0.785694958, 0.541196100, 0.275899379};

// Truncation toward zero with values beyond the 32-bit range clamped first, so that corrupt
// coefficients give extreme samples rather than undefined behaviour.
inline int32_t Truncate(float x) {
  if (!(x > -2147483648.0f)) return INT32_MIN;  // also NaN
  if (x >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(x);
}

inline BYTE Clamp(int value) {
  return static_cast<BYTE>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

#if defined(__SSE2__)
typedef float V4 __attribute__((vector_size(16)));

inline V4 Load(const int* p) {
  return reinterpret_cast<V4>(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(p))));
}

inline void Transpose(V4& a, V4& b, V4& c, V4& d) {
  __m128 r0 = reinterpret_cast<__m128>(a), r1 = reinterpret_cast<__m128>(b);
  __m128 r2 = reinterpret_cast<__m128>(c), r3 = reinterpret_cast<__m128>(d);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  a = reinterpret_cast<V4>(r0);
  b = reinterpret_cast<V4>(r1);
  c = reinterpret_cast<V4>(r2);
  d = reinterpret_cast<V4>(r3);
}

// (trunc(x) >> 3) + 128 for four samples, with no rounding constant: the samples are meant to
// come out this way. A value at or above 2^31 is first brought to the
// largest float below it, and cvttps2dq already answers INT32_MIN below -2^31.
inline __m128i Descale(V4 x) {
  __m128 limited = _mm_min_ps(reinterpret_cast<__m128>(x), _mm_set1_ps(2147483520.0f));
  __m128i whole = _mm_cvttps_epi32(limited);
  return _mm_add_epi32(_mm_srai_epi32(whole, 3), _mm_set1_epi32(128));
}
#endif

}  // namespace

void JpegScaleQuantTable(const WORD* pZigzagTable, float* pScaled) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      double product =
          static_cast<double>(pZigzagTable[g_jpegZigzag[8 * r + c]]) * kAanScale[r] * kAanScale[c];
      pScaled[8 * r + c] = static_cast<float>(product);
    }
  }
}

#if defined(__SSE2__)

namespace {

// Four columns at a time, each vector lane one column; then the workspace is transposed so that
// each lane is one row. Skipping the butterflies of a column whose AC entries are all zero
// changes no bit of the result (its butterflies only add and multiply zeros), so this path does
// them all.
void InverseDCTSse2(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride) {
  V4 left[8], right[8];
  for (int r = 0; r < 8; ++r) {
    left[r] = Load(pCoefficients + 8 * r) * reinterpret_cast<V4>(_mm_loadu_ps(pScaled + 8 * r));
    right[r] =
        Load(pCoefficients + 8 * r + 4) * reinterpret_cast<V4>(_mm_loadu_ps(pScaled + 8 * r + 4));
  }
  __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 4)
    _mm_store_si128(reinterpret_cast<__m128i*>(pCoefficients + i), zero);

  V4 colsLeft[8], colsRight[8];
  JpegButterfly(left, colsLeft);
  JpegButterfly(right, colsRight);

  // rows[half][c]: column c of rows 4 * half .. 4 * half + 3.
  V4 rows[2][8];
  for (int half = 0; half < 2; ++half) {
    V4* in = rows[half];
    for (int c = 0; c < 4; ++c) {
      in[c] = colsLeft[4 * half + c];
      in[c + 4] = colsRight[4 * half + c];
    }
    Transpose(in[0], in[1], in[2], in[3]);
    Transpose(in[4], in[5], in[6], in[7]);
    V4 out[8];
    JpegButterfly(in, out);
    Transpose(out[0], out[1], out[2], out[3]);
    Transpose(out[4], out[5], out[6], out[7]);
    for (int r = 0; r < 4; ++r) {
      __m128i words = _mm_packs_epi32(Descale(out[r]), Descale(out[r + 4]));
      __m128i bytes = _mm_packus_epi16(words, words);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(pSamples + stride * (4 * half + r)), bytes);
    }
  }
}

}  // namespace

#endif

void JpegInverseDCTScalar(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride) {
  float workspace[64];
  for (int c = 0; c < 8; ++c) {
    const int* in = pCoefficients + c;
    const float* q = pScaled + c;
    if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
      float dc = static_cast<float>(in[0]) * q[0];
      for (int r = 0; r < 8; ++r) workspace[8 * r + c] = dc;
      continue;
    }
    float column[8], out[8];
    for (int r = 0; r < 8; ++r) column[r] = static_cast<float>(in[8 * r]) * q[8 * r];
    JpegButterfly(column, out);
    for (int r = 0; r < 8; ++r) workspace[8 * r + c] = out[r];
  }
  for (int i = 0; i < 64; ++i) pCoefficients[i] = 0;
  for (int r = 0; r < 8; ++r) {
    float out[8];
    JpegButterfly(workspace + 8 * r, out);
    // Truncation and a plain shift, with no rounding constant: the samples are meant to come out
    // this way.
    for (int c = 0; c < 8; ++c) pSamples[stride * r + c] = Clamp((Truncate(out[c]) >> 3) + 128);
  }
}

namespace {

typedef void (*InverseDCTFunction)(int*, const float*, BYTE*, int);

InverseDCTFunction PickInverseDCT(int level) {
  switch (level) {
#if defined(__x86_64__)
    case kTWSimdAvx2:
      return JpegInverseDCTAvx2;
#endif
#if defined(__SSE2__)
    case kTWSimdSse2:
      return InverseDCTSse2;
#endif
    default:
      return JpegInverseDCTScalar;
  }
}

const InverseDCTFunction s_pInverseDCT = PickInverseDCT(TWGetSimdLevel());

}  // namespace

void JpegInverseDCT(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride) {
  s_pInverseDCT(pCoefficients, pScaled, pSamples, stride);
}

void JpegInverseDCTAt(int level, int* pCoefficients, const float* pScaled, BYTE* pSamples,
                      int stride) {
  PickInverseDCT(std::min(level, TWGetSimdLevel()))(pCoefficients, pScaled, pSamples, stride);
}

void JpegInverseDCTDcOnly(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride) {
  float dc = static_cast<float>(pCoefficients[0]) * pScaled[0];
  pCoefficients[0] = 0;
  BYTE sample = Clamp((Truncate(dc) >> 3) + 128);
  for (int r = 0; r < 8; ++r) std::memset(pSamples + stride * r, sample, 8);
}
