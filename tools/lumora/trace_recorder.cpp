/*
 * Turns a decoder's callbacks into trace lines and, when asked, into a whole picture. OnHeader
 * must come first where a picture is kept, as it sets the size and clears the lines that
 * OnProgress then fills.
 */
#include "tools/lumora/trace_recorder.h"

#include <algorithm>
#include <cstring>

#include "lumora/codecs/zlib_api.h"

// Pixels of 2 to 8 bits take a byte each here. For width 10 the answers are 2 bytes at 1 bit, 10
// at 4 or 8, 30 at 24 and 40 at 32.
int TracePixelBytes(int width, int bitsPerPixel) {
  if (width <= 0) return 0;
  if (bitsPerPixel <= 1) return (width + 7) / 8;
  if (bitsPerPixel <= 8) return width;
  return bitsPerPixel == 32 ? 4 * width : 3 * width;
}

void CTraceRecorder::AddLine(const std::string& line) {
  m_lines.push_back(line);
  if (m_echo) {
    std::fputs(line.c_str(), m_echo);
    std::fputc('\n', m_echo);
  }
}

void CTraceRecorder::OnHeader(CTWImageDecoder* d) {
  m_bHeader = true;
  // The palette's first byte is the entry count less one: 255 means 256 entries.
  int entries = d->m_pPalette ? d->m_pPalette[0] + 1 : 0;
  char line[160];
  std::snprintf(line, sizeof line,
                "header width=%d height=%d bpp=%d stride=%d transparent=%d palette=%d", d->m_width,
                d->m_height, d->m_bitsPerPixel, d->m_stride, d->m_transparentIndex, entries);
  AddLine(line);
  if (!m_bKeepPicture) return;
  m_width = d->m_width;
  m_height = d->m_height;
  m_bitsPerPixel = d->m_bitsPerPixel;
  m_lineBytes = TracePixelBytes(m_width, m_bitsPerPixel);
  m_picture.assign(static_cast<size_t>(m_lineBytes) * m_height, 0);
  m_lineReports.assign(m_height, 0);
}

void CTraceRecorder::OnProgress(CTWImageDecoder* d, int done) {
  if (done) {
    m_bDone = true;
    AddLine("done");
    return;
  }
  int rowBytes = TracePixelBytes(d->m_width, d->m_bitsPerPixel);
  // The trace command refuses to start without zlib; without it the sums stay 0.
  const TWZlib* zlib = TWGetZlib();
  // One sum runs on through all the report's rows, leaving out any padding up to the stride.
  uLong crc = 0;
  for (int i = 0; zlib && i < d->m_rowCount; ++i) {
    crc = zlib->crc32(crc, d->m_pRows + static_cast<size_t>(i) * d->m_stride, rowBytes);
  }
  char text[120];
  std::snprintf(text, sizeof text, "rows first=%d count=%d repeat=%d crc=%08lx", d->m_firstRow,
                d->m_rowCount, d->m_repeatCount, static_cast<unsigned long>(crc));
  AddLine(text);
  if (!m_bKeepPicture || m_lineBytes != rowBytes) return;
  if (d->m_pPalette) {
    m_palette.assign(d->m_pPalette, d->m_pPalette + 1 + 3 * (d->m_pPalette[0] + 1));
  }
  for (int i = 0; i < d->m_rowCount; ++i) {
    const BYTE* row = d->m_pRows + static_cast<size_t>(i) * d->m_stride;
    int top = d->m_firstRow + i;
    for (int r = 0; r < std::max(d->m_repeatCount, 1); ++r) {
      int line = top + r;
      if (line < 0 || line >= m_height) continue;
      std::memcpy(&m_picture[static_cast<size_t>(line) * m_lineBytes], row, rowBytes);
      ++m_lineReports[line];
    }
  }
}
