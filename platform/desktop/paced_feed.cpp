/*
 * Feeds data in pieces timed to a byte rate, pumping the window between them; a rate of zero or
 * less sends everything at once. A nonzero feed status or a closed window (-1) ends it early.
 */
#include "platform/desktop/paced_feed.h"

#include <glib.h>

#include "platform/desktop/wnd_surface_window.h"

int RunPacedFeed(CWndSurfaceWindow* pWindow, const BYTE* data, size_t size, long bytesPerSecond,
                 const std::function<int(const BYTE* piece, size_t length)>& feed) {
  size_t piece = size;
  if (bytesPerSecond > 0) {
    piece = static_cast<size_t>(bytesPerSecond) * kPacedFeedTickMs / 1000;
    if (piece == 0) piece = 1;
  }
  size_t offset = 0;
  gint64 next = g_get_monotonic_time();
  while (offset < size) {
    size_t length = size - offset < piece ? size - offset : piece;
    int status = feed(data + offset, length);
    offset += length;
    if (status != 0) return status;
    // Until the next piece is due the window stays responsive.
    next += static_cast<gint64>(kPacedFeedTickMs) * 1000;
    do {
      if (pWindow && !pWindow->Pump()) return -1;
      gint64 now = g_get_monotonic_time();
      if (now >= next || bytesPerSecond <= 0) break;
      // Sleeps last at most 5 ms, so the window is pumped often.
      g_usleep(static_cast<gulong>(next - now < 5000 ? next - now : 5000));
    } while (true);
  }
  if (pWindow) pWindow->Pump();
  return 0;
}
