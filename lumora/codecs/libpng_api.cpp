/*
 * Binds libpng's table from the same name list that declares its members.
 */
#include "lumora/codecs/libpng_api.h"

#define TW_LIBPNG_ENTRY(name) TW_CODEC_ENTRY(TWLibpng, name)

const TWLibpng* TWGetLibpng() {
  static const TWCodecEntry kEntries[] = {TW_LIBPNG_ENTRIES(TW_LIBPNG_ENTRY)};
  return TWLoadCodecTable<TWLibpng>(TW_LIBPNG_SONAME, TW_LIBPNG_PATH, kEntries);
}
