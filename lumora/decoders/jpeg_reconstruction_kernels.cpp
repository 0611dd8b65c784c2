// The row kernels of JPEG sample reconstruction, apart from the decoder's members so that they can
// be compared in process with the plain loops: the colour conversion of a row of pixels.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "lumora/decoders/jpeg_sample_loads.h"
#endif

#include "lumora/decoders/jpeg_reconstruction.h"
#include "lumora/decoders/jpeg_simd_avx2.h"
#include "lumora/decoders/jpeg_simd_avx512.h"
#include "lumora/framework/simd_level.h"

namespace {

int DetectWidestLevel() { return TWHasAvx512Vbmi() ? kJpegSimdAvx512 : TWGetSimdLevel(); }

const int s_simdLevel = JpegWidestSimdLevel();

}  // namespace

int JpegWidestSimdLevel() {
  static const int s_level = DetectWidestLevel();
  return s_level;
}

#if defined(__SSE2__)

namespace {

// Eight samples from p, or with kShift 1 four samples each twice, as 16-bit lanes.
template <int kShift>
inline __m128i WidenSse2(const BYTE* p) {
  return _mm_unpacklo_epi8(JpegLoadSamples<kShift>(p, 8), _mm_setzero_si128());
}

template <int kShift>
int ConvertYCbCrRunSse2(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i center = _mm_set1_epi16(128);
  alignas(16) uint32_t pixels[8];
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i luma = WidenSse2<0>(y + i);
    __m128i blueDiff = _mm_sub_epi16(WidenSse2<kShift>(cb + (i >> kShift)), center);
    __m128i redDiff = _mm_sub_epi16(WidenSse2<kShift>(cr + (i >> kShift)), center);
    // The same sums and shifts as JpegConvertYCbCr; every term fits 16 bits.
    __m128i red = _mm_add_epi16(_mm_add_epi16(luma, redDiff), _mm_srai_epi16(redDiff, 1));
    __m128i green =
        _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(luma, _mm_srai_epi16(blueDiff, 2)),
                                                  _mm_srai_epi16(blueDiff, 3)),
                                    _mm_srai_epi16(redDiff, 1)),
                      _mm_srai_epi16(redDiff, 2));
    __m128i blue =
        _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(luma, blueDiff), _mm_srai_epi16(blueDiff, 1)),
                      _mm_srai_epi16(blueDiff, 2));
    // Saturating packs clamp to 0..255; then each pixel as the 32-bit word B, G, R, 0.
    __m128i b8 = _mm_packus_epi16(blue, blue);
    __m128i g8 = _mm_packus_epi16(green, green);
    __m128i r8 = _mm_packus_epi16(red, red);
    __m128i bg = _mm_unpacklo_epi8(b8, g8);
    __m128i r0 = _mm_unpacklo_epi8(r8, zero);
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels), _mm_unpacklo_epi16(bg, r0));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 4), _mm_unpackhi_epi16(bg, r0));
    BYTE* out = bgr + 3 * i;
    // Four bytes a pixel, each store's fourth byte overwritten by the next pixel; the last
    // pixel of the row gets its three bytes alone, so nothing past the row is touched.
    for (int k = 0; k < 7; ++k) std::memcpy(out + 3 * k, pixels + k, 4);
    if (i + 8 < count) {
      std::memcpy(out + 21, pixels + 7, 4);
    } else {
      std::memcpy(out + 21, pixels + 7, 3);
    }
  }
  return i;
}

}  // namespace

#endif

namespace {

// The leading pixels the vector path of `level` converts, then the rest in the plain loop. The
// AVX2 and SSE2 paths stop at a multiple of eight pixels, so the rest starts on a whole chroma
// sample; the AVX-512 path converts the whole row.
template <int kShift>
void ConvertYCbCrRow(int level, const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr,
                     int count) {
  int i = 0;
  switch (level) {
#if defined(__x86_64__)
    case kJpegSimdAvx512:
      if (kShift == 0) {
        JpegConvertYCbCrRowAvx512(y, cb, cr, bgr, count);
      } else {
        JpegConvertYCbCrH2RowAvx512(y, cb, cr, bgr, count);
      }
      return;
    case kTWSimdAvx2:
      i = kShift == 0 ? JpegConvertYCbCrRunAvx2(y, cb, cr, bgr, count)
                      : JpegConvertYCbCrH2RunAvx2(y, cb, cr, bgr, count);
      break;
#endif
#if defined(__SSE2__)
    case kTWSimdSse2:
      i = ConvertYCbCrRunSse2<kShift>(y, cb, cr, bgr, count);
      break;
#endif
    default:
      break;
  }
  if (i < count) {
    JpegConvertYCbCr<kShift>(y + i, cb + (i >> kShift), cr + (i >> kShift), bgr + 3 * i, count - i);
  }
}

}  // namespace

void JpegConvertYCbCrRow(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count,
                         int chromaShift) {
  JpegConvertYCbCrRowAt(s_simdLevel, y, cb, cr, bgr, count, chromaShift);
}

void JpegConvertYCbCrRowAt(int level, const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr,
                           int count, int chromaShift) {
  level = std::min(level, s_simdLevel);
  if (chromaShift == 0) {
    ConvertYCbCrRow<0>(level, y, cb, cr, bgr, count);
  } else {
    ConvertYCbCrRow<1>(level, y, cb, cr, bgr, count);
  }
}
