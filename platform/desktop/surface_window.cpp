/*
 * Keeps a picture in a cairo image surface and shows it in a GTK window, scaled, turned and
 * scrolled. A caller writes rows through PictureBits and then calls PictureChanged. That marks the
 * view stale and queues a draw, and OnDraw later rebuilds a view-sized copy and paints it. Input
 * handlers change the zoom state and invalidate in the same way, so drawing happens in one place,
 * while GTK events are handled. Closing the window clears the widget pointers, which is how Pump
 * and RunUntilClosed learn of it; the picture itself outlives the window.
 */
#include "platform/desktop/surface_window.h"

#include <cmath>
#include <cstring>

#include "platform/desktop/gtk_session.h"
#include "platform/desktop/view_orientation.h"

namespace {

// Room kept for the window manager's frame until the window's own frame can be measured.
constexpr int kFrameAllowanceWidth = 16, kFrameAllowanceHeight = 48;
// View pixels scrolled for one wheel notch; smooth scrolling multiplies it by its fractional
// delta.
constexpr double kWheelStep = 64;
// Grey level from 0 to 1, used for red, green and blue alike.
constexpr double kBackground = 0.25;

// Asks for the monitor the window is on, which needs a realized window; before that it falls back
// to the primary monitor, then to the first one. Some displays name no primary monitor, hence the
// last step, and 1024 x 768 stands if there is no monitor at all.
GdkRectangle WorkArea(GtkWidget* window) {
  GdkRectangle area = {0, 0, 1024, 768};
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = nullptr;
  if (GdkWindow* gdkWindow = gtk_widget_get_window(window))
    monitor = gdk_display_get_monitor_at_window(display, gdkWindow);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

// What the frame adds around the client area, once the window is on the screen.
void FrameAllowance(GtkWidget* window, int& width, int& height) {
  width = kFrameAllowanceWidth;
  height = kFrameAllowanceHeight;
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  if (!gdkWindow || !gtk_widget_get_mapped(window)) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdkWindow, &frame);
  int clientWidth = gdk_window_get_width(gdkWindow),
      clientHeight = gdk_window_get_height(gdkWindow);
  // The measured difference replaces the allowance only when the frame is really larger than the
  // client area; otherwise the fixed allowance stays. A frame 810 wide around a client 800 wide
  // gives 10.
  if (frame.width > clientWidth) width = frame.width - clientWidth;
  if (frame.height > clientHeight) height = frame.height - clientHeight;
}

}  // namespace

// The handlers are disconnected before the widget is destroyed, so that OnDestroy and the others
// cannot run on an object that is going away. The pump afterwards lets GTK finish taking the
// window off the screen.
CSurfaceWindow::~CSurfaceWindow() {
  if (m_pWindow) {
    g_signal_handlers_disconnect_by_data(m_pWindow, this);
    g_signal_handlers_disconnect_by_data(m_pArea, this);
    gtk_widget_destroy(m_pWindow);
    PumpGtkEvents();
  }
  if (m_pPicture) cairo_surface_destroy(m_pPicture);
  if (m_pShown) cairo_surface_destroy(m_pShown);
  DropReduced();
}

