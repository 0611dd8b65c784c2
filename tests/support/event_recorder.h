// The decoder tests' callback: every report as a line and as a record of the fields it announced.
#pragma once

#include <string>
#include <vector>

#include "lumora/framework/image_decoder.h"

struct DecoderReport {
  enum Kind { kHeader, kRows, kDone };
  Kind kind = kHeader;
  int width = 0, height = 0, bitsPerPixel = 0, stride = 0, rowCount = 0, firstRow = 0;
  int repeatCount = 0, transparentIndex = -1, paletteEntries = 0, updateRight = 0;
  std::vector<BYTE> rows;  // rowCount * stride bytes of a rows report, when kept
};

class CEventRecorder : public TWImageCallback {
 public:
  // What a header line names besides "header", in this order: "WxH", "bpp B", "rows R",
  // "stride S", "right R" (of the update rectangle), "transparent T", "palette P" (entries).
  enum Fields {
    kSize = 1,
    kDepth = 2,
    kBand = 4,
    kStride = 8,
    kRight = 16,
    kTransparent = 32,
    kPalette = 64,
  };

  explicit CEventRecorder(int headerFields = 0, bool keepRows = false)
      : m_headerFields(headerFields), m_bKeepRows(keepRows) {}

  void OnHeader(CTWImageDecoder* pDecoder) override;
  void OnProgress(CTWImageDecoder* pDecoder, int done) override;

  int Count(DecoderReport::Kind kind) const;
  // The rows reports, in order.
  std::vector<DecoderReport> RowReports() const;
  // Blue, green and red of a pixel of the 24-bit rows kept; empty where no report held it.
  std::vector<int> Bgr(int x, int y) const;
  void Clear() {
    events.clear();
    reports.clear();
  }

  // "header ...", "row N" (N the first line of the report) and "done".
  std::vector<std::string> events;
  std::vector<DecoderReport> reports;

 private:
  DecoderReport Snapshot(DecoderReport::Kind kind, const CTWImageDecoder& decoder) const;
  std::string HeaderLine(const DecoderReport& report) const;

  int m_headerFields;
  bool m_bKeepRows;
};
