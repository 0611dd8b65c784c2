/*
 * Sits between a decoder and another callback and updates its own notes before passing a report
 * on, so they are current when the next callback runs.
 */
#include "tools/lumora/decode_watch.h"

#include <algorithm>

void CDecodeWatch::NoteSize(const CTWImageDecoder& decoder) {
  m_width = decoder.m_width;
  m_height = std::clamp(decoder.m_height, 0, kTWMaxImageDimension);
  // Grows but never shrinks, so rows already marked keep their marks when the height changes.
  if (static_cast<int>(m_rowSeen.size()) < m_height) m_rowSeen.resize(m_height, false);
}

void CDecodeWatch::OnHeader(CTWImageDecoder* pDecoder) {
  m_bHeader = true;
  NoteSize(*pDecoder);
  if (m_pNext) m_pNext->OnHeader(pDecoder);
}

void CDecodeWatch::OnProgress(CTWImageDecoder* pDecoder, int done) {
  // A height given after the header (a JPEG's DNL segment) counts from then on.
  NoteSize(*pDecoder);
  if (done) {
    m_bDone = true;
  } else {
    // The range is cut to the image, so a first row of -2 with 5 rows marks rows 0 to 2. A row
    // reported again counts once.
    int first = std::max(pDecoder->m_firstRow, 0);
    int end = std::min(pDecoder->m_firstRow + std::max(pDecoder->m_rowCount, 0), m_height);
    for (int row = first; row < end; ++row) {
      if (!m_rowSeen[row]) ++m_rowsReported;
      m_rowSeen[row] = true;
    }
  }
  if (m_pNext) m_pNext->OnProgress(pDecoder, done);
}

std::string CDecodeWatch::RowsNote() const {
  return std::to_string(std::min(m_rowsReported, m_height)) + " of " + std::to_string(m_height) +
         " rows";
}

std::string CDecodeWatch::SizeText() const {
  return std::to_string(m_width) + "x" + std::to_string(m_height);
}
