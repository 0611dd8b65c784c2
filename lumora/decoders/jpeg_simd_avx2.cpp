// Built with AVX2 (and without FMA, so that no multiply and add are fused); reached only through
// the dispatch in jpeg_idct.cpp and jpeg_reconstruction_kernels.cpp. Includes nothing with inline
// functions of its own beyond the butterfly and the sample loads, whose instances stay in this
// file.
#include "lumora/decoders/jpeg_simd_avx2.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "lumora/decoders/jpeg_idct_butterfly.h"
#include "lumora/decoders/jpeg_sample_loads.h"

namespace {

typedef float V8 __attribute__((vector_size(32)));

inline V8 AsV8(__m256 x) { return reinterpret_cast<V8>(x); }
inline __m256 AsPs(V8 x) { return reinterpret_cast<__m256>(x); }

// v[i] lane j becomes v[j] lane i. Written out, so that every vector stays in a register.
inline void Transpose8(V8* v) {
  __m256 t0 = _mm256_unpacklo_ps(AsPs(v[0]), AsPs(v[1]));
  __m256 t1 = _mm256_unpackhi_ps(AsPs(v[0]), AsPs(v[1]));
  __m256 t2 = _mm256_unpacklo_ps(AsPs(v[2]), AsPs(v[3]));
  __m256 t3 = _mm256_unpackhi_ps(AsPs(v[2]), AsPs(v[3]));
  __m256 t4 = _mm256_unpacklo_ps(AsPs(v[4]), AsPs(v[5]));
  __m256 t5 = _mm256_unpackhi_ps(AsPs(v[4]), AsPs(v[5]));
  __m256 t6 = _mm256_unpacklo_ps(AsPs(v[6]), AsPs(v[7]));
  __m256 t7 = _mm256_unpackhi_ps(AsPs(v[6]), AsPs(v[7]));
  __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  v[0] = AsV8(_mm256_permute2f128_ps(u0, u4, 0x20));
  v[1] = AsV8(_mm256_permute2f128_ps(u1, u5, 0x20));
  v[2] = AsV8(_mm256_permute2f128_ps(u2, u6, 0x20));
  v[3] = AsV8(_mm256_permute2f128_ps(u3, u7, 0x20));
  v[4] = AsV8(_mm256_permute2f128_ps(u0, u4, 0x31));
  v[5] = AsV8(_mm256_permute2f128_ps(u1, u5, 0x31));
  v[6] = AsV8(_mm256_permute2f128_ps(u2, u6, 0x31));
  v[7] = AsV8(_mm256_permute2f128_ps(u3, u7, 0x31));
}

// trunc(x) of eight samples: a value at or above 2^31 is first brought to the largest float below
// it, and the conversion already answers INT32_MIN below -2^31.
inline __m256i Truncate(V8 x) {
  return _mm256_cvttps_epi32(_mm256_min_ps(AsPs(x), _mm256_set1_ps(2147483520.0f)));
}

// (trunc(x) >> 3) + 128 clamped to bytes for four columns of samples, c[k] lane r holding row r of
// column k: per 128-bit half, byte 4 * k + r of rows 0..3 in the low half and of rows 4..7 in the
// high one. The shift and the add are done after the first narrowing, on 16-bit lanes: a value
// that saturates there (beyond -32768..32767) still comes out 0 or 255, as it would have.
inline __m256i PackColumns(const V8* c) {
  const __m256i center = _mm256_set1_epi16(128);
  __m256i c01 = _mm256_packs_epi32(Truncate(c[0]), Truncate(c[1]));
  __m256i c23 = _mm256_packs_epi32(Truncate(c[2]), Truncate(c[3]));
  return _mm256_packus_epi16(_mm256_add_epi16(_mm256_srai_epi16(c01, 3), center),
                             _mm256_add_epi16(_mm256_srai_epi16(c23, 3), center));
}

// The eight columns of samples, c[k] lane r holding row r of column k, as eight rows of bytes
// `stride` apart: the transpose back to rows is done on bytes, after the samples are narrowed.
inline void StoreColumns(const V8* c, BYTE* pSamples, int stride) {
  // Within each 4-byte group, a row's four columns.
  const __m256i rows = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                        8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  __m256i left = _mm256_shuffle_epi8(PackColumns(c), rows);
  __m256i right = _mm256_shuffle_epi8(PackColumns(c + 4), rows);
  // Rows 0, 1 (low half) and 4, 5 (high); rows 2, 3 and 6, 7.
  __m256i near = _mm256_unpacklo_epi32(left, right), far = _mm256_unpackhi_epi32(left, right);
  __m128i r01 = _mm256_castsi256_si128(near), r45 = _mm256_extracti128_si256(near, 1);
  __m128i r23 = _mm256_castsi256_si128(far), r67 = _mm256_extracti128_si256(far, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(pSamples), r01);
  _mm_storeh_pd(reinterpret_cast<double*>(pSamples + stride), _mm_castsi128_pd(r01));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(pSamples + 2 * stride), r23);
  _mm_storeh_pd(reinterpret_cast<double*>(pSamples + 3 * stride), _mm_castsi128_pd(r23));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(pSamples + 4 * stride), r45);
  _mm_storeh_pd(reinterpret_cast<double*>(pSamples + 5 * stride), _mm_castsi128_pd(r45));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(pSamples + 6 * stride), r67);
  _mm_storeh_pd(reinterpret_cast<double*>(pSamples + 7 * stride), _mm_castsi128_pd(r67));
}

