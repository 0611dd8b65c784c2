/*
 * Sizes the offscreen window when the image's header arrives, and at the end paints the stream's
 * picture into it.
 */
#include "tools/lumora/stream_window.h"

#include "platform/gdi/cselected_palette.h"

void CStreamWindow::TakeImageSize(int width, int height, bool bBackgroundFirst) {
  if (width <= 0 || height <= 0) return;
  if (GetSafeHwnd()) {
    if (SetClientSize(width, height)) Clear();
    return;
  }
  if (CreateOffscreenUncleared(width, height) && bBackgroundFirst) Clear();
}

void CStreamWindow::Clear() {
  CDC* dc = GetDC();
  if (!dc) return;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, m_background);
  ReleaseDC(dc);
}

void CStreamWindow::Repaint() {
  int size[2];
  if (!m_stream.GetImageSize(size) || size[0] <= 0 || size[1] <= 0) return;
  // Without a display image to ask, the background is filled in as for a see-through one.
  if (!m_stream.m_pImage || m_stream.m_pImage->HasTransparency()) Clear();
  CDC* dc = GetDC();
  if (!dc) return;
  {
    // The inner scope ends the palette's selection while the DC is still held.
    CSelectedPalette selected(dc, m_stream.m_pDisplayPalette);
    m_stream.Paint(dc, m_stream.m_pDisplayPalette, CRect(0, 0, size[0], size[1]));
  }
  ReleaseDC(dc);
}
