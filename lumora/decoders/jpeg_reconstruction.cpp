// The members of CTWJPEG that turn decoded coefficients into pixels: scaled quantisation tables,
// the inverse DCT of each block, its placement and upsampling in the MCU buffer, and the colour
// conversion of each MCU into the band.
#include "lumora/decoders/jpeg_reconstruction.h"

#include <algorithm>
#include <new>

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
  JpegInverseDCT(m_block, m_pScaledQuantTables[m_components[m_nCurrentComponent].m_tq]);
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
    const int* samples = m_block + 8 * r;
    if (hf == 1) {
      for (int c = 0; c < 8; ++c) row[c] = JpegClampSample(samples[c]);
    } else {
      for (int c = 0; c < 8; ++c) {
        BYTE value = JpegClampSample(samples[c]);
        for (int x = 0; x < hf; ++x) row[c * hf + x] = value;
      }
    }
    for (int y = 1; y < vf; ++y) std::copy(row, row + 8 * hf, row + y * m_nMcuWidth);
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
      JpegConvertYCbCr(y, y + planeSize, y + 2 * planeSize, bgr, visible);
    }
  }
  if (column == m_nMcusPerRow - 1 && m_pCallback) {
    m_pCallback->OnProgress(this, 0);
    m_firstRow += m_nMcuHeight;
  }
}
