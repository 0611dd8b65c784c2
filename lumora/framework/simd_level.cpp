/*
 * Turns the environment override and the processor's features into one cached level, on which both
 * extension queries build, so the override switches them off too.
 */
#include "lumora/framework/simd_level.h"

#include <cstdlib>
#include <cstring>

namespace {

// Unset, empty or exactly "0" leaves detection on; any other text, even "no" or "00", forces the
// plain loops.
bool ScalarForced() {
  const char* value = std::getenv("TARNWICK_SCALAR");
  return value && *value && std::strcmp(value, "0") != 0;
}

int DetectLevel() {
  if (ScalarForced()) return kTWSimdScalar;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // AVX2 without FMA on purpose: the vector paths run the scalar path's own operations.
  if (__builtin_cpu_supports("avx2")) return kTWSimdAvx2;
#endif
#if defined(__SSE2__)
  // Needs no run-time test, since a build with __SSE2__ defined already assumes these
  // instructions.
  return kTWSimdSse2;
#else
  return kTWSimdScalar;
#endif
}

}  // namespace

int TWGetSimdLevel() {
  // Initialised once, even with concurrent first callers; later changes to the environment have no
  // effect.
  static const int s_level = DetectLevel();
  return s_level;
}

bool TWHasSsse3() {
#if defined(__x86_64__) || defined(__i386__)
  // Asking for the level first also runs __builtin_cpu_init before this feature test.
  static const bool s_have = TWGetSimdLevel() >= kTWSimdSse2 && __builtin_cpu_supports("ssse3");
  return s_have;
#else
  return false;
#endif
}

bool TWHasAvx512Vbmi() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool s_have = TWGetSimdLevel() >= kTWSimdAvx2 && __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl") &&
                             __builtin_cpu_supports("avx512vbmi");
  return s_have;
#else
  return false;
#endif
}
