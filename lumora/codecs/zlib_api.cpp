/*
 * Binds zlib's one-entry table on first use; later calls return the same pointer.
 */
#include "lumora/codecs/zlib_api.h"

#define TW_ZLIB_ENTRY(name) TW_CODEC_ENTRY(TWZlib, name)

const TWZlib* TWGetZlib() {
  static const TWCodecEntry kEntries[] = {TW_ZLIB_ENTRIES(TW_ZLIB_ENTRY)};
  return TWLoadCodecTable<TWZlib>(TW_ZLIB_SONAME, TW_ZLIB_PATH, kEntries);
}
