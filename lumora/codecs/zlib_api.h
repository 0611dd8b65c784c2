// zlib's entry points that the tool uses itself (libpng brings its own reference to zlib).
#pragma once

#include <zlib.h>

#include "lumora/codecs/codec_library.h"

#define TW_ZLIB_ENTRIES(X) X(crc32)

struct TWZlib {
  TW_ZLIB_ENTRIES(TW_CODEC_SLOT)
};

// Loads zlib at the first call; null when it cannot be loaded.
const TWZlib* TWGetZlib();
