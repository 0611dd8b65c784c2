/*
 * Binds libtiff's table once; a single missing entry point leaves the result null for good.
 */
#include "lumora/codecs/libtiff_api.h"

#define TW_LIBTIFF_ENTRY(name) TW_CODEC_ENTRY(TWLibtiff, name)

const TWLibtiff* TWGetLibtiff() {
  static const TWCodecEntry kEntries[] = {TW_LIBTIFF_ENTRIES(TW_LIBTIFF_ENTRY)};
  return TWLoadCodecTable<TWLibtiff>(TW_LIBTIFF_SONAME, TW_LIBTIFF_PATH, kEntries);
}
