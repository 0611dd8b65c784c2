#include "tools/lumora/decode_watch.h"

#include <algorithm>

void CDecodeWatch::NoteHeight(int height) {
  m_height = std::clamp(height, 0, kTWMaxImageDimension);
  if (static_cast<int>(m_rowSeen.size()) < m_height) m_rowSeen.resize(m_height, false);
}

void CDecodeWatch::OnHeader(CTWImageDecoder* pDecoder) {
  m_bHeader = true;
  NoteHeight(pDecoder->m_height);
  if (m_pNext) m_pNext->OnHeader(pDecoder);
}

void CDecodeWatch::OnProgress(CTWImageDecoder* pDecoder, int done) {
  // A height given after the header (a JPEG's DNL segment) counts from then on.
  NoteHeight(pDecoder->m_height);
  if (done) {
    m_bDone = true;
  } else {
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
