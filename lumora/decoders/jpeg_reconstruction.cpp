// The members of CTWJPEG that turn decoded coefficients into pixels: scaled quantisation tables,
// the inverse DCT of each block, its placement and upsampling in the MCU buffer, and the colour
// conversion of each MCU into the band.
#include "lumora/decoders/jpeg_reconstruction.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lumora/decoders/jpeg_decoder.h"
#include "lumora/decoders/jpeg_idct.h"

int CTWJPEG::PrepareQuantTables() {
  for (int i = 0; i < kMaxTables; ++i) {
    if (!m_pQuantTables[i]) continue;
    float* scaled = new (std::nothrow) float[64];
    if (!scaled) return TW_DECODE_ERROR;
    JpegScaleQuantTable(m_pQuantTables[i], scaled);
    delete[] m_pScaledQuantTables[i];
    m_pScaledQuantTables[i] = scaled;
    delete[] m_pQuantTables[i];
    m_pQuantTables[i] = nullptr;
  }
  return TW_DECODE_MORE;
}

void CTWJPEG::ReconstructBlock() {
  const float* scaled = m_pScaledQuantTables[m_components[m_nCurrentComponent].m_tq];
  if (m_entropy.m_bBlockHasAc) {
    JpegInverseDCT(m_entropy.m_block, scaled, m_samples);
  } else {
    JpegInverseDCTDcOnly(m_entropy.m_block, scaled, m_samples);
  }
  StoreBlock();
}

void CTWJPEG::StoreBlock() {
  const JPEGComponent& component = m_components[m_nCurrentComponent];
  // Replication factors: a subsampled component's samples cover hf by vf pixels.
  const int hf = (m_nMcuWidth / 8) / component.m_h;
  const int vf = (m_nMcuHeight / 8) / component.m_v;
  const int j = m_nCurrentBlock - component.m_firstBlock;
  BYTE* plane = m_pMcuBuffer + component.m_index * m_nMcuWidth * m_nMcuHeight;
  BYTE* origin = plane + (j / component.m_h) * 8 * vf * m_nMcuWidth + (j % component.m_h) * 8 * hf;
  for (int r = 0; r < 8; ++r) {
    BYTE* row = origin + r * vf * m_nMcuWidth;
    const BYTE* samples = m_samples + 8 * r;
    switch (hf) {
      case 1:
        std::memcpy(row, samples, 8);
        break;
      case 2:
        for (int c = 0; c < 8; ++c) row[2 * c] = row[2 * c + 1] = samples[c];
        break;
      default:
        for (int c = 0; c < 8; ++c) std::memset(row + c * hf, samples[c], hf);
        break;
    }
    for (int y = 1; y < vf; ++y) std::memcpy(row + y * m_nMcuWidth, row, 8 * hf);
  }
}

void CTWJPEG::EmitMCU(BYTE* band) {
  const int column = m_nMcuCount % m_nMcusPerRow;
  const int visible = std::min(m_nMcuWidth, m_width - column * m_nMcuWidth);
  const int planeSize = m_nMcuWidth * m_nMcuHeight;
  BYTE* out = band + column * m_nMcuWidth * 3;
  for (int r = 0; r < m_nMcuHeight; ++r) {
    const BYTE* y = m_pMcuBuffer + r * m_nMcuWidth;
    BYTE* bgr = out + static_cast<size_t>(r) * m_stride;
    // Two components have no colour of their own to convert; they show as grey from plane 0.
    if (m_nComponents < 3) {
      JpegConvertGrey(y, bgr, visible);
    } else {
      JpegConvertYCbCrRow(y, y + planeSize, y + 2 * planeSize, bgr, visible);
    }
  }
  if (column == m_nMcusPerRow - 1) {
    ReportRows();
    m_firstRow += m_nMcuHeight;
  }
}

#if defined(__SSE2__)

void JpegConvertYCbCrRow(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i center = _mm_set1_epi16(128);
  alignas(16) uint32_t pixels[8];
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    auto widen = [&](const BYTE* p) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)), zero);
    };
    __m128i luma = widen(y);
    __m128i blueDiff = _mm_sub_epi16(widen(cb), center);
    __m128i redDiff = _mm_sub_epi16(widen(cr), center);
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
  if (i < count) JpegConvertYCbCr(y + i, cb + i, cr + i, bgr + 3 * i, count - i);
}

#else

void JpegConvertYCbCrRow(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* bgr, int count) {
  JpegConvertYCbCr(y, cb, cr, bgr, count);
}

#endif
