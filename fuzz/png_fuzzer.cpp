/*
 * Runs one fuzz input through the PNG decoder using the shared FuzzDecoder template.
 */
#include "fuzz/fuzz_feed.h"
#include "lumora/decoders/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzDecoder<CTWPNG>(data, size);
}