bool CSurfaceWindow::Create(LPCSTR title, int width, int height) {
  // A second call is refused while the window is open, but works again once the user has closed
  // it, because OnDestroy resets m_pWindow.
  if (m_pWindow || width <= 0 || height <= 0 || !EnsureGtk()) return false;
  m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(m_pWindow), title ? title : "");
  gtk_window_set_position(GTK_WINDOW(m_pWindow), GTK_WIN_POS_CENTER);
  m_pArea = gtk_drawing_area_new();
  gtk_widget_add_events(m_pArea, GDK_SCROLL_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_POINTER_MOTION_MASK);
  gtk_container_add(GTK_CONTAINER(m_pWindow), m_pArea);
  g_signal_connect(m_pArea, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(m_pArea, "size-allocate", G_CALLBACK(OnAllocate), this);
  g_signal_connect(m_pArea, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(m_pArea, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(m_pArea, "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(m_pArea, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(m_pWindow, "destroy", G_CALLBACK(OnDestroy), this);
  g_signal_connect(m_pWindow, "key-press-event", G_CALLBACK(OnKey), this);
  // Done before the window is shown, so that it opens at its fitted size. FitWindow then finds no
  // mapped window and works with the frame allowance.
  if (!SetPictureSize(width, height)) {
    // The destroy handler is already connected, so this also resets m_pWindow and m_pArea.
    gtk_widget_destroy(m_pWindow);
    return false;
  }
  gtk_widget_show_all(m_pWindow);
  PumpGtkEvents();
  return true;
}

void CSurfaceWindow::SetTitle(LPCSTR title) {
  if (m_pWindow) gtk_window_set_title(GTK_WINDOW(m_pWindow), title ? title : "");
}

// The new surface is made and checked before the old one is released, so a failure leaves the
// picture, its size and any message as they were. On success, pointers from PictureBits are no
// longer valid, and a zoom chosen by the user is lost because the picture is fitted again.
bool CSurfaceWindow::SetPictureSize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // Cairo reports failure through the status of a surface that is never null, and that error
  // surface is released like any other.
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return false;
  }
  if (m_pPicture) cairo_surface_destroy(m_pPicture);
  DropReduced();
  m_pPicture = picture;
  m_width = width;
  m_height = height;
  std::memset(cairo_image_surface_get_data(picture), 0xff,
              size_t(cairo_image_surface_get_stride(picture)) * height);
  cairo_surface_mark_dirty(picture);
  m_message.clear();
  FitWindow();
  return true;
}

// The flush completes pending cairo drawing before the memory is touched directly. Writers must
// call PictureChanged afterwards, or cairo and the kept reduction may go on showing old pixels.
BYTE* CSurfaceWindow::PictureBits() {
  if (!m_pPicture) return nullptr;
  cairo_surface_flush(m_pPicture);
  return cairo_image_surface_get_data(m_pPicture);
}

int CSurfaceWindow::PictureStride() const {
  return m_pPicture ? cairo_image_surface_get_stride(m_pPicture) : 0;
}

void CSurfaceWindow::PictureChanged() {
  if (m_pPicture) cairo_surface_mark_dirty(m_pPicture);
  DropReduced();
  Invalidate();
}

void CSurfaceWindow::SetOrientation(int orientation) {
  int shown = orientation >= 1 && orientation <= 8 ? orientation : 1;
  if (shown == m_orientation) return;
  m_orientation = shown;
  FitWindow();
}

void CSurfaceWindow::SetMessage(const std::string& message) {
  m_message = message;
  Invalidate();
}

// The kept reduction is not dropped here: it depends on the picture's pixels alone, so it can be
// used again when smoothing is turned back on.
void CSurfaceWindow::SetSmooth(bool bSmooth) {
  m_bSmooth = bSmooth;
  Invalidate();
}

int CSurfaceWindow::ShownWidth() const {
  return OrientationTurnsSideways(m_orientation) ? m_height : m_width;
}

int CSurfaceWindow::ShownHeight() const {
  return OrientationTurnsSideways(m_orientation) ? m_width : m_height;
}

// The zoom learns the picture's size even without a window, so a later Create starts from a
// consistent state. SetPicture returns to the fitted scale, and SetView below then fits again for
// the new size.
void CSurfaceWindow::FitWindow() {
  m_zoom.SetPicture(ShownWidth(), ShownHeight());
  if (!m_pWindow) return;
  GdkRectangle area = WorkArea(m_pWindow);
  int frameWidth, frameHeight, width, height;
  FrameAllowance(m_pWindow, frameWidth, frameHeight);
  CViewZoom::FitInto(ShownWidth(), ShownHeight(), area.width - frameWidth,
                     area.height - frameHeight, width, height);
  gtk_window_resize(GTK_WINDOW(m_pWindow), width, height);
  // Until GTK allocates the new size, the zoom works with the one asked for.
  m_zoom.SetView(width, height);
  Invalidate();
}

// Every change to what is shown must come through here: queuing a draw without setting the stale
// flag would only repaint the old copy.
void CSurfaceWindow::Invalidate() {
  m_bShownStale = true;
  if (m_pArea) gtk_widget_queue_draw(m_pArea);
}

bool CSurfaceWindow::Pump() {
  PumpGtkEvents();
  return m_pWindow != nullptr;
}

void CSurfaceWindow::RunUntilClosed() {
  while (m_pWindow) gtk_main_iteration_do(TRUE);
}

void CSurfaceWindow::Zoomed() {
  Invalidate();
  if (m_pListener) m_pListener->OnViewZoomed(m_zoom.Scale());
}

// A message takes precedence over the picture, which stays in memory and reappears when the
// message is emptied.
gboolean CSurfaceWindow::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  if (!window->m_message.empty())
    window->DrawMessage(cr);
  else if (window->m_pPicture)
    window->DrawPicture(cr);
  return TRUE;
}

