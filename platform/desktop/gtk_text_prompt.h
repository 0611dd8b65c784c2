// A one-line text question (a module's password prompt) as a GTK dialog.
#pragma once

#include <gtk/gtk.h>

#include "platform/types.h"

// IDOK with the text in `buffer` (cut to bufferSize - 1 characters), or IDCANCEL.
int RunGtkTextPrompt(GtkWindow* pOwner, LPCSTR caption, LPCSTR prompt, BOOL bSecret, char* buffer,
                     int bufferSize);
