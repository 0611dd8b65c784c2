// What the decode and view commands share: the offscreen window the image stream paints into, the
// watch that notes the end of the image, and beginning a stream by the type a user names.
#pragma once

#include <string>
#include <vector>

#include "lumora/framework/image_stream.h"
#include "platform/user/wnd.h"

// The message the stream sends when it has made the display image.
constexpr UINT kStreamImageCreated = WM_USER + 1;

// Takes the image's size when the stream announces the image, filled with the background colour.
class CStreamWindow : public CWnd {
 public:
  CStreamWindow(CTWImageStream& stream, COLORREF background)
      : m_stream(stream), m_background(background) {}

  // Fills the client area with the background colour.
  void Clear();
  // Repaints as a window's paint handler would once the data has ended: the background, then the
  // image. Painting during the decode never erases, so with a transparent interlaced image the
  // early passes' repeated lines would otherwise show through.
  void Repaint();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CTWImageStream& m_stream;
  COLORREF m_background;
};

// Passes the decoder's reports on to the stream's callback and notes the end of the image, which
// the stream itself does not tell its caller (a GIF, say, answers 1 only when fed after its end).
class CCompletionWatch : public TWImageCallback {
 public:
  void OnHeader(CTWImageDecoder* pDecoder) override;
  void OnProgress(CTWImageDecoder* pDecoder, int done) override;
  bool m_bDone = false;
};

// Begins the stream by `typeText` as given: a number through the numeric form, anything else as a
// MIME type; when empty, by the type the data's first bytes (or the path's extension) show.
// `typeName` receives the name to report. Answers the stream's result.
int BeginStreamByType(CTWImageStream& stream, CStreamWindow& window, int bPaint,
                      const std::string& typeText, const std::vector<BYTE>& data,
                      const std::string& path, std::string& typeName);

// The one-line reason for a BeginDecompress result other than 0.
const char* StreamBeginFailure(int result);
