// Lumora's string table: the MIME types of the six decoders. Their ids, less 9999, are the image
// stream's type numbers 1 to 6.
#pragma once

#include "platform/types.h"

enum : UINT {
  IDS_MIME_JPEG = 10000,
  IDS_MIME_GIF = 10001,
  IDS_MIME_BMP = 10002,
  IDS_MIME_XBM = 10003,
  IDS_MIME_TIFF = 10004,
  IDS_MIME_PNG = 10005,
};

// Lumora's own module handle, under which its table is registered while the library is loaded.
HINSTANCE LumoraModuleHandle();
