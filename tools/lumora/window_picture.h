// Pictures of a window's surface and of a device bitmap, as 8-bit red, green, blue.
#pragma once

#include <string>

#include "platform/gdi/cbitmap.h"
#include "platform/user/wnd.h"
#include "tools/lumora/picture_writer.h"

bool ReadWindowPicture(const CWnd& window, CRgbPicture& picture);
bool ReadBitmapPicture(CBitmap& bitmap, CRgbPicture& picture);

// These read the surface or bitmap a strip at a time as the file is written.
bool WriteWindowPicture(const CWnd& window, const std::string& path, std::string& error,
                        int pngLevel = kDefaultPngLevel);
bool WriteBitmapPicture(CBitmap& bitmap, const std::string& path, std::string& error,
                        int pngLevel = kDefaultPngLevel);
