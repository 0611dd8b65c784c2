#include "platform/desktop/wnd_surface_window.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/user/wnd.h"

namespace {

// A changing surface is read in bands within this much time per turn of the main loop, so that
// a large picture arriving does not hold up input.
constexpr gint64 kSweepMicroseconds = 4000;
constexpr long long kBandPixels = 1 << 18;

void ClientSize(CWnd* pWnd, int& width, int& height) {
  RECT client = {};
  pWnd->GetClientRect(&client);
  width = client.right - client.left;
  height = client.bottom - client.top;
}

}  // namespace

CWndSurfaceWindow::~CWndSurfaceWindow() {
  Detach();
  if (m_refreshSource) g_source_remove(m_refreshSource);
}

bool CWndSurfaceWindow::Show(CWnd* pWnd, LPCSTR title) {
  if (!pWnd || !pWnd->GetSafeHwnd() || m_pWnd) return false;
  int width, height;
  ClientSize(pWnd, width, height);
  if (!m_window.Create(title, width, height)) return false;
  return Attach(pWnd);
}

bool CWndSurfaceWindow::Attach(CWnd* pWnd) {
  Detach();
  if (!pWnd || !pWnd->GetSafeHwnd()) return false;
  int width, height;
  ClientSize(pWnd, width, height);
  if (!m_window.SetPictureSize(width, height)) return false;
  m_pWnd = pWnd;
  pWnd->SetSurfaceObserver(OnSurfaceChanged, this);
  m_bChanged = true;
  Refresh();
  return true;
}

void CWndSurfaceWindow::Detach() {
  if (m_pWnd) m_pWnd->SetSurfaceObserver(nullptr, nullptr);
  m_pWnd = nullptr;
}

void CWndSurfaceWindow::OnSurfaceChanged(CWnd*, void* pUser) {
  CWndSurfaceWindow* self = static_cast<CWndSurfaceWindow*>(pUser);
  self->m_bChanged = true;
  self->ScheduleSweep(self->m_refreshMs);
}

void CWndSurfaceWindow::ScheduleSweep(guint milliseconds) {
  if (!m_refreshSource) m_refreshSource = g_timeout_add(milliseconds, OnRefreshDue, this);
}

gboolean CWndSurfaceWindow::OnRefreshDue(gpointer self) {
  CWndSurfaceWindow* window = static_cast<CWndSurfaceWindow*>(self);
  window->m_refreshSource = 0;
  window->Sweep();
  return G_SOURCE_REMOVE;
}

bool CWndSurfaceWindow::TakeSize() {
  int width, height;
  ClientSize(m_pWnd, width, height);
  // A placeholder that took the image's size makes a new picture.
  return (width == m_window.GetWidth() && height == m_window.GetHeight()) ||
         m_window.SetPictureSize(width, height);
}

// A turn of reading a changed surface: bands from where the last turn stopped, until the time is
// used; the rest follows at the next turn, and a change meanwhile starts another sweep.
void CWndSurfaceWindow::Sweep() {
  if (!m_pWnd) return;
  if (m_sweepRow < 0) {
    if (!m_bChanged || !TakeSize()) return;
    m_bChanged = false;
    m_sweepRow = 0;
  }
  int height = m_window.GetHeight();
  int band = int(std::max<long long>(kBandPixels / std::max(m_window.GetWidth(), 1), 1));
  gint64 deadline = g_get_monotonic_time() + kSweepMicroseconds;
  while (m_sweepRow < height && g_get_monotonic_time() < deadline) {
    int rows = std::min(band, height - m_sweepRow);
    if (!ReadRows(m_sweepRow, rows)) break;
    m_sweepRow += rows;
  }
  m_window.PictureChanged();
  if (m_sweepRow < height) return ScheduleSweep(0);
  m_sweepRow = -1;
  if (m_bChanged) ScheduleSweep(m_refreshMs);
}

void CWndSurfaceWindow::Refresh() {
  if (!m_pWnd || (!m_bChanged && m_sweepRow < 0)) return;
  m_bChanged = false;
  m_sweepRow = -1;
  if (!TakeSize() || !ReadRows(0, m_window.GetHeight())) return;
  m_window.PictureChanged();
}

// Rows of the surface in the screen's format, read back as 32-bit top-down rows straight into
// the picture: the blue, green, red, unused order, and the row size, that cairo draws.
bool CWndSurfaceWindow::ReadRows(int first, int count) {
  BYTE* pixels = m_window.PictureBits();
  HBITMAP surface = m_pWnd->GetSurfaceBitmap();
  if (!pixels || !surface) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = m_window.GetWidth();
  info.bmiHeader.biHeight = -m_window.GetHeight();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  int read =
      GetDIBits(screen, surface, UINT(first), UINT(count),
                pixels + size_t(first) * size_t(m_window.PictureStride()), &info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return read == count;
}
