#include "platform/desktop/surface_window.h"

#include "platform/desktop/gtk_session.h"

CSurfaceWindow::~CSurfaceWindow() {
  if (m_pWindow) {
    g_signal_handlers_disconnect_by_data(m_pWindow, this);
    gtk_widget_destroy(m_pWindow);
    PumpGtkEvents();
  }
}

bool CSurfaceWindow::Create(LPCSTR title, int width, int height, FillFunction fill) {
  if (m_pWindow || width <= 0 || height <= 0 || !EnsureGtk()) return false;
  m_width = width;
  m_height = height;
  m_fill = std::move(fill);
  m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(m_pWindow), title ? title : "");
  m_pArea = gtk_drawing_area_new();
  gtk_widget_set_size_request(m_pArea, width, height);
  gtk_container_add(GTK_CONTAINER(m_pWindow), m_pArea);
  g_signal_connect(m_pArea, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(m_pWindow, "destroy", G_CALLBACK(OnDestroy), this);
  g_signal_connect(m_pWindow, "key-press-event", G_CALLBACK(OnKey), this);
  gtk_widget_show_all(m_pWindow);
  PumpGtkEvents();
  return true;
}

void CSurfaceWindow::SetTitle(LPCSTR title) {
  if (m_pWindow) gtk_window_set_title(GTK_WINDOW(m_pWindow), title ? title : "");
}

void CSurfaceWindow::Resize(int width, int height) {
  if (!m_pWindow || width <= 0 || height <= 0 || (width == m_width && height == m_height)) return;
  m_width = width;
  m_height = height;
  gtk_widget_set_size_request(m_pArea, width, height);
  // A window that grew by request does not shrink back by itself.
  gtk_window_resize(GTK_WINDOW(m_pWindow), width, height);
  gtk_widget_queue_draw(m_pArea);
}

void CSurfaceWindow::Invalidate() {
  if (m_pArea) gtk_widget_queue_draw(m_pArea);
}

bool CSurfaceWindow::Pump() {
  PumpGtkEvents();
  return m_pWindow != nullptr;
}

void CSurfaceWindow::RunUntilClosed() {
  while (m_pWindow) gtk_main_iteration_do(TRUE);
}

gboolean CSurfaceWindow::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  // CAIRO_FORMAT_RGB24 is the 32-bit blue, green, red, unused layout in memory on this platform.
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, window->m_width, window->m_height);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    if (window->m_fill)
      window->m_fill(cairo_image_surface_get_data(surface), window->m_width, window->m_height,
                     cairo_image_surface_get_stride(surface));
    cairo_surface_mark_dirty(surface);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
  }
  cairo_surface_destroy(surface);
  return TRUE;
}

void CSurfaceWindow::OnDestroy(GtkWidget*, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  window->m_pWindow = nullptr;
  window->m_pArea = nullptr;
}

gboolean CSurfaceWindow::OnKey(GtkWidget* widget, GdkEventKey* event, gpointer) {
  if (event->keyval == GDK_KEY_Escape) {
    gtk_widget_destroy(widget);
    return TRUE;
  }
  return FALSE;
}
