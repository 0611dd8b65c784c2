// Message boxes as GTK message dialogs: the Win32 MB_ button sets and icons, answered with the
// ID values.
#pragma once

#include <gtk/gtk.h>

#include "platform/types.h"

int RunGtkMessageBox(GtkWindow* pOwner, LPCSTR text, LPCSTR caption, UINT type);
