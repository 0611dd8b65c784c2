/*
 * Sets up the shell and icon naming before checking for a script, so scripted runs have them too;
 * the static objects outlive the call that registers them.
 */
#include "platform/desktop/desktop_backend.h"

#include "platform/desktop/gio_desktop_shell.h"
#include "platform/desktop/gtk_session.h"
#include "platform/desktop/gtk_ui_backend.h"
#include "platform/shell/shell_icons.h"
#include "platform/user/ui_backend.h"

bool InstallDesktopBackend() {
  static CGioDesktopShell s_shell;
  static CGtkUiBackend s_backend;
  SetDesktopShell(&s_shell);
  SetUiIconNamer(ShellIconName);
  if (IsUiScriptRequested()) return true;
  if (!EnsureGtk()) return false;
  SetUiBackend(&s_backend);
  return true;
}
