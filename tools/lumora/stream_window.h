// The offscreen window the image stream paints into, for the decode and view commands.
#pragma once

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
