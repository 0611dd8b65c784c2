// The offscreen window the image stream paints into, for the decode and view commands.
#pragma once

#include "lumora/framework/image_stream.h"
#include "platform/user/wnd.h"

class CStreamWindow : public CWnd {
 public:
  CStreamWindow(CTWImageStream& stream, COLORREF background)
      : m_stream(stream), m_background(background) {}

  // Gives the window the image's size at its header. Made then, once, it is filled with the
  // background only where something will show it before the repaint at the end: a see-through
  // image painted as its rows arrive (`bBackgroundFirst`); an opaque one's paints cover it all. A
  // window made before (a placeholder) is resized and filled.
  void TakeImageSize(int width, int height, bool bBackgroundFirst);
  // Fills the client area with the background colour.
  void Clear();
  // Repaints as a window's paint handler would once the data has ended: the background where a
  // see-through image shows it, then the image. Painting during the decode never erases, so with
  // a transparent interlaced image the early passes' repeated lines would otherwise show through.
  void Repaint();

 private:
  CTWImageStream& m_stream;
  COLORREF m_background;
};
