/*
 * Remembers the outcome of a single GTK start, failure included, and drains queued events on
 * request.
 */
#include "platform/desktop/gtk_session.h"

#include <gtk/gtk.h>

bool EnsureGtk() {
  static int s_state = 0;  // 0 not tried, 1 running, -1 no display
  if (s_state == 0) s_state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
  return s_state == 1;
}

void PumpGtkEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}
