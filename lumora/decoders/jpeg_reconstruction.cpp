// The members of CTWJPEG that turn decoded coefficients into pixels: the scaled quantisation
// tables, the hand-over of each block to the band builder (inline, or through the worker's ring),
// and the band reports, made on the caller's thread in the call that delivers each band's last MCU.
#include "lumora/decoders/jpeg_reconstruction.h"

#include <cstdint>
#include <new>

#include "lumora/decoders/jpeg_decoder.h"
#include "lumora/decoders/jpeg_idct.h"

int CTWJPEG::PrepareQuantTables() {
  // Blocks already copied for the worker were meant for the tables before this scan; the rest of
  // a frame that has several scans is built inline, from where the worker stopped.
  if (m_nMcuCount > 0 || m_nCurrentBlock > 0) StopWorker();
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
  BindTables();
  return TW_DECODE_MORE;
}

void CTWJPEG::BindTables() {
  const float* tables[kMaxComponents] = {};
  for (int c = 0; c < m_nComponents; ++c) tables[c] = m_pScaledQuantTables[m_components[c].m_tq];
  m_builder.SetTables(tables);
}

// The first band and the builder, at the frame header (`components` not yet in m_nComponents).
bool CTWJPEG::StartBands(int components, int width, int stride) {
  m_pBand = new (std::nothrow) BYTE[static_cast<size_t>(m_nMcuHeight) * stride]();
  if (!m_pBand ||
      !m_builder.Setup(m_components, components, m_nMcuWidth, m_nMcuHeight, width, stride)) {
    FreeBands();
    return false;
  }
  m_pRows = m_pBand;
  m_nMcusPublished = 0;
  m_nBandsReported = 0;
  return true;
}

void CTWJPEG::FreeBands() {
  m_pipeline.Stop();
  m_builder.Free();
  m_pRows = m_pBand;
  ReleaseImageBuffers();
  m_pBand = nullptr;
}

// Progressive frames are rebuilt whole after each scan, inline.
bool CTWJPEG::WantWorker() const { return !m_bProgressive && m_nWorkerMode == kWorkerAlways; }

// Without a thread the frame is decoded inline.
void CTWJPEG::StartWorker() {
  m_pipeline.Start(&m_builder, m_nBlocksPerMcu, m_nMcusPerRow, m_pBand);
}

// Reports what the worker finished, hands the builder the blocks of the MCU under way and ends
// the worker; the frame goes on inline, in the same band.
void CTWJPEG::StopWorker() {
  if (!m_pipeline.IsRunning()) return;
  FlushBands();
  m_pipeline.WaitDone(m_nMcusPublished);
  const int column = m_nMcuCount % m_nMcusPerRow;
  alignas(16) int coefficients[64];
  for (int b = 0; b < m_nCurrentBlock; ++b) {
    if (!m_builder.UsesBlock(b)) continue;
    const int hasAc = m_pipeline.Take(m_nMcuCount, b, coefficients);
    m_builder.AddBlock(column, b, coefficients, hasAc);
  }
  m_pipeline.Stop();
}

// The block just decoded (m_nCurrentBlock of MCU m_nMcuCount), to the builder or to its slot in
// the worker's ring; either way m_entropy.m_block is left all zero for the next block.
void CTWJPEG::HandBlock() {
  const int block = m_nCurrentBlock;
  int* coefficients = m_entropy.m_block;
  const int hasAc = m_entropy.m_bBlockHasAc;
  if (!m_pipeline.IsRunning()) {
    m_builder.AddBlock(m_nMcuCount % m_nMcusPerRow, block, coefficients, hasAc);
    return;
  }
  if (!m_builder.UsesBlock(block)) {
    JpegClearCoefficients(coefficients, hasAc);
    return;
  }
  if (!m_pipeline.SlotFree(m_nMcuCount)) {
    PublishMcus();
    m_pipeline.WaitForSlot(m_nMcuCount);
  }
  m_pipeline.Put(m_nMcuCount, block, coefficients, hasAc);
  JpegClearCoefficients(coefficients, hasAc);
}

// MCU m_nMcuCount has had its last block. Inline its band is reported at the row's end; the
// worker is handed each chunk of MCUs the builder converts at once.
void CTWJPEG::FinishMcu() {
  const int column = m_nMcuCount % m_nMcusPerRow;
  const bool rowEnds = column == m_nMcusPerRow - 1;
  if (!m_pipeline.IsRunning()) {
    BYTE* band = m_pBand;
    m_builder.FinishMcu(column, band);
    if (rowEnds) ReportBand(band);
    ++m_nMcuCount;
    return;
  }
  ++m_nMcuCount;
  if (rowEnds || (column + 1) % CTWJpegBandBuilder::kChunkMcus == 0) PublishMcus();
}

void CTWJPEG::ReportBand(BYTE* band) {
  m_pRows = band;
  ReportRows();
  m_firstRow += m_nMcuHeight;
  ++m_nBandsReported;
}

// Hands the worker every MCU decoded so far. The worker fills the band as soon as it has a row's
// MCUs, so every row before, which had the band, is reported first.
void CTWJPEG::PublishMcus() {
  const int upTo = m_nMcuCount;
  if (upTo == m_nMcusPublished) return;
  const int row = (upTo - 1) / m_nMcusPerRow;
  while (m_nBandsReported < row) {
    m_pipeline.WaitDone((m_nBandsReported + 1) * m_nMcusPerRow);
    ReportBand(m_pBand);
  }
  m_pipeline.Publish(upTo);
  m_nMcusPublished = upTo;
  ReportFinishedBands(false);
}

// Reports, in order, the bands whose MCUs the worker has all been handed and has finished; with
// `wait`, waits for it to finish them.
void CTWJPEG::ReportFinishedBands(bool wait) {
  const int whole = m_nMcusPublished / m_nMcusPerRow;
  while (m_nBandsReported < whole) {
    const int needed = (m_nBandsReported + 1) * m_nMcusPerRow;
    if (m_pipeline.Done() < needed) {
      if (!wait) return;
      m_pipeline.WaitDone(needed);
    }
    ReportBand(m_pBand);
  }
}

// Before Decompress returns and before any segment is handled: every band whose last MCU has been
// decoded is reported.
void CTWJPEG::FlushBands() {
  if (!m_pipeline.IsRunning()) return;
  PublishMcus();
  ReportFinishedBands(true);
  m_pipeline.Nudge();
}
