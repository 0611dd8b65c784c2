// Built with AVX-512 F, BW, VL and VBMI; reached only through the dispatch in
// jpeg_reconstruction_kernels.cpp. Integer arithmetic only.
#include "lumora/decoders/jpeg_simd_avx512.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && \
    defined(__AVX512VBMI__)

#include <immintrin.h>

#include <cstdint>

namespace {

// The byte of the saturating pack of two vectors of 32 words (pixels 0..31 and 32..63) that holds
// pixel x: the pack takes eight words of each in turn, per 128-bit part.
constexpr int PackedPosition(int x) {
  return x < 32 ? 16 * (x / 8) + x % 8 : 16 * ((x - 32) / 8) + 8 + (x - 32) % 8;
}

// The interleaved row's byte 64 * part + i is channel (64 * part + i) % 3 (blue, green, red) of
// pixel (64 * part + i) / 3. For blue and green: the byte to take from the packed blue (0..63) or
// the packed green (64..127); for red, the byte of the packed red.
struct InterleaveTables {
  alignas(64) uint8_t blueGreen[3][64];
  alignas(64) uint8_t red[3][64];
  uint64_t redMask[3];
};

constexpr InterleaveTables MakeInterleaveTables() {
  InterleaveTables tables{};
  for (int part = 0; part < 3; ++part) {
    tables.redMask[part] = 0;
    for (int i = 0; i < 64; ++i) {
      const int j = 64 * part + i, pixel = j / 3, channel = j % 3;
      const int position = PackedPosition(pixel);
      tables.blueGreen[part][i] = static_cast<uint8_t>(channel == 1 ? 64 + position : position);
      tables.red[part][i] = static_cast<uint8_t>(position);
      if (channel == 2) tables.redMask[part] |= uint64_t{1} << i;
    }
  }
  return tables;
}

constexpr InterleaveTables kInterleave = MakeInterleaveTables();

// Word i of the first and of the second vector: word i / 2 and 16 + i / 2, each chroma term twice.
struct WideningTables {
  alignas(64) uint16_t low[32];
  alignas(64) uint16_t high[32];
};

constexpr WideningTables MakeWideningTables() {
  WideningTables tables{};
  for (int i = 0; i < 32; ++i) {
    tables.low[i] = static_cast<uint16_t>(i / 2);
    tables.high[i] = static_cast<uint16_t>(16 + i / 2);
  }
  return tables;
}

constexpr WideningTables kWidening = MakeWideningTables();

inline __mmask64 Leading(int count) {
  return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

// The chroma terms of JpegConvertYCbCr on 16-bit lanes: red = luma + red term, green = luma -
// green term, blue = luma + blue term; the terms' sums are those of the plain loops, regrouped,
// which integer sums allow, and every one fits.
struct ChromaTerms {
  __m512i red, green, blue;
};

inline ChromaTerms Terms(__m512i cb, __m512i cr) {
  const __m512i center = _mm512_set1_epi16(128);
  __m512i blueDiff = _mm512_sub_epi16(cb, center), redDiff = _mm512_sub_epi16(cr, center);
  __m512i redHalf = _mm512_srai_epi16(redDiff, 1), blueQuarter = _mm512_srai_epi16(blueDiff, 2);
  ChromaTerms terms;
  terms.red = _mm512_add_epi16(redDiff, redHalf);
  terms.green = _mm512_add_epi16(_mm512_add_epi16(blueQuarter, _mm512_srai_epi16(blueDiff, 3)),
                                 _mm512_add_epi16(redHalf, _mm512_srai_epi16(redDiff, 2)));
  terms.blue =
      _mm512_add_epi16(_mm512_add_epi16(blueDiff, _mm512_srai_epi16(blueDiff, 1)), blueQuarter);
  return terms;
}

// `count` bytes from p (at most 32) as 16-bit lanes, the lanes past them zero; nothing past them
// is read.
inline __m512i LoadWide(const BYTE* p, int count) {
  return _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(static_cast<__mmask32>(Leading(count)), p));
}

// Pixels 0..31 (terms[0]) and 32..63 (terms[1]) of luma and chroma terms into 3 * count bytes of
// the interleaved row, count at most 64.
inline void Store(__m512i lumaLow, __m512i lumaHigh, const ChromaTerms* terms, BYTE* bgr,
                  int count) {
  __m512i blue = _mm512_packus_epi16(_mm512_add_epi16(lumaLow, terms[0].blue),
                                     _mm512_add_epi16(lumaHigh, terms[1].blue));
  __m512i green = _mm512_packus_epi16(_mm512_sub_epi16(lumaLow, terms[0].green),
                                      _mm512_sub_epi16(lumaHigh, terms[1].green));
  __m512i red = _mm512_packus_epi16(_mm512_add_epi16(lumaLow, terms[0].red),
                                    _mm512_add_epi16(lumaHigh, terms[1].red));
  for (int part = 0; part < 3; ++part) {
    __m512i bytes =
        _mm512_permutex2var_epi8(blue, _mm512_load_si512(kInterleave.blueGreen[part]), green);
    bytes = _mm512_mask_permutexvar_epi8(bytes, kInterleave.redMask[part],
                                         _mm512_load_si512(kInterleave.red[part]), red);
    const int left = 3 * count - 64 * part;
    if (left >= 64) {
      _mm512_storeu_si512(bgr + 64 * part, bytes);
    } else if (left > 0) {
      _mm512_mask_storeu_epi8(bgr + 64 * part, Leading(left), bytes);
    }
  }
}

// `count` pixels, at most 64: only the bytes they read and write are touched.
template <int kShift>
inline void ConvertStep(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  const int low = count < 32 ? count : 32, high = count - low;
  ChromaTerms terms[2];
  if (kShift == 0) {
    terms[0] = Terms(LoadWide(cb, low), LoadWide(cr, low));
    terms[1] = Terms(LoadWide(cb + 32, high), LoadWide(cr + 32, high));
  } else {
    const int chroma = (count + 1) >> 1;
    ChromaTerms half = Terms(LoadWide(cb, chroma), LoadWide(cr, chroma));
    const __m512i first = _mm512_load_si512(kWidening.low),
                  second = _mm512_load_si512(kWidening.high);
    terms[0] = {_mm512_permutexvar_epi16(first, half.red),
                _mm512_permutexvar_epi16(first, half.green),
                _mm512_permutexvar_epi16(first, half.blue)};
    terms[1] = {_mm512_permutexvar_epi16(second, half.red),
                _mm512_permutexvar_epi16(second, half.green),
                _mm512_permutexvar_epi16(second, half.blue)};
  }
  Store(LoadWide(y, low), LoadWide(y + 32, high), terms, bgr, count);
}

template <int kShift>
void ConvertRow(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  for (int i = 0; i < count; i += 64) {
    ConvertStep<kShift>(y + i, cb + (i >> kShift), cr + (i >> kShift), bgr + 3 * i,
                        count - i < 64 ? count - i : 64);
  }
}

}  // namespace

void JpegConvertYCbCrRowAvx512(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr,
                               int count) {
  ConvertRow<0>(y, cb, cr, bgr, count);
}

void JpegConvertYCbCrH2RowAvx512(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr,
                                 int count) {
  ConvertRow<1>(y, cb, cr, bgr, count);
}

#endif
