// The desktop's side of the shell through GIO and GTK's icon theme: the default application of a
// file type, started so that its process id is known, and file-type and program icons.
#pragma once

#include "platform/shell/desktop_shell.h"

class CGioDesktopShell : public CDesktopShell {
 public:
  BOOL LaunchDefaultApplication(LPCSTR path, LPCSTR directory, pid_t* pid) override;
  HICON FileTypeIcon(LPCSTR path) override;
  HICON ProgramIcon(LPCSTR program) override;
};
