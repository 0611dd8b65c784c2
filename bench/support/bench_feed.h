// Feeding a decoder the way the image stream does, for the benchmarks that time it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lumora/framework/image_decoder.h"
#include "platform/types.h"

// One whole decode: BeginDecompress, `file` in blocks of `blockSize` bytes until the decoder stops
// asking for more, EndDecompress. Answers the last Decompress status.
inline int FeedInBlocks(CTWImageDecoder& decoder, const std::vector<BYTE>& file, size_t blockSize) {
  decoder.BeginDecompress();
  int status = TW_DECODE_MORE;
  for (size_t offset = 0; offset < file.size() && status == TW_DECODE_MORE; offset += blockSize) {
    size_t block = std::min(blockSize, file.size() - offset);
    status = decoder.Decompress(file.data() + offset, static_cast<LONG>(block));
  }
  decoder.EndDecompress();
  return status;
}

// Touches every reported row as a consumer would, so nothing is optimised away.
struct RowSink : TWImageCallback {
  uint64_t sum = 0;
  int rows = 0;
  void OnHeader(CTWImageDecoder*) override { rows = 0; }
  void OnProgress(CTWImageDecoder* d, int done) override {
    if (done) return;
    sum += d->m_pRows[0] + d->m_pRows[d->m_stride - 1];
    ++rows;
  }
};
