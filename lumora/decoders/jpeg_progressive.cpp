// The members of CTWJPEG for progressive frames (T.81 Annex G): the coefficient buffer sized at
// the frame header, scan headers checked against the progression so far, the scans' blocks in
// their order, and the whole picture rebuilt from the buffer after each scan.
#include <algorithm>

#include "lumora/decoders/jpeg_decoder.h"

namespace {

int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

// Every scan rebuilds the whole picture, so thousands of tiny valid scans would hold a decode for
// minutes; real files have about ten. libjpeg-turbo's tools stop at the same count.
constexpr int kMaxScans = 1000;

}  // namespace

// Right after the frame header: the buffer holds whole MCUs of every component, so that an
// interleaved scan and the reconstruction find every block of an MCU.
int CTWJPEG::StartProgressiveFrame() {
  // Without the height the buffer cannot be sized; a DNL segment would come too late.
  if (m_height == 0) return Refuse("progressive JPEG without a frame height is not supported");
  const int mcuRows = CeilDiv(m_height, m_nMcuHeight);
  int wide[kMaxComponents], high[kMaxComponents];
  size_t bytes = 0;
  for (int c = 0; c < m_nComponents; ++c) {
    wide[c] = m_nMcusPerRow * m_components[c].m_h;
    high[c] = mcuRows * m_components[c].m_v;
    bytes += static_cast<size_t>(wide[c]) * high[c] * 64 * sizeof(int16_t);
  }
  if (bytes > CTWJpegCoefficientBuffer::kMaxBytes) {
    return Refuse("progressive JPEG of more than 256 MiB of coefficients is not supported");
  }
  if (!m_coefficients.Allocate(m_nComponents, wide, high)) return TW_DECODE_ERROR;
  m_bProgressive = 1;
  m_bPictureChanged = 0;
  m_nScanUnits = m_nScanUnit = 0;
  m_nScans = 0;
  return TW_DECODE_MORE;
}

// Ns, the components with their tables, then Ss, Se and Ah, Al.
int CTWJPEG::ReadProgressiveScanHeader(const BYTE* p, int length) {
  if (length < 3) return TW_DECODE_ERROR;
  if (++m_nScans > kMaxScans)
    return Refuse("progressive JPEG of more than 1000 scans is not supported");
  const int count = p[2];
  if (count < 1 || count > kMaxComponents || length < 6 + 2 * count) return TW_DECODE_ERROR;
  // A component appears once in a progressive scan, so the search moves past each one found.
  int components[kMaxComponents];
  if (!ReadScanComponents(p + 3, count, 1, components)) return TW_DECODE_ERROR;
  const BYTE* selection = p + 3 + 2 * count;
  const int ss = selection[0], se = selection[1], ah = selection[2] >> 4, al = selection[2] & 15;
  if (!ProgressionAllowed(components, count, ss, se, ah, al)) return TW_DECODE_ERROR;
  // A first DC scan needs the DC tables, an AC scan the AC table, a DC refinement none; the
  // picture shown after the scan needs every component's quantisation table.
  for (int i = 0; i < count; ++i) {
    const JPEGComponent& component = m_components[components[i]];
    if (ss == 0 && ah == 0 && (component.m_td >= kMaxTables || !m_pDcTables[component.m_td])) {
      return TW_DECODE_ERROR;
    }
    if (ss > 0 && (component.m_ta >= kMaxTables || !m_pAcTables[component.m_ta])) {
      return TW_DECODE_ERROR;
    }
  }
  for (int c = 0; c < m_nComponents; ++c) {
    const int tq = m_components[c].m_tq;
    if (!m_pQuantTables[tq] && !m_pScaledQuantTables[tq]) return TW_DECODE_ERROR;
  }
  for (int i = 0; i < count; ++i) {
    signed char* approximation = m_coefficients.m_approximation[components[i]];
    std::fill(approximation + ss, approximation + se + 1, static_cast<signed char>(al));
  }
  m_progressive.Start(ss, se, ah, al);
  StartProgressiveScan(components, count);
  return TW_DECODE_MORE;
}

// T.81 G.1.1.1: a DC scan (Ss = Se = 0) may interleave components, an AC scan holds one
// component's band Ss..Se within 1..63; each refinement adds the one bit below the last scan's
// (Al = Ah - 1) to coefficients that scan coded; a band's first scan comes after its component's
// DC and codes coefficients no scan coded yet.
bool CTWJPEG::ProgressionAllowed(const int* components, int count, int ss, int se, int ah,
                                 int al) const {
  if (ss == 0 ? se != 0 : (count != 1 || se < ss || se > 63)) return false;
  if (ah > 13 || al > 13 || (ah != 0 && al != ah - 1)) return false;
  const int expected = ah == 0 ? -1 : ah;
  for (int i = 0; i < count; ++i) {
    const signed char* approximation = m_coefficients.m_approximation[components[i]];
    if (ss > 0 && approximation[0] < 0) return false;
    for (int k = ss; k <= se; ++k) {
      if (approximation[k] != expected) return false;
    }
  }
  return true;
}

