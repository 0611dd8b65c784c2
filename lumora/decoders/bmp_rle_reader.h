// CTWBmpRleReader: the run-length coded pixels of RLE8 and RLE4 bitmaps, one row at a time, from
// whatever whole commands the staging buffer holds. Pixels that a delta or the end-of-bitmap
// command passes over are index 0; every row comes out once, in file order.
#pragma once

#include "platform/types.h"

class CTWBmpRleReader {
 public:
  enum Result {
    kNeedMore = 0,  // no whole command is left in the data
    kRowDone = 1,   // the row buffer holds a finished row
    kBad = 2,       // a run or delta past the row or the image, or a row after the last
  };

  // For `bits` 8 or 4, `rows` rows of at most `rowLength` pixels (the row buffer's length), and a
  // colour table of `entries`: indices past it become 0.
  void Start(int bits, int rowLength, int rows, int entries);

  // Decodes whole commands from `data` into `row` until a row is finished or no whole command is
  // left; `consumed` says how many bytes were taken. After kRowDone the caller reports the row and
  // clears it with ClearRow before the next call.
  int Decode(BYTE* row, const BYTE* data, int length, int& consumed);
  // Back to index 0 where the finished row was written: rows a delta or the end of the bitmap
  // passes over cost nothing to clear, however wide.
  void ClearRow(BYTE* row);

 private:
  // Commands: a count and a pixel value (an encoded run), or 0 and an escape.
  enum Escape { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };
  int FinishRow();
  int Delta(int dx, int dy);
  // Bytes of an absolute run of `count` pixels, padded to a 16-bit boundary.
  int AbsoluteBytes(int count) const;
  void WriteRun(BYTE* row, int count, BYTE value);
  void WriteAbsolute(BYTE* row, const BYTE* pixels, int count);

  int m_nBits = 8;
  int m_nRowLength = 0;
  int m_nRowsLeft = 0;  // rows not yet finished, the current one included
  int m_nColumn = 0;
  int m_nWritten = 0;  // pixels of the row buffer written since it was last cleared
  // Rows to finish before any further command is read (a delta downwards, the end of the bitmap),
  // and the column the pixels go on from after them.
  int m_nPendingRows = 0;
  int m_nResumeColumn = 0;
  BYTE m_map[256] = {};  // file index to reported index
};
