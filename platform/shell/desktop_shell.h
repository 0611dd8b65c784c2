// What the shell asks of the desktop: a file type's default application and the icon theme.
// libplatform has no desktop of its own; a program that links the desktop backend installs one,
// and without it the shell answers only from our registry.
#pragma once

#include <sys/types.h>

#include "platform/types.h"

class CDesktopShell {
 public:
  virtual ~CDesktopShell() = default;

  // Starts the default application for the file's type on `path`, in `directory` when it is not
  // empty. TRUE when it was started; *pid is then its process id, or 0 when the desktop handed the
  // file over without a process of ours to wait for.
  virtual BOOL LaunchDefaultApplication(LPCSTR path, LPCSTR directory, pid_t* pid) = 0;

  // The icon for the type of the file at `path` (by its name and, when it exists, its content);
  // null when the theme has none.
  virtual HICON FileTypeIcon(LPCSTR path) = 0;

  // The icon of a program: an executable path or name, or an icon file; null when none is found.
  virtual HICON ProgramIcon(LPCSTR program) = 0;
};

// The desktop the shell uses; null (the default) for none. Not owned.
void SetDesktopShell(CDesktopShell* pShell);
CDesktopShell* GetDesktopShell();
