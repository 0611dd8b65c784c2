// A GTK top-level window that shows a picture kept elsewhere (a window's client surface): the
// owner fills a 32-bit buffer when GTK asks for a redraw.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/types.h"

class CSurfaceWindow {
 public:
  // Fills `width` x `height` pixels, 4 bytes each (blue, green, red, unused), `stride` bytes a row.
  using FillFunction = std::function<void(BYTE* pixels, int width, int height, int stride)>;

  CSurfaceWindow() = default;
  ~CSurfaceWindow();
  CSurfaceWindow(const CSurfaceWindow&) = delete;
  CSurfaceWindow& operator=(const CSurfaceWindow&) = delete;

  // Opens the window with a client area of the given size; false without a display.
  bool Create(LPCSTR title, int width, int height, FillFunction fill);
  void SetTitle(LPCSTR title);
  // A new size for the picture; the window follows it.
  void Resize(int width, int height);
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // Asks for a redraw; it happens when events are next pumped.
  void Invalidate();
  // Handles pending events; false once the user closed the window.
  bool Pump();
  bool IsOpen() const { return m_pWindow != nullptr; }
  // Waits for events until the user closes the window (Escape or the close box).
  void RunUntilClosed();

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static void OnDestroy(GtkWidget* widget, gpointer self);
  static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer self);

  GtkWidget* m_pWindow = nullptr;
  GtkWidget* m_pArea = nullptr;
  int m_width = 0;
  int m_height = 0;
  FillFunction m_fill;
};
