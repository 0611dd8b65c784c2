// Shows a CWnd's client surface in a GTK window and follows its changes: every change of the
// surface (a released device context, a resize) reads it again, at most once a refresh interval
// and a band at a time, so that a picture painted row by row neither makes the window read it for
// every row nor holds up input while a large one is read.
#pragma once

#include <glib.h>

#include "platform/desktop/surface_window.h"

class CWnd;

class CWndSurfaceWindow {
 public:
  CWndSurfaceWindow() = default;
  ~CWndSurfaceWindow();
  CWndSurfaceWindow(const CWndSurfaceWindow&) = delete;
  CWndSurfaceWindow& operator=(const CWndSurfaceWindow&) = delete;

  // Opens a window for the CWnd's surface; false without a display or a window.
  bool Show(CWnd* pWnd, LPCSTR title);
  // Follows another CWnd (null: none) in the same window, which takes its size.
  bool Attach(CWnd* pWnd);
  CWnd* Attached() const { return m_pWnd; }
  // The least time between two reads of a changing surface (0: read at the next chance).
  void SetRefreshInterval(guint milliseconds) { m_refreshMs = milliseconds; }
  // Reads the whole surface now, if it changed since it was last read.
  void Refresh();

  CSurfaceWindow& Window() { return m_window; }
  void SetTitle(LPCSTR title) { m_window.SetTitle(title); }
  // Handles pending events; false once the user closed the window.
  bool Pump() { return m_window.Pump(); }
  void RunUntilClosed() { m_window.RunUntilClosed(); }
  bool IsOpen() const { return m_window.IsOpen(); }

 private:
  static void OnSurfaceChanged(CWnd* pWnd, void* pUser);
  static gboolean OnRefreshDue(gpointer self);
  void Detach();
  void ScheduleSweep(guint milliseconds);
  void Sweep();
  // The picture takes the surface's size; false when it cannot.
  bool TakeSize();
  bool ReadRows(int first, int count);

  CWnd* m_pWnd = nullptr;
  CSurfaceWindow m_window;
  guint m_refreshMs = 0;
  guint m_refreshSource = 0;
  bool m_bChanged = false;
  int m_sweepRow = -1;  // the next row of a sweep under way, -1 for none
};
