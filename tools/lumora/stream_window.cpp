#include "tools/lumora/stream_window.h"

#include "platform/gdi/cselected_palette.h"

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
  Clear();
  CDC* dc = GetDC();
  if (!dc) return;
  {
    CSelectedPalette selected(dc, m_stream.m_pDisplayPalette);
    m_stream.Paint(dc, m_stream.m_pDisplayPalette, CRect(0, 0, size[0], size[1]));
  }
  ReleaseDC(dc);
}

LRESULT CStreamWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kStreamImageCreated) return CWnd::WindowProc(message, wParam, lParam);
  int size[2];
  if (m_stream.GetImageSize(size) && size[0] > 0 && size[1] > 0) {
    SetClientSize(size[0], size[1]);
    Clear();
  }
  return 0;
}
