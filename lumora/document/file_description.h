// TWFileDescription: what a graphics document knows of its file. Every field is 32 bits, zero
// unless set.
#pragma once

#include "platform/types.h"

// Who loads the file's pages.
enum TWFileKind {
  TW_KIND_NONE = 0,
  TW_KIND_STREAM = 1,  // Lumora's own decoders, through the image stream
  TW_KIND_ENGINE = 2,  // the imaging engine
};

// How the rows and columns of the current bitmap are stored.
enum TWOrientation {
  TW_ORIENT_AS_SHOWN = 0,
  TW_ORIENT_MIRRORED = 1,
  TW_ORIENT_BOTTOM_UP = 2,
  TW_ORIENT_BOTH = 3,
};

struct TWFileDescription {
  int kind;
  int format;  // the engine's format code
  int width;
  int height;
  int bitsPerPixel;
  DWORD fileSize;
  int orientation;
  int totalPages;
  int currentPage;  // from 1
  int decoderType;  // image-stream type number of the own decoder, 0 when the engine loads
};

static_assert(sizeof(TWFileDescription) == 40);
