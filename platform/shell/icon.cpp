/*
 * Implements the icon handle as a heap record with its own copies of the theme name and file path,
 * so the caller's strings need not outlive the creating call.
 */
#include "platform/shell/icon.h"

#include <new>
#include <string>

struct HICON__ {
  std::string themeName;
  std::string filePath;
};

HICON CreateShellIcon(LPCSTR themeName, LPCSTR filePath) {
  bool hasName = themeName && *themeName;
  bool hasFile = filePath && *filePath;
  if (!hasName && !hasFile) return nullptr;
  HICON icon = new (std::nothrow) HICON__;
  if (!icon) return nullptr;
  if (hasName) icon->themeName = themeName;
  if (hasFile) icon->filePath = filePath;
  return icon;
}

BOOL DestroyIcon(HICON hIcon) {
  if (!hIcon) return FALSE;
  delete hIcon;
  return TRUE;
}

// The pointer belongs to the icon and dies with it.
LPCSTR GetIconThemeName(HICON hIcon) { return hIcon ? hIcon->themeName.c_str() : ""; }

LPCSTR GetIconFilePath(HICON hIcon) { return hIcon ? hIcon->filePath.c_str() : ""; }
