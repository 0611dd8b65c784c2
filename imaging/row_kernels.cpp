#include "imaging/row_kernels.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

void SwapRedBlueScalar(const BYTE* in, BYTE* out, size_t width) {
  for (size_t x = 0; x < width; ++x, in += 3, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

#if defined(__x86_64__)
// Four pixels a step through one 16-byte shuffle; the store's last four bytes are rewritten by
// the next step, so a step needs six pixels left in the row.
__attribute__((target("ssse3"))) static void SwapRedBlueSsse3(const BYTE* in, BYTE* out,
                                                              size_t width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  size_t x = 0;
  for (; x + 6 <= width; x += 4, in += 12, out += 12) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, order));
  }
  SwapRedBlueScalar(in, out, width - x);
}
#endif

TWSwapRedBlueFn SwapRedBlueKernel() {
  const char* scalar = std::getenv("TARNWICK_SCALAR");
  if (scalar && std::strcmp(scalar, "1") == 0) return SwapRedBlueScalar;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("ssse3")) return SwapRedBlueSsse3;
#endif
  return SwapRedBlueScalar;
}
