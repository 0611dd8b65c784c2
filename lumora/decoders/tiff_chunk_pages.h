// The pages behind the blocks of CTiffChunkList: one private anonymous mapping, grown in place or
// moved by the kernel, so that the blocks lie back to back and the joined file is the blocks
// themselves. Pages never written are never made resident.
#pragma once

#include <cstddef>

#include "platform/types.h"

class CTiffChunkPages {
 public:
  CTiffChunkPages() = default;
  ~CTiffChunkPages() { Release(); }
  CTiffChunkPages(const CTiffChunkPages&) = delete;
  CTiffChunkPages& operator=(const CTiffChunkPages&) = delete;

  // Makes the first `bytes` bytes usable, keeping what they hold; the mapping may move (Base
  // changes). False, with the mapping as it was, when it cannot grow.
  bool Reserve(size_t bytes);
  // Gives back the pages past the first `used` bytes and marks the bytes from `used` on as off
  // limits to the memory checker, so that a read past the joined file is caught as a read past a
  // heap block would be.
  void FitTo(size_t used);
  // Makes every mapped byte usable again for the next file, which reuses the pages already made
  // resident instead of faulting in fresh ones.
  void Reuse();
  void Release();

  BYTE* Base() const { return m_pBase; }
  size_t Capacity() const { return m_capacity; }

 private:
  BYTE* m_pBase = nullptr;
  size_t m_capacity = 0;
};
