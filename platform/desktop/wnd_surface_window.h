// Shows a CWnd's client surface in a GTK window and follows its changes: every change of the
// surface (a released device context, a resize) asks for a redraw.
#pragma once

#include <vector>

#include "platform/desktop/surface_window.h"

class CWnd;

class CWndSurfaceWindow {
 public:
  CWndSurfaceWindow() = default;
  ~CWndSurfaceWindow();
  CWndSurfaceWindow(const CWndSurfaceWindow&) = delete;
  CWndSurfaceWindow& operator=(const CWndSurfaceWindow&) = delete;

  // Opens a window of the CWnd's client size; false without a display or a window.
  bool Show(CWnd* pWnd, LPCSTR title);
  void SetTitle(LPCSTR title) { m_window.SetTitle(title); }
  // Handles pending events; false once the user closed the window.
  bool Pump() { return m_window.Pump(); }
  void RunUntilClosed() { m_window.RunUntilClosed(); }
  bool IsOpen() const { return m_window.IsOpen(); }

 private:
  static void OnSurfaceChanged(CWnd* pWnd, void* pUser);
  void Fill(BYTE* pixels, int width, int height, int stride);

  CWnd* m_pWnd = nullptr;
  CSurfaceWindow m_window;
  std::vector<BYTE> m_bits;
};
