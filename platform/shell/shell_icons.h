// Icons of file types and programs: DefaultIcon and open commands of our registry first, then the
// desktop's icon theme.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

// The icon of the type of the file at `iconPath` (which need not exist); *iconIndex is set to 0.
// Null when neither the registry nor the desktop knows one.
HICON ExtractAssociatedIcon(HINSTANCE instance, LPSTR iconPath, WORD* iconIndex);

// Icon `index` of a program (or icon file); only one icon per program is known, so only index 0
// gives one. Null when there is none.
HICON ExtractIcon(HINSTANCE instance, LPCSTR exeFileName, UINT index);

// The icon's name for logs: its theme name, else its file.
CString ShellIconName(HICON icon);
