#include "lumora/decoders/tiff_row_kernels.h"

#include "lumora/framework/simd_level.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

bool HaveSsse3() {
  static const bool s_have = TWGetSimdLevel() >= kTWSimdSse2 && __builtin_cpu_supports("ssse3");
  return s_have;
}

__attribute__((target("ssse3"))) inline void SwapFive(const BYTE* pIn, BYTE* pOut, __m128i swap) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm_shuffle_epi8(bytes, swap));
}

// Five pixels a step from a 16-byte load; the sixteenth byte stored is the next pixel's first,
// which the next step writes again, so the loops stop while a whole load still fits. Four steps
// a round keep several loads in flight, which is what the pass over a file that the caches do
// not hold waits on.
__attribute__((target("ssse3"))) int SwapRun(const BYTE* pIn, BYTE* pOut, int count) {
  const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int i = 0;
  for (; 3 * (i + 20) + 1 <= 3 * count; i += 20) {
    SwapFive(pIn + 3 * i, pOut + 3 * i, swap);
    SwapFive(pIn + 3 * i + 15, pOut + 3 * i + 15, swap);
    SwapFive(pIn + 3 * i + 30, pOut + 3 * i + 30, swap);
    SwapFive(pIn + 3 * i + 45, pOut + 3 * i + 45, swap);
  }
  for (; 3 * (i + 5) + 1 <= 3 * count; i += 5) SwapFive(pIn + 3 * i, pOut + 3 * i, swap);
  return i;
}

}  // namespace

int TiffSwapRgbRun(const BYTE* pIn, BYTE* pOut, int count) {
  return HaveSsse3() ? SwapRun(pIn, pOut, count) : 0;
}

#else

int TiffSwapRgbRun(const BYTE*, BYTE*, int) { return 0; }

#endif