void CSurfaceWindow::DrawPicture(cairo_t* cr) {
  int width = gtk_widget_get_allocated_width(m_pArea);
  int height = gtk_widget_get_allocated_height(m_pArea);
  // The copy must match the view pixel for pixel, so a resized view gets a new one. A draw with
  // nothing changed, such as after the window was covered, just paints the existing copy.
  if (m_pShown && (cairo_image_surface_get_width(m_pShown) != width ||
                   cairo_image_surface_get_height(m_pShown) != height)) {
    cairo_surface_destroy(m_pShown);
    m_pShown = nullptr;
  }
  if (!m_pShown) {
    m_pShown = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    m_bShownStale = true;
  }
  if (cairo_surface_status(m_pShown) != CAIRO_STATUS_SUCCESS) return;
  if (m_bShownStale) ScalePicture(m_pShown);
  m_bShownStale = false;
  cairo_set_source_surface(cr, m_pShown, 0, 0);
  cairo_paint(cr);
}

// The view scaled in memory: the window system is given only the view's pixels, never the whole
// picture to scale.
void CSurfaceWindow::ScalePicture(cairo_surface_t* pShown) {
  cairo_t* cr = cairo_create(pShown);
  cairo_set_source_rgb(cr, kBackground, kBackground, kBackground);
  cairo_paint(cr);
  double scale = m_zoom.Scale();
  // Cairo applies the transformation set last to the coordinates first: a stored pixel is turned,
  // then scaled, then moved to its place in the view. Changing the order of these calls would
  // misplace the picture.
  cairo_translate(cr, m_zoom.Left(), m_zoom.Top());
  cairo_scale(cr, scale, scale);
  cairo_matrix_t turn;
  OrientationMatrix(m_orientation, m_width, m_height, &turn);
  cairo_transform(cr, &turn);
  // The clip is given in stored picture coordinates, so it turns with the picture. It also cuts
  // off the extra edge that a reduction of an odd size has.
  cairo_rectangle(cr, 0, 0, m_width, m_height);
  cairo_clip(cr);
  // A finished picture shown at less than half its size is scaled from a reduction made by
  // halving, every source pixel counted, and kept; the last step is then under 2x.
  int level = m_bSmooth && scale < 0.5 ? int(std::floor(std::log2(1 / scale))) : 0;
  cairo_surface_t* pSource = level > 0 ? Reduced(level) : m_pPicture;
  // Enlarges the reduction back to the picture's coordinates, so the matrices above hold for
  // either source.
  if (pSource != m_pPicture) cairo_scale(cr, std::ldexp(1.0, level), std::ldexp(1.0, level));
  cairo_set_source_surface(cr, pSource, 0, 0);
  // 1:1 and whole zooms copy pixels exactly.
  cairo_pattern_set_filter(cairo_get_source(cr),
                           scale >= 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// The picture halved `level` times; at each halving, bilinear sampling at half size averages two
// by two pixels.
cairo_surface_t* CSurfaceWindow::Reduced(int level) {
  if (m_pReduced && m_reducedLevel == level) return m_pReduced;
  DropReduced();
  // The extra reference lets the loop release each level alike, without freeing m_pPicture on the
  // first turn.
  cairo_surface_t* pLevel = cairo_surface_reference(m_pPicture);
  for (int i = 0; i < level; ++i) {
    // Odd sizes round up so that the last column or row is kept: 5 becomes 3. The third pixel then
    // reaches past the source, and the pad mode set below repeats the edge there instead of
    // blending in black.
    int width = (cairo_image_surface_get_width(pLevel) + 1) / 2;
    int height = (cairo_image_surface_get_height(pLevel) + 1) / 2;
    cairo_surface_t* pHalf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(pHalf);
    cairo_scale(cr, 0.5, 0.5);
    cairo_set_source_surface(cr, pLevel, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(pLevel);
    pLevel = pHalf;
  }
  m_pReduced = pLevel;
  m_reducedLevel = level;
  return m_pReduced;
}

void CSurfaceWindow::DropReduced() {
  if (m_pReduced) cairo_surface_destroy(m_pReduced);
  m_pReduced = nullptr;
}

void CSurfaceWindow::DrawMessage(cairo_t* cr) {
  cairo_set_source_rgb(cr, kBackground, kBackground, kBackground);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, m_message.c_str(), &extents);
  int width = gtk_widget_get_allocated_width(m_pArea);
  int height = gtk_widget_get_allocated_height(m_pArea);
  // Subtracting the bearing centres the ink rather than the text origin. The lower limit of 8
  // keeps the start of a message wider than the view visible.
  double x = (width - extents.width) / 2 - extents.x_bearing;
  cairo_move_to(cr, x > 8 ? x : 8, (height - extents.height) / 2 - extents.y_bearing);
  cairo_show_text(cr, m_message.c_str());
}

// Runs for a close by the user and for a destroy from OnKey. GTK frees the widgets, so the
// pointers must not be used again.
void CSurfaceWindow::OnDestroy(GtkWidget*, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  window->m_pWindow = nullptr;
  window->m_pArea = nullptr;
}

bool CSurfaceWindow::ZoomKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      m_zoom.ZoomIn();
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      m_zoom.ZoomOut();
      break;
    case GDK_KEY_1:
    case GDK_KEY_KP_1:
      m_zoom.Actual();
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      m_zoom.Fit();
      break;
    default:
      return false;
  }
  Zoomed();
  return true;
}

