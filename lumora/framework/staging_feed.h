// The staging-buffer feed that the BMP, XBM and JPEG decoders share: each block is appended to a
// small fixed buffer piece by piece, the decoder's parser consumes the whole structures it finds,
// and the unconsumed rest moves to the buffer's front for the next round.
#pragma once

#include <algorithm>
#include <cstring>

#include "lumora/framework/image_decoder.h"
#include "platform/types.h"

// `parse(const BYTE* data, int count, int& consumed)` answers a decoder status and how many of the
// `count` buffered bytes it took. A parser that takes nothing from a full buffer waits for a
// structure that can never fit, so the feed refuses the data instead of spinning.
template <class Parser>
int TWStagingFeed(BYTE* buffer, int capacity, int& buffered, const void* pData, LONG length,
                  Parser&& parse) {
  const BYTE* data = static_cast<const BYTE*>(pData);
  int status = TW_DECODE_MORE;
  while (length > 0 && status == TW_DECODE_MORE) {
    int take = static_cast<int>(std::min<LONG>(capacity - buffered, length));
    std::memcpy(buffer + buffered, data, take);
    buffered += take;
    data += take;
    length -= take;

    int consumed = 0;
    status = parse(static_cast<const BYTE*>(buffer), buffered, consumed);
    consumed = std::clamp(consumed, 0, buffered);
    if (consumed > 0) {
      std::memmove(buffer, buffer + consumed, buffered - consumed);
      buffered -= consumed;
    }
    if (status == TW_DECODE_MORE && buffered == capacity) status = TW_DECODE_ERROR;
  }
  return status;
}

// For a decoder whose parser walks `cursor` over `bufferedBytes` staged bytes and advances both as
// it takes them: `parse()` starts each round at the buffer's front with the whole staged count, and
// between calls the cursor rests at the front with `bufferedBytes` holding what is left.
template <class Parser>
int TWCursorStagingFeed(BYTE* buffer, int capacity, BYTE*& cursor, int& bufferedBytes,
                        const void* pData, LONG length, Parser&& parse) {
  int buffered = bufferedBytes;
  int status = TWStagingFeed(buffer, capacity, buffered, pData, length,
                             [&](const BYTE*, int count, int& consumed) {
                               cursor = buffer;
                               bufferedBytes = count;
                               int result = parse();
                               consumed = count - bufferedBytes;
                               return result;
                             });
  cursor = buffer;
  bufferedBytes = buffered;
  return status;
}
