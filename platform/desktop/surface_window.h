// A GTK top-level window that shows a 32-bit picture kept at its own size: fitted to the view
// (never enlarged) until the user zooms (+, -, 1, 0, Ctrl+wheel), scrolled by the wheel or by
// dragging when larger than the view, and turned as a JPEG's EXIF orientation asks. Scaling and
// turning are cairo's, on the shown surface only. The window opens no larger than the monitor's
// free area. Keys it does not use itself go to its listener; Escape and q close it.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/desktop/view_zoom.h"
#include "platform/types.h"

class CSurfaceWindow {
 public:
  class CListener {
   public:
    virtual ~CListener() = default;
    // A key the window does not use (GDK key value).
    virtual void OnViewKey(guint keyval) = 0;
    // The user changed the scale (a zoom key or the wheel).
    virtual void OnViewZoomed(double scale) = 0;
  };

  CSurfaceWindow() = default;
  ~CSurfaceWindow();
  CSurfaceWindow(const CSurfaceWindow&) = delete;
  CSurfaceWindow& operator=(const CSurfaceWindow&) = delete;

  // Opens the window for a picture of the given size, white until filled; false without a display.
  bool Create(LPCSTR title, int width, int height);
  void SetListener(CListener* pListener) { m_pListener = pListener; }
  void SetTitle(LPCSTR title);

  // A new picture of the given size, white, turned as before; the window takes the size that
  // shows it fitted.
  bool SetPictureSize(int width, int height);
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // The picture's rows, top-down, 4 bytes a pixel (blue, green, red, unused); null without one.
  BYTE* PictureBits();
  int PictureStride() const;
  // The rows were written: the view is drawn again when events are next handled.
  void PictureChanged();
  // EXIF orientation 1-8 (0 and others: as stored); the window refits to the turned picture.
  void SetOrientation(int orientation);
  // A line shown in place of the picture (a file that could not be decoded); empty for none.
  void SetMessage(const std::string& message);
  // Smooth downscaling, for a finished picture; a picture still arriving is scaled the quick way.
  void SetSmooth(bool bSmooth);
  const CViewZoom& Zoom() const { return m_zoom; }

  // Asks for a redraw; it happens when events are next pumped.
  void Invalidate();
  // Handles pending events; false once the user closed the window.
  bool Pump();
  bool IsOpen() const { return m_pWindow != nullptr; }
  // Waits for events until the user closes the window (Escape, q or the close box).
  void RunUntilClosed();

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static void OnDestroy(GtkWidget* widget, gpointer self);
  static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);
  static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static void OnAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);

  bool ZoomKey(guint keyval);
  void Zoomed();
  void DrawPicture(cairo_t* cr);
  void ScalePicture(cairo_surface_t* pShown);
  cairo_surface_t* Reduced(int level);
  void DropReduced();
  void DrawMessage(cairo_t* cr);
  // The picture's size as shown, after turning.
  int ShownWidth() const;
  int ShownHeight() const;
  // Resizes the window to show the turned picture fitted within the monitor's free area.
  void FitWindow();

  GtkWidget* m_pWindow = nullptr;
  GtkWidget* m_pArea = nullptr;
  cairo_surface_t* m_pPicture = nullptr;
  cairo_surface_t* m_pShown = nullptr;  // the view's pixels, made again when anything changed
  bool m_bShownStale = true;
  cairo_surface_t* m_pReduced = nullptr;  // the finished picture halved m_reducedLevel times
  int m_reducedLevel = 0;
  int m_width = 0;
  int m_height = 0;
  int m_orientation = 1;
  bool m_bSmooth = false;
  std::string m_message;
  CViewZoom m_zoom;
  CListener* m_pListener = nullptr;
  bool m_bDragging = false;
  double m_dragX = 0;
  double m_dragY = 0;
};
