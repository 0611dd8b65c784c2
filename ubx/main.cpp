// The opener's entry: the real desktop unless scripted answers were asked for, then the
// framework's start, which runs theApp.
#include "platform/desktop/desktop_backend.h"
#include "platform/user/win_app.h"

int main(int argc, char** argv) {
  InstallDesktopBackend();
  return AfxWinMain(argc, argv);
}
