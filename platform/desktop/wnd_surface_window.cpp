#include "platform/desktop/wnd_surface_window.h"

#include <cstring>

#include "platform/user/wnd.h"

CWndSurfaceWindow::~CWndSurfaceWindow() {
  if (m_pWnd) m_pWnd->SetSurfaceObserver(nullptr, nullptr);
}

bool CWndSurfaceWindow::Show(CWnd* pWnd, LPCSTR title) {
  if (!pWnd || !pWnd->GetSafeHwnd() || m_pWnd) return false;
  RECT client = {};
  pWnd->GetClientRect(&client);
  int width = client.right - client.left, height = client.bottom - client.top;
  if (!m_window.Create(title, width, height, [this](BYTE* pixels, int w, int h, int stride) {
        Fill(pixels, w, h, stride);
      }))
    return false;
  m_pWnd = pWnd;
  pWnd->SetSurfaceObserver(OnSurfaceChanged, this);
  m_window.Invalidate();
  return true;
}

void CWndSurfaceWindow::OnSurfaceChanged(CWnd* pWnd, void* pUser) {
  CWndSurfaceWindow* self = static_cast<CWndSurfaceWindow*>(pUser);
  RECT client = {};
  pWnd->GetClientRect(&client);
  self->m_window.Resize(client.right - client.left, client.bottom - client.top);
  self->m_window.Invalidate();
}

// The surface in the screen's format, read back as 32-bit top-down rows: the blue, green, red,
// unused order the GTK window draws.
void CWndSurfaceWindow::Fill(BYTE* pixels, int width, int height, int stride) {
  for (int y = 0; y < height; ++y)
    memset(pixels + static_cast<size_t>(y) * stride, 0xff, static_cast<size_t>(width) * 4);
  if (!m_pWnd) return;
  BITMAPINFOHEADER header = {};
  DWORD size = m_pWnd->ReadSurface(32, &header, nullptr, 0);
  if (size == 0) return;
  m_bits.resize(size);
  if (m_pWnd->ReadSurface(32, &header, m_bits.data(), size) == 0) return;
  int surfaceWidth = header.biWidth;
  int surfaceHeight = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  size_t rowBytes = static_cast<size_t>(surfaceWidth) * 4;
  int rows = surfaceHeight < height ? surfaceHeight : height;
  size_t copy = static_cast<size_t>(surfaceWidth < width ? surfaceWidth : width) * 4;
  for (int y = 0; y < rows; ++y) {
    // A bottom-up answer is turned over; the header says which it is.
    int source = header.biHeight < 0 ? y : surfaceHeight - 1 - y;
    memcpy(pixels + static_cast<size_t>(y) * stride,
           m_bits.data() + static_cast<size_t>(source) * rowBytes, copy);
  }
}
