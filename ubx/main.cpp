// The opener's entry: the real desktop unless scripted answers were asked for, then the
// framework's start, which runs theApp.
#include <cstdio>

#include "platform/desktop/desktop_backend.h"
#include "platform/user/win_app.h"

int main(int argc, char** argv) {
  if (!InstallDesktopBackend())
    fprintf(
        stderr,
        "ubx: cannot open the display (set DISPLAY, or TARNWICK_UI_SCRIPT for scripted answers)\n");
  return AfxWinMain(argc, argv);
}
