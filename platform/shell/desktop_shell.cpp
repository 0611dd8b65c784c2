/*
 * Keeps the installed desktop in one pointer that callers fetch when needed.
 */
#include "platform/shell/desktop_shell.h"

namespace {
CDesktopShell* s_pDesktopShell = nullptr;
}

void SetDesktopShell(CDesktopShell* pShell) { s_pDesktopShell = pShell; }

CDesktopShell* GetDesktopShell() { return s_pDesktopShell; }
