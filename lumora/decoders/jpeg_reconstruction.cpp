// The members of CTWJPEG that turn decoded coefficients into pixels: scaled quantisation tables,
// the inverse DCT of each block, its placement and upsampling in the MCU buffer, and the colour
// conversion of each MCU into the band (the row kernels are in jpeg_reconstruction_kernels.cpp).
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
#include "lumora/framework/simd_level.h"

namespace {

const int s_simdLevel = TWGetSimdLevel();

// Each sample twice, eight samples to sixteen bytes.
void DoubleSamples(const BYTE* samples, BYTE* row) {
#if defined(__SSE2__)
  if (s_simdLevel >= kTWSimdSse2) {
    __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_unpacklo_epi8(eight, eight));
    return;
  }
#endif
  for (int c = 0; c < 8; ++c) row[2 * c] = row[2 * c + 1] = samples[c];
}

}  // namespace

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
        DoubleSamples(samples, row);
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