// The positions of blue (0), green (1) or red (2) bytes of pixels 0..15 in bytes 16 * part to
// 16 * part + 15 of the interleaved row; -1 (0x80 to the shuffle) elsewhere.
constexpr int8_t Spread(int channel, int part, int j) {
  return (16 * part + j) % 3 == channel ? static_cast<int8_t>((16 * part + j) / 3) : -1;
}

template <int kChannel, int kPart>
inline __m128i SpreadMask() {
  return _mm_setr_epi8(
      Spread(kChannel, kPart, 0), Spread(kChannel, kPart, 1), Spread(kChannel, kPart, 2),
      Spread(kChannel, kPart, 3), Spread(kChannel, kPart, 4), Spread(kChannel, kPart, 5),
      Spread(kChannel, kPart, 6), Spread(kChannel, kPart, 7), Spread(kChannel, kPart, 8),
      Spread(kChannel, kPart, 9), Spread(kChannel, kPart, 10), Spread(kChannel, kPart, 11),
      Spread(kChannel, kPart, 12), Spread(kChannel, kPart, 13), Spread(kChannel, kPart, 14),
      Spread(kChannel, kPart, 15));
}

template <int kPart>
inline __m128i Interleave(__m128i b, __m128i g, __m128i r) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, SpreadMask<0, kPart>()),
                                   _mm_shuffle_epi8(g, SpreadMask<1, kPart>())),
                      _mm_shuffle_epi8(r, SpreadMask<2, kPart>()));
}

// The same sums and shifts as JpegConvertYCbCr, on 16-bit lanes; every term fits.
inline void ConvertLanes(__m256i luma, __m256i cb, __m256i cr, __m256i& blue, __m256i& green,
                         __m256i& red) {
  const __m256i center = _mm256_set1_epi16(128);
  __m256i blueDiff = _mm256_sub_epi16(cb, center);
  __m256i redDiff = _mm256_sub_epi16(cr, center);
  red = _mm256_add_epi16(_mm256_add_epi16(luma, redDiff), _mm256_srai_epi16(redDiff, 1));
  green = _mm256_sub_epi16(
      _mm256_sub_epi16(_mm256_sub_epi16(_mm256_sub_epi16(luma, _mm256_srai_epi16(blueDiff, 2)),
                                        _mm256_srai_epi16(blueDiff, 3)),
                       _mm256_srai_epi16(redDiff, 1)),
      _mm256_srai_epi16(redDiff, 2));
  blue = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_add_epi16(luma, blueDiff), _mm256_srai_epi16(blueDiff, 1)),
      _mm256_srai_epi16(blueDiff, 2));
}

// Sixteen 16-bit lanes to sixteen bytes in order, clamped to 0..255.
inline __m128i Narrow(__m256i x) {
  return _mm_packus_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
}

// `count` (8 or 16) samples from p as 16-bit lanes, or with kShift 1 half as many, each twice.
template <int kShift>
inline __m256i Widen(const BYTE* p, int count) {
  return _mm256_cvtepu8_epi16(JpegLoadSamples<kShift>(p, count));
}

template <int kShift>
int ConvertYCbCrRun(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  int i = 0;
  while (count - i >= 8) {
    const int n = count - i >= 16 ? 16 : 8;
    __m256i blue, green, red;
    ConvertLanes(Widen<0>(y + i, n), Widen<kShift>(cb + (i >> kShift), n),
                 Widen<kShift>(cr + (i >> kShift), n), blue, green, red);
    __m128i b = Narrow(blue), g = Narrow(green), r = Narrow(red);
    BYTE* out = bgr + 3 * i;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Interleave<0>(b, g, r));
    if (n == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), Interleave<1>(b, g, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), Interleave<2>(b, g, r));
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), Interleave<1>(b, g, r));
    }
    i += n;
  }
  return i;
}

}  // namespace

// The eight columns are the lanes of each row vector; after a transpose the eight rows are, and
// the samples come out a column to a vector.
void JpegInverseDCTAvx2(int* pCoefficients, const float* pScaled, BYTE* pSamples, int stride) {
  V8 rows[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    __m256i coefficients =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pCoefficients + 8 * r));
    rows[r] = AsV8(_mm256_cvtepi32_ps(coefficients)) * AsV8(_mm256_loadu_ps(pScaled + 8 * r));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pCoefficients + 8 * r), _mm256_setzero_si256());
  }
  V8 workspace[8], samples[8];
  JpegButterfly(rows, workspace);
  Transpose8(workspace);
  JpegButterfly(workspace, samples);
  StoreColumns(samples, pSamples, stride);
}

int JpegConvertYCbCrRunAvx2(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  return ConvertYCbCrRun<0>(y, cb, cr, bgr, count);
}

int JpegConvertYCbCrH2RunAvx2(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  return ConvertYCbCrRun<1>(y, cb, cr, bgr, count);
}

#endif
