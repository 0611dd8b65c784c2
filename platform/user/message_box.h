// Message boxes through the UI backend.
#pragma once

#include "platform/types.h"
#include "platform/user/ui_backend.h"

// A null caption reads as "Error", as Windows shows it; a null text as "".
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The framework's box with the application's name as its caption.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = (UINT)-1);
