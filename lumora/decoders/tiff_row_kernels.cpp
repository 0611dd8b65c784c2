#include "lumora/decoders/tiff_row_kernels.h"

#include "lumora/framework/simd_level.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Byte permutes across a 32-byte vector need AVX-512 VBMI and its 256-bit forms (VL); the masked
// byte loads and stores of a row's end, BW.
int DetectKernel() {
  if (TWHasAvx512Vbmi()) return kTiffSwapVbmi;
  if (TWHasSsse3()) return kTiffSwapSsse3;
  return kTiffSwapPlain;
}

__attribute__((target("ssse3"))) inline void SwapFive(const BYTE* pIn, BYTE* pOut, __m128i swap) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm_shuffle_epi8(bytes, swap));
}

// Five pixels a step from a 16-byte load; the sixteenth byte stored is the next pixel's first,
// which the next step writes again, so the loops stop while a whole load still fits. Four steps
// a round keep several loads in flight, which is what the pass over a file that the caches do
// not hold waits on.
__attribute__((target("ssse3"))) int SwapRunSsse3(const BYTE* pIn, BYTE* pOut, int count) {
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

#define TW_VBMI_TARGET __attribute__((target("avx2,avx512bw,avx512vbmi,avx512vl")))

TW_VBMI_TARGET inline __m256i SwapPermute(__m256i swap, __m256i bytes) {
  // The zero-masked form with every byte kept: GCC 12's header of the plain form warns of an
  // uninitialised source it never reads.
  return _mm256_maskz_permutexvar_epi8(~__mmask32{0}, swap, bytes);
}

TW_VBMI_TARGET inline void SwapTen(const BYTE* pIn, BYTE* pOut, __m256i swap) {
  __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pIn));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pOut), SwapPermute(swap, bytes));
}

// Ten pixels a step from a 32-byte load, the two bytes past them stored as they were and written
// again by the next step; twice as many bytes an instruction as the 16-byte shuffle, which keeps
// the pass at the speed the caches deliver. The last pixels of the row, ten or fewer, go through
// masked loads and stores, which touch no byte outside the row.
TW_VBMI_TARGET int SwapRunVbmi(const BYTE* pIn, BYTE* pOut, int count) {
  const __m256i swap = _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 17, 16,
                                        15, 20, 19, 18, 23, 22, 21, 26, 25, 24, 29, 28, 27, 30, 31);
  int i = 0;
  for (; 3 * (i + 20) + 2 <= 3 * count; i += 20) {
    SwapTen(pIn + 3 * i, pOut + 3 * i, swap);
    SwapTen(pIn + 3 * i + 30, pOut + 3 * i + 30, swap);
  }
  for (; 3 * (i + 10) + 2 <= 3 * count; i += 10) SwapTen(pIn + 3 * i, pOut + 3 * i, swap);
  if (i < count) {
    // At most ten pixels, 30 bytes, remain.
    __mmask32 rest = static_cast<__mmask32>((DWORD{1} << (3 * (count - i))) - 1);
    __m256i bytes = _mm256_maskz_loadu_epi8(rest, pIn + 3 * i);
    _mm256_mask_storeu_epi8(pOut + 3 * i, rest, SwapPermute(swap, bytes));
  }
  return count;
}

#undef TW_VBMI_TARGET

}  // namespace

int TiffWidestSwapKernel() {
  static const int s_kernel = DetectKernel();
  return s_kernel;
}

int TiffSwapRgbRunWith(int kernel, const BYTE* pIn, BYTE* pOut, int count) {
  switch (kernel) {
    case kTiffSwapVbmi:
      return SwapRunVbmi(pIn, pOut, count);
    case kTiffSwapSsse3:
      return SwapRunSsse3(pIn, pOut, count);
    default:
      return 0;
  }
}

#else

int TiffWidestSwapKernel() { return kTiffSwapPlain; }

int TiffSwapRgbRunWith(int, const BYTE*, BYTE*, int) { return 0; }

#endif
