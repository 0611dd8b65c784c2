#include "lumora/display/rgb_row_kernels.h"

#include "lumora/framework/simd_level.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TW_HAVE_SSSE3_KERNELS 1
#endif

namespace twdisplay {

#ifdef TW_HAVE_SSSE3_KERNELS
namespace {

// Also false when the plain loops are forced.
bool HaveAvx2() {
  static const bool s_have = TWGetSimdLevel() >= kTWSimdAvx2;
  return s_have;
}

// Pixels of 3 bytes into 32-bit lanes blue | green << 8 | red << 16, four per vector.
__attribute__((target("ssse3"))) __m128i Spread(__m128i bytes) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm_shuffle_epi8(bytes, spread);
}

// Sixteen pixels from exactly 48 bytes.
__attribute__((target("ssse3"))) void LoadSixteen(const BYTE* pSource, __m128i px[4]) {
  const __m128i* p = reinterpret_cast<const __m128i*>(pSource);
  const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1), c = _mm_loadu_si128(p + 2);
  px[0] = Spread(a);
  px[1] = Spread(_mm_alignr_epi8(b, a, 12));
  px[2] = Spread(_mm_alignr_epi8(c, b, 8));
  px[3] = Spread(_mm_srli_si128(c, 4));
}

// Four pixels from a 16-byte load: runs while 3i + 16 <= 3 count, that is i + 6 <= count.
__attribute__((target("ssse3"))) __m128i LoadFour(const BYTE* pSource) {
  return Spread(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource)));
}

__attribute__((target("ssse3"))) int Run32(const BYTE* pSource, BYTE* pImage, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i px[4];
    LoadSixteen(pSource + 3 * i, px);
    __m128i* q = reinterpret_cast<__m128i*>(pImage + 4 * i);
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(q + k, px[k]);
  }
  for (; i + 6 <= count; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pImage + 4 * i), LoadFour(pSource + 3 * i));
  }
  return i;
}

// The 16-bit words of four pixels, in the low half of each lane.
struct CPack16 {
  __m128i m_redMask, m_greenMask, m_blueMask;
  int m_redShift, m_greenShift;
  explicit CPack16(bool rgb565)
      : m_redMask(_mm_set1_epi32(rgb565 ? 0xF800 : 0x7C00)),
        m_greenMask(_mm_set1_epi32(rgb565 ? 0x07E0 : 0x03E0)),
        m_blueMask(_mm_set1_epi32(0x001F)),
        m_redShift(rgb565 ? 8 : 9),
        m_greenShift(rgb565 ? 5 : 6) {}
  __attribute__((target("ssse3"))) __m128i Words(__m128i px) const {
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(px, m_redShift), m_redMask),
                                     _mm_and_si128(_mm_srli_epi32(px, m_greenShift), m_greenMask)),
                        _mm_and_si128(_mm_srli_epi32(px, 3), m_blueMask));
  }
  // The four words side by side in the low 8 bytes.
  __attribute__((target("ssse3"))) static __m128i Gather(__m128i words) {
    const __m128i gather = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    return _mm_shuffle_epi8(words, gather);
  }
};

__attribute__((target("ssse3"))) int Run16(const BYTE* pSource, BYTE* pImage, int count,
                                           bool rgb565) {
  const CPack16 pack(rgb565);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i px[4];
    LoadSixteen(pSource + 3 * i, px);
    __m128i* q = reinterpret_cast<__m128i*>(pImage + 2 * i);
    _mm_storeu_si128(q, _mm_unpacklo_epi64(CPack16::Gather(pack.Words(px[0])),
                                           CPack16::Gather(pack.Words(px[1]))));
    _mm_storeu_si128(q + 1, _mm_unpacklo_epi64(CPack16::Gather(pack.Words(px[2])),
                                               CPack16::Gather(pack.Words(px[3]))));
  }
  for (; i + 6 <= count; i += 4) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pImage + 2 * i),
                     CPack16::Gather(pack.Words(LoadFour(pSource + 3 * i))));
  }
  return i;
}

// The same with 256-bit vectors: each 128-bit half spreads four pixels of its own 16-byte load,
// and one step takes 16 pixels. The last load reads 16 bytes from pixel i + 12, so a step runs
// while i + 18 <= count.
__attribute__((target("avx2"))) __m256i SpreadEight(const BYTE* pSource) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + 12));
  return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
}

__attribute__((target("avx2"))) int Run32Avx2(const BYTE* pSource, BYTE* pImage, int count) {
  int i = 0;
  for (; i + 18 <= count; i += 16) {
    __m256i* q = reinterpret_cast<__m256i*>(pImage + 4 * i);
    _mm256_storeu_si256(q, SpreadEight(pSource + 3 * i));
    _mm256_storeu_si256(q + 1, SpreadEight(pSource + 3 * i + 24));
  }
  return i;
}

template <bool k565>
__attribute__((target("avx2"))) __m256i Words(__m256i px) {
  const __m256i red = _mm256_and_si256(_mm256_srli_epi32(px, k565 ? 8 : 9),
                                       _mm256_set1_epi32(k565 ? 0xF800 : 0x7C00));
  const __m256i green = _mm256_and_si256(_mm256_srli_epi32(px, k565 ? 5 : 6),
                                         _mm256_set1_epi32(k565 ? 0x07E0 : 0x03E0));
  const __m256i blue = _mm256_and_si256(_mm256_srli_epi32(px, 3), _mm256_set1_epi32(0x001F));
  return _mm256_or_si256(_mm256_or_si256(red, green), blue);
}

template <bool k565>
__attribute__((target("avx2"))) int Run16Avx2(const BYTE* pSource, BYTE* pImage, int count) {
  int i = 0;
  for (; i + 18 <= count; i += 16) {
    const __m256i a = Words<k565>(SpreadEight(pSource + 3 * i));
    const __m256i b = Words<k565>(SpreadEight(pSource + 3 * i + 24));
    // Packing works per half: a0-3 b0-3 a4-7 b4-7; the permutation puts them in pixel order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pImage + 2 * i), packed);
  }
  return i;
}

}  // namespace

// The narrower kernel finishes what the wider one leaves, so both paths are exercised by any row
// longer than a few pixels.
int ConvertRgbRunTo32(const BYTE* pSource, BYTE* pImage, int count) {
  if (!TWHasSsse3()) return 0;
  const int done = HaveAvx2() ? Run32Avx2(pSource, pImage, count) : 0;
  return done + Run32(pSource + 3 * done, pImage + 4 * done, count - done);
}

int ConvertRgbRunTo16(const BYTE* pSource, BYTE* pImage, int count, bool rgb565) {
  if (!TWHasSsse3()) return 0;
  const int done = !HaveAvx2() ? 0
                   : rgb565    ? Run16Avx2<true>(pSource, pImage, count)
                               : Run16Avx2<false>(pSource, pImage, count);
  return done + Run16(pSource + 3 * done, pImage + 2 * done, count - done, rgb565);
}

#else

int ConvertRgbRunTo32(const BYTE*, BYTE*, int) { return 0; }
int ConvertRgbRunTo16(const BYTE*, BYTE*, int, bool) { return 0; }

#endif

}  // namespace twdisplay
