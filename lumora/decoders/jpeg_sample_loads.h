// The loads of a row's samples that the colour conversion's vector paths share: `pixels` (8 or
// 16) pixels' worth of samples as bytes, each sample twice when it covers two pixels across
// (kShift 1). Like the butterfly, the anonymous namespace keeps each file's instances its own, so
// that the AVX2 file's copy never serves the others.
#pragma once

#include <emmintrin.h>

#include <cstring>

#include "platform/types.h"

namespace {

template <int kShift>
inline __m128i JpegLoadSamples(const BYTE* p, int pixels) {
  const int bytes = pixels >> kShift;
  __m128i samples;
  if (bytes == 16) {
    samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else if (bytes == 8) {
    samples = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  } else {
    int four;
    std::memcpy(&four, p, 4);
    samples = _mm_cvtsi32_si128(four);
  }
  return kShift == 0 ? samples : _mm_unpacklo_epi8(samples, samples);
}

}  // namespace
