// The common body of the decoder fuzz targets: the input's first byte picks how the rest is split
// into blocks, so the fuzzer explores block boundaries as well as content.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/lumora/decode_driver.h"
#include "tools/lumora/trace_recorder.h"

template <class Decoder>
int FuzzDecoder(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t seed = data[0];
  CTraceRecorder recorder;
  Decoder decoder(&recorder, 0);
  size_t call = 0;
  DriveDecoder(decoder, recorder, data + 1, size - 1, [&] {
    ++call;
    return seed == 0 ? size : 1 + (seed * 31 + call * 17) % (seed + 1);
  });
  return 0;
}