gboolean CSurfaceWindow::OnKey(GtkWidget* widget, GdkEventKey* event, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  if (event->keyval == GDK_KEY_Escape || event->keyval == GDK_KEY_q) {
    gtk_widget_destroy(widget);
    return TRUE;
  }
  // Zoom keys are used up here and reach the listener as OnViewZoomed, not as OnViewKey.
  if (window->ZoomKey(event->keyval)) return TRUE;
  if (window->m_pListener) window->m_pListener->OnViewKey(event->keyval);
  return TRUE;
}

gboolean CSurfaceWindow::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  double dx = 0, dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  if (event->direction == GDK_SCROLL_LEFT) dx = -1;
  if (event->direction == GDK_SCROLL_RIGHT) dx = 1;
  if (event->direction == GDK_SCROLL_SMOOTH)
    gdk_event_get_scroll_deltas((GdkEvent*)event, &dx, &dy);
  // With Ctrl, the wheel zooms about the pointer: up is negative and zooms in. Only the sign of
  // the delta counts, so each event moves at most one step of the ladder.
  if (event->state & GDK_CONTROL_MASK) {
    if (dy < 0) window->m_zoom.ZoomIn(event->x, event->y);
    if (dy > 0) window->m_zoom.ZoomOut(event->x, event->y);
    window->Zoomed();
    return TRUE;
  }
  if (event->state & GDK_SHIFT_MASK) std::swap(dx, dy);
  window->m_zoom.Pan(dx * kWheelStep, dy * kWheelStep);
  window->Invalidate();
  return TRUE;
}

gboolean CSurfaceWindow::OnButton(GtkWidget*, GdkEventButton* event, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  if (event->button != 1) return FALSE;
  window->m_bDragging = event->type == GDK_BUTTON_PRESS;
  window->m_dragX = event->x;
  window->m_dragY = event->y;
  return TRUE;
}

gboolean CSurfaceWindow::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  if (!window->m_bDragging) return FALSE;
  // The picture follows the pointer.
  window->m_zoom.Pan(window->m_dragX - event->x, window->m_dragY - event->y);
  window->m_dragX = event->x;
  window->m_dragY = event->y;
  window->Invalidate();
  return TRUE;
}

void CSurfaceWindow::OnAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
  CSurfaceWindow* window = static_cast<CSurfaceWindow*>(self);
  // This replaces the size FitWindow assumed with the one GTK really gave, which may differ.
  window->m_zoom.SetView(allocation->width, allocation->height);
  window->Invalidate();
}
