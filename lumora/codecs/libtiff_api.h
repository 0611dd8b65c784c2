// libtiff's entry points, for the TIFF files that the decoder's own reading refuses.
#pragma once

#include <tiffio.h>

#include "lumora/codecs/codec_library.h"

// clang-format off
#define TW_LIBTIFF_ENTRIES(X)                                                                      \
  X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR)             \
  X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFOpenOptionsSetMaxSingleMemAlloc)                   \
  X(TIFFClientOpenExt) X(TIFFClose) X(TIFFGetField) X(TIFFGetFieldDefaulted) X(TIFFIsTiled)        \
  X(TIFFNumberOfTiles) X(TIFFNumberOfStrips) X(TIFFGetStrileOffset) X(TIFFGetStrileByteCount)      \
  X(TIFFTileRowSize64) X(TIFFScanlineSize64) X(TIFFTileSize) X(TIFFComputeStrip)                   \
  X(TIFFReadEncodedStrip) X(TIFFComputeTile) X(TIFFReadEncodedTile) X(TIFFRGBAImageOK)             \
  X(TIFFRGBAImageBegin) X(TIFFRGBAImageGet) X(TIFFRGBAImageEnd)
// clang-format on

struct TWLibtiff {
  TW_LIBTIFF_ENTRIES(TW_CODEC_SLOT)
};

// Loads libtiff at the first call; null when it cannot be loaded.
const TWLibtiff* TWGetLibtiff();
