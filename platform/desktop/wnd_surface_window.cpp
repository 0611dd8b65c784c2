#include "platform/desktop/wnd_surface_window.h"

#include <cstring>

#include "platform/user/wnd.h"

namespace {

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
  if (!self->m_refreshSource)
    self->m_refreshSource = g_timeout_add(self->m_refreshMs, OnRefreshDue, self);
}

gboolean CWndSurfaceWindow::OnRefreshDue(gpointer self) {
  CWndSurfaceWindow* window = static_cast<CWndSurfaceWindow*>(self);
  window->m_refreshSource = 0;
  window->Refresh();
  return G_SOURCE_REMOVE;
}

void CWndSurfaceWindow::Refresh() {
  if (!m_pWnd || !m_bChanged) return;
  m_bChanged = false;
  int width, height;
  ClientSize(m_pWnd, width, height);
  // A placeholder that took the image's size makes a new picture.
  if ((width != m_window.GetWidth() || height != m_window.GetHeight()) &&
      !m_window.SetPictureSize(width, height))
    return;
  ReadSurface();
}

// The surface in the screen's format, read back as 32-bit top-down rows straight into the
// picture: the blue, green, red, unused order, and the row size, that cairo draws.
void CWndSurfaceWindow::ReadSurface() {
  BYTE* pixels = m_window.PictureBits();
  if (!pixels) return;
  BITMAPINFOHEADER header = {};
  DWORD size = m_pWnd->ReadSurface(32, &header, nullptr, 0);
  DWORD room = DWORD(m_window.PictureStride()) * DWORD(m_window.GetHeight());
  if (size == 0 || size != room || header.biHeight >= 0) return;
  if (m_pWnd->ReadSurface(32, &header, pixels, room) != 0) m_window.PictureChanged();
}
