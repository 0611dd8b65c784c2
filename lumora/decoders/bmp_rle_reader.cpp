/*
 * Decode reads commands into the caller's row buffer and returns at each row end, keeping the
 * column and the remaining rows between calls. Start must come first. Moves that span rows are
 * stored in m_nPendingRows and m_nResumeColumn, and later Decode calls finish those rows one by
 * one without reading input. Incomplete commands are left unconsumed, so the caller must offer
 * their bytes again with more behind them.
 */
#include "lumora/decoders/bmp_rle_reader.h"

#include <algorithm>
#include <cstring>

void CTWBmpRleReader::Start(int bits, int rowLength, int rows, int entries) {
  m_nBits = bits;
  m_nRowLength = rowLength;
  m_nRowsLeft = rows;
  m_nColumn = 0;
  m_nWritten = 0;
  m_nPendingRows = 0;
  m_nResumeColumn = 0;
  for (int index = 0; index < 256; ++index) {
    m_map[index] = static_cast<BYTE>(index < entries ? index : 0);
  }
}

int CTWBmpRleReader::FinishRow() {
  if (m_nRowsLeft <= 0) return kBad;
  --m_nRowsLeft;
  m_nColumn = 0;
  if (m_nPendingRows > 0 && --m_nPendingRows == 0) m_nColumn = m_nResumeColumn;
  return kRowDone;
}

// Moves `dx` pixels right and `dy` rows on; the pixels passed over stay 0.
int CTWBmpRleReader::Delta(int dx, int dy) {
  int column = m_nColumn + dx;
  // m_nRowsLeft counts the current row, so with 3 left a delta may go down 2 at most.
  if (column > m_nRowLength || dy >= m_nRowsLeft) return kBad;
  if (dy == 0) {
    m_nColumn = column;
    return kNeedMore;
  }
  // With dy = 2, FinishRow ends this row and leaves 1 pending; the next Decode call ends the
  // second row and restores the column.
  m_nPendingRows = dy;
  m_nResumeColumn = column;
  return FinishRow();
}

// Five 4-bit pixels take 3 bytes, rounded up to 4.
int CTWBmpRleReader::AbsoluteBytes(int count) const {
  int bytes = m_nBits == 8 ? count : (count + 1) / 2;
  return (bytes + 1) & ~1;
}

void CTWBmpRleReader::ClearRow(BYTE* row) {
  std::memset(row, 0, m_nWritten);
  m_nWritten = 0;
}

void CTWBmpRleReader::WriteRun(BYTE* row, int count, BYTE value) {
  BYTE* out = row + m_nColumn;
  if (m_nBits == 8) {
    std::memset(out, m_map[value], count);
  } else {
    // Four-bit runs alternate the byte's two pixels, the high one first.
    BYTE pair[2] = {m_map[value >> 4], m_map[value & 15]};
    for (int i = 0; i < count; ++i) out[i] = pair[i & 1];
  }
  m_nColumn += count;
  m_nWritten = std::max(m_nWritten, m_nColumn);
}

void CTWBmpRleReader::WriteAbsolute(BYTE* row, const BYTE* pixels, int count) {
  BYTE* out = row + m_nColumn;
  if (m_nBits == 8) {
    for (int i = 0; i < count; ++i) out[i] = m_map[pixels[i]];
  } else {
    for (int i = 0; i < count; ++i) {
      BYTE byte = pixels[i / 2];
      out[i] = m_map[i & 1 ? byte & 15 : byte >> 4];
    }
  }
  m_nColumn += count;
  m_nWritten = std::max(m_nWritten, m_nColumn);
}

int CTWBmpRleReader::Decode(BYTE* row, const BYTE* data, int length, int& consumed) {
  consumed = 0;
  if (m_nPendingRows > 0) return FinishRow();
  while (length - consumed >= 2) {
    const BYTE* command = data + consumed;
    int count = command[0];
    int escape = command[1];
    if (count > 0) {
      if (m_nColumn + count > m_nRowLength) return kBad;
      WriteRun(row, count, command[1]);
      consumed += 2;
      continue;
    }
    if (escape == kEndOfLine) {
      consumed += 2;
      return FinishRow();
    }
    if (escape == kEndOfBitmap) {
      // The rest of the image, this row included, is index 0.
      consumed += 2;
      // The count includes the current row, which the FinishRow call below takes off at once. Any
      // Decode after the last row then gets kBad from FinishRow or reads commands that can no
      // longer finish a row.
      m_nPendingRows = m_nRowsLeft;
      m_nResumeColumn = 0;
      return FinishRow();
    }
    if (escape == kDelta) {
      if (length - consumed < 4) return kNeedMore;
      consumed += 4;
      int result = Delta(command[2], command[3]);
      // Here kNeedMore means the delta stayed within the row, not that input ran out.
      if (result != kNeedMore) return result;
      continue;
    }
    // Absolute: `escape` pixels as they are, padded to a 16-bit boundary.
    int bytes = AbsoluteBytes(escape);
    // Checked before anything is written or consumed, so a run cut off by the buffer's end is
    // decoded afresh from its first byte.
    if (length - consumed < 2 + bytes) return kNeedMore;
    if (m_nColumn + escape > m_nRowLength) return kBad;
    WriteAbsolute(row, command + 2, escape);
    consumed += 2 + bytes;
  }
  return kNeedMore;
}
