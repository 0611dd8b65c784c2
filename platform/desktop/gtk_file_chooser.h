// Open and save file choosers with a Win32 filter text ("Name|*.a;*.b|All|*.*||") and an initial
// name and folder. The question about replacing an existing file is the caller's.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/types.h"

// True with the chosen full path in *pPath; false when the user cancelled.
bool RunGtkFileChooser(GtkWindow* pOwner, bool bOpen, LPCSTR title, LPCSTR filter,
                       LPCSTR initialName, LPCSTR initialDir, std::string* pPath);
