// CTWStagingFeed: the staging-buffer feed that the BMP, XBM and JPEG decoders share. Each block is
// appended to a small fixed buffer piece by piece, the decoder's parser consumes the whole
// structures it finds from the cursor on, and the unconsumed rest moves to the buffer's front for
// the next round.
#pragma once

#include <algorithm>
#include <cstring>
#include <new>

#include "lumora/framework/image_decoder.h"
#include "platform/types.h"

class CTWStagingFeed {
 public:
  CTWStagingFeed() = default;
  CTWStagingFeed(const CTWStagingFeed&) = delete;
  CTWStagingFeed& operator=(const CTWStagingFeed&) = delete;
  ~CTWStagingFeed() { Release(); }

  // A buffer of its own; false when it cannot be allocated.
  bool Allocate(int capacity) {
    Release();
    m_pOwned = new (std::nothrow) BYTE[capacity];
    if (m_pOwned) UseStorage(m_pOwned, capacity);
    return m_pOwned != nullptr;
  }
  // Storage the decoder keeps inside itself for as long as the feed is used.
  void UseStorage(BYTE* pStorage, int capacity) {
    m_pBuffer = pStorage;
    m_nCapacity = capacity;
    Clear();
  }
  void Release() {
    delete[] m_pOwned;
    m_pOwned = nullptr;
    m_pBuffer = nullptr;
    m_nCapacity = 0;
    Clear();
  }
  bool HasStorage() const { return m_pBuffer != nullptr; }
  // Drops whatever is buffered.
  void Clear() {
    m_pCursor = m_pBuffer;
    m_nBuffered = 0;
  }

  // The parser's view: `m_nBuffered` staged bytes from `m_pCursor` on; it advances both as it
  // takes whole structures.
  void Consume(int count) {
    m_pCursor += count;
    m_nBuffered -= count;
  }

  // Feeds a block: `parse()` starts each round at the buffer's front with every staged byte and
  // answers a decoder status. A parser that takes nothing from a full buffer waits for a structure
  // that can never fit, so the feed refuses the data instead of spinning. Between calls the cursor
  // rests at the front with `m_nBuffered` holding what is left.
  template <class Parser>
  int Feed(const void* pData, LONG length, Parser&& parse) {
    const BYTE* data = static_cast<const BYTE*>(pData);
    int buffered = m_nBuffered;
    int status = TW_DECODE_MORE;
    while (length > 0 && status == TW_DECODE_MORE) {
      int take = static_cast<int>(std::min<LONG>(m_nCapacity - buffered, length));
      std::memcpy(m_pBuffer + buffered, data, take);
      buffered += take;
      data += take;
      length -= take;

      m_pCursor = m_pBuffer;
      m_nBuffered = buffered;
      status = parse();
      int consumed = std::clamp(buffered - m_nBuffered, 0, buffered);
      if (consumed > 0) {
        std::memmove(m_pBuffer, m_pBuffer + consumed, buffered - consumed);
        buffered -= consumed;
      }
      if (status == TW_DECODE_MORE && buffered == m_nCapacity) status = TW_DECODE_ERROR;
    }
    m_pCursor = m_pBuffer;
    m_nBuffered = buffered;
    return status;
  }

  const BYTE* m_pCursor = nullptr;
  int m_nBuffered = 0;

 private:
  BYTE* m_pBuffer = nullptr;
  BYTE* m_pOwned = nullptr;
  int m_nCapacity = 0;
};
