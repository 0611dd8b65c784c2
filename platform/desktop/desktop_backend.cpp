#include "platform/desktop/desktop_backend.h"

#include "platform/desktop/gio_desktop_shell.h"
#include "platform/desktop/gtk_ui_backend.h"
#include "platform/shell/shell_icons.h"
#include "platform/user/ui_backend.h"

void InstallDesktopBackend() {
  static CGioDesktopShell s_shell;
  static CGtkUiBackend s_backend;
  SetDesktopShell(&s_shell);
  SetUiIconNamer(ShellIconName);
  if (!IsUiScriptRequested()) SetUiBackend(&s_backend);
}