void CTWJPEG::StartProgressiveScan(const int* components, int count) {
  m_nScanUnit = 0;
  m_nScanBlock = 0;
  if (count == 1) {
    // A scan of one component is not interleaved: its blocks that hold samples of the picture,
    // row by row, without the MCUs' padding.
    const int c = components[0];
    const JPEGComponent& component = m_components[c];
    int largestH = m_nMcuWidth / 8, largestV = m_nMcuHeight / 8;
    // A DNL segment may have changed the height since the buffer was sized; it holds no more.
    int wide = CeilDiv(CeilDiv(m_width * component.m_h, largestH), 8);
    int high = std::min(CeilDiv(CeilDiv(m_height * component.m_v, largestV), 8),
                        m_coefficients.m_nBlocksHigh[c]);
    m_nScanBlocksPerUnit = 1;
    m_scanBlockComponent[0] = static_cast<BYTE>(c);
    m_scanBlockNumber[0] = 0;
    m_nScanBlocksWide = wide;
    m_nScanUnits = wide * high;
    return;
  }
  int blocks = 0;
  for (int i = 0; i < count; ++i) {
    const JPEGComponent& component = m_components[components[i]];
    for (int j = 0; j < component.m_h * component.m_v; ++j) {
      m_scanBlockComponent[blocks] = static_cast<BYTE>(components[i]);
      m_scanBlockNumber[blocks] = static_cast<BYTE>(j);
      ++blocks;
    }
  }
  m_nScanBlocksPerUnit = static_cast<BYTE>(blocks);
  m_nScanBlocksWide = 0;
  m_nScanUnits = m_nTotalMcus;
}

// Decodes the scan's blocks until the input runs out or a marker stops the data, and answers
// which, as DecodeBlocks does. The scan's last block ends its data and shows the new picture.
int CTWJPEG::DecodeScanBlocks() {
  while (m_nScanUnit < m_nScanUnits) {
    const int c = m_scanBlockComponent[m_nScanBlock];
    JPEGComponent& component = m_components[c];
    int row, column;
    if (m_nScanBlocksWide > 0) {
      row = m_nScanUnit / m_nScanBlocksWide;
      column = m_nScanUnit % m_nScanBlocksWide;
    } else {
      const int j = m_scanBlockNumber[m_nScanBlock];
      row = m_nScanUnit / m_nMcusPerRow * component.m_v + j / component.m_h;
      column = m_nScanUnit % m_nMcusPerRow * component.m_h + j % component.m_h;
    }
    // A DC refinement reads raw bits: its header's table numbers were never checked, nor used.
    const int kind = m_progressive.m_nKind;
    const JPEGHuffTable* table =
        kind == CTWJpegProgressiveScan::kDcFirst    ? m_pDcTables[component.m_td]
        : kind == CTWJpegProgressiveScan::kDcRefine ? nullptr
                                                    : m_pAcTables[component.m_ta];
    int result = m_progressive.DecodeBlock(m_coefficients.Block(c, row, column), table,
                                           component.m_dcPredictor);
    if (result != CTWJpegEntropyDecoder::kBlockDone) return result;
    m_bPictureChanged = 1;
    if (++m_nScanBlock < m_nScanBlocksPerUnit) continue;
    m_nScanBlock = 0;
    ++m_nScanUnit;
    if (m_nRestartInterval > 0 && --m_nRestartCountdown == 0 && m_nScanUnit < m_nScanUnits) {
      // The interval's padding bits are passed with the data up to its restart marker.
      m_entropy.m_bits.Drop();
      m_bAwaitRestart = 1;
      return CTWJpegEntropyDecoder::kMarkerMet;
    }
  }
  // What is left in the bit buffer is padding.
  m_entropy.m_bits.Drop();
  ReconstructPicture();
  return CTWJpegEntropyDecoder::kMarkerMet;
}

// Every MCU through the sequential frames' band builder, so that the same coefficients give the
// same pixels, reported band by band from the top.
void CTWJPEG::ReconstructPicture() {
  m_bPictureChanged = 0;
  m_firstRow = 0;
  int* block = m_entropy.m_block;
  for (int mcu = 0; mcu < m_nTotalMcus; ++mcu) {
    m_nMcuCount = mcu;
    const int mcuRow = mcu / m_nMcusPerRow, mcuColumn = mcu % m_nMcusPerRow;
    for (int b = 0; b < m_nBlocksPerMcu; ++b) {
      if (!m_builder.UsesBlock(b)) continue;
      const int c = m_blockMap[b];
      const JPEGComponent& component = m_components[c];
      const int j = b - component.m_firstBlock;
      const int16_t* coefficients =
          m_coefficients.Block(c, mcuRow * component.m_v + j / component.m_h,
                               mcuColumn * component.m_h + j % component.m_h);
      std::copy(coefficients, coefficients + 64, block);
      // Positions 8 to 63 in whole vectors.
      int ac = coefficients[1] | coefficients[2] | coefficients[3] | coefficients[4] |
               coefficients[5] | coefficients[6] | coefficients[7];
      for (int k = 8; k < 64; ++k) ac |= coefficients[k];
      m_builder.AddBlock(mcuColumn, b, block, ac != 0);
    }
    m_builder.FinishMcu(mcuColumn, m_pRows);
    if (mcuColumn == m_nMcusPerRow - 1) ReportBand(m_pRows);
  }
  m_nCurrentBlock = 0;
  m_nMcuCount = m_nTotalMcus;
}
