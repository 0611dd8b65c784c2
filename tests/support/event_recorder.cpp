/*
 * Turns each decoder callback into two matching entries, a snapshot of the decoder's fields and a
 * short text line, so that tests can check the order of events or their details. OnHeader and
 * OnProgress both go through Snapshot, which takes the values as they stand at the call. The
 * queries read those snapshots and not the decoder, so they still answer after it has moved on.
 */
#include "tests/support/event_recorder.h"

#include <algorithm>

DecoderReport CEventRecorder::Snapshot(DecoderReport::Kind kind, const CTWImageDecoder& d) const {
  // The values are positional and must follow the member order of DecoderReport. The first palette
  // byte is read as the count less one, so 255 gives 256 entries; no palette gives 0.
  return {kind,
          d.m_width,
          d.m_height,
          d.m_bitsPerPixel,
          d.m_stride,
          d.m_rowCount,
          d.m_firstRow,
          d.m_repeatCount,
          d.m_transparentIndex,
          d.m_pPalette ? d.m_pPalette[0] + 1 : 0,
          d.m_updateRect.right,
          {}};
}

std::string CEventRecorder::HeaderLine(const DecoderReport& r) const {
  const struct {
    int field;
    std::string text;
  } parts[] = {
      {kSize, std::to_string(r.width) + "x" + std::to_string(r.height)},
      {kDepth, "bpp " + std::to_string(r.bitsPerPixel)},
      {kBand, "rows " + std::to_string(r.rowCount)},
      {kStride, "stride " + std::to_string(r.stride)},
      {kRight, "right " + std::to_string(r.updateRight)},
      {kTransparent, "transparent " + std::to_string(r.transparentIndex)},
      {kPalette, "palette " + std::to_string(r.paletteEntries)},
  };
  std::string line = "header";
  for (const auto& part : parts) {
    // The table, not the mask, fixes the order: kSize | kBand gives "header 64x48 rows 2".
    if (m_headerFields & part.field) line += " " + part.text;
  }
  return line;
}

void CEventRecorder::OnHeader(CTWImageDecoder* pDecoder) {
  reports.push_back(Snapshot(DecoderReport::kHeader, *pDecoder));
  events.push_back(HeaderLine(reports.back()));
}

void CEventRecorder::OnProgress(CTWImageDecoder* pDecoder, int done) {
  reports.push_back(Snapshot(done ? DecoderReport::kDone : DecoderReport::kRows, *pDecoder));
  if (done) {
    events.push_back("done");
    return;
  }
  DecoderReport& report = reports.back();
  if (m_bKeepRows) {
    // The rows are copied during the call. Widening before the product keeps a large band from
    // overflowing int.
    report.rows.assign(pDecoder->m_pRows,
                       pDecoder->m_pRows + static_cast<size_t>(report.rowCount) * report.stride);
  }
  events.push_back("row " + std::to_string(report.firstRow));
}

int CEventRecorder::Count(DecoderReport::Kind kind) const {
  return static_cast<int>(std::count_if(reports.begin(), reports.end(),
                                        [&](const DecoderReport& r) { return r.kind == kind; }));
}

std::vector<DecoderReport> CEventRecorder::RowReports() const {
  std::vector<DecoderReport> rows;
  for (const DecoderReport& r : reports) {
    if (r.kind == DecoderReport::kRows) rows.push_back(r);
  }
  return rows;
}

std::vector<int> CEventRecorder::Bgr(int x, int y) const {
  for (const DecoderReport& band : reports) {
    if (band.kind != DecoderReport::kRows || band.rows.empty()) continue;
    // The first band holding the line wins, even if a later report repeats it. With stride 12 and
    // firstRow 4, pixel (2, 5) starts at byte 12 + 6 = 18.
    if (y >= band.firstRow && y < band.firstRow + band.rowCount) {
      const BYTE* p = &band.rows[static_cast<size_t>(y - band.firstRow) * band.stride + 3 * x];
      return {p[0], p[1], p[2]};
    }
  }
  return {};
}
