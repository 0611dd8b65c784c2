// Passes a decoder's reports on to another callback and notes what the caller needs to judge the
// end: whether a header came, whether the decoder announced the end, and which rows it reported.
// A decoder may announce the end before its last row (a GIF whose data stops early), so "done"
// alone does not make an image complete.
#pragma once

#include <string>
#include <vector>

#include "lumora/framework/image_decoder.h"

class CDecodeWatch : public TWImageCallback {
 public:
  explicit CDecodeWatch(TWImageCallback* pNext) : m_pNext(pNext) {}

  void OnHeader(CTWImageDecoder* pDecoder) override;
  void OnProgress(CTWImageDecoder* pDecoder, int done) override;

  bool SawHeader() const { return m_bHeader; }
  bool SawDone() const { return m_bDone; }
  // The image's size as the decoder last gave it, and how many of its rows were reported.
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int RowsReported() const { return m_rowsReported; }
  bool AllRowsReported() const { return m_rowsReported >= m_height; }
  // "WxH".
  std::string SizeText() const;
  // "R of H rows", for a message about an image that ended early.
  std::string RowsNote() const;

 private:
  void NoteSize(const CTWImageDecoder& decoder);

  TWImageCallback* m_pNext;
  bool m_bHeader = false;
  bool m_bDone = false;
  int m_width = 0;
  int m_height = 0;
  int m_rowsReported = 0;
  std::vector<bool> m_rowSeen;  // rows reported as rows of their own, not only by repetition
};
