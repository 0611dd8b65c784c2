// A decoder callback that writes every report as one line of the trace format and can collect the
// reported rows into a whole picture, for the trace command and for the decoder tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lumora/framework/image_decoder.h"

class CTraceRecorder : public TWImageCallback {
 public:
  // `echo` (may be null) receives each line as it is made.
  explicit CTraceRecorder(FILE* echo = nullptr, bool keepPicture = false)
      : m_echo(echo), m_bKeepPicture(keepPicture) {}

  void OnHeader(CTWImageDecoder* pDecoder) override;
  void OnProgress(CTWImageDecoder* pDecoder, int done) override;
  void AddLine(const std::string& line);

  const std::vector<std::string>& Lines() const { return m_lines; }
  bool SawHeader() const { return m_bHeader; }
  bool SawDone() const { return m_bDone; }

  // The picture as reported, top line first, each line the bytes that carry its pixels; lines no
  // report reached stay zero. Kept only when asked for at construction.
  int m_width = 0;
  int m_height = 0;
  int m_bitsPerPixel = 0;
  int m_lineBytes = 0;
  std::vector<BYTE> m_picture;
  std::vector<BYTE> m_palette;     // the colour table as the last report saw it
  std::vector<int> m_lineReports;  // how many reports filled each line

 private:
  FILE* m_echo;
  bool m_bKeepPicture;
  bool m_bHeader = false;
  bool m_bDone = false;
  std::vector<std::string> m_lines;
};

// The bytes of one row that carry pixels in the row format `bitsPerPixel`.
int TracePixelBytes(int width, int bitsPerPixel);
