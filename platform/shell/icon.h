// Icons as the shell hands them out: a record naming an icon of the desktop's icon theme, or an
// image file, that a desktop backend draws and the scripted backend logs by name.
#pragma once

#include "platform/types.h"

// A new icon for the theme name and/or the image file (either may be null or empty, not both);
// null when both are empty or memory runs out. Freed with DestroyIcon.
HICON CreateShellIcon(LPCSTR themeName, LPCSTR filePath);
BOOL DestroyIcon(HICON hIcon);

// The icon's theme name and image file; the empty text for what it does not have or a null icon.
LPCSTR GetIconThemeName(HICON hIcon);
LPCSTR GetIconFilePath(HICON hIcon);
