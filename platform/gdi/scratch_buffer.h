// Zeroed working memory of the blits and DIB transfers that frees itself. The allocation cannot
// throw: a buffer that could not be had holds null, and the caller fails cleanly.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "platform/types.h"

class CScratchBuffer {
 public:
  CScratchBuffer() = default;
  explicit CScratchBuffer(size_t nBytes) { Allocate(nBytes); }
  ~CScratchBuffer() { std::free(m_pBytes); }
  CScratchBuffer(const CScratchBuffer&) = delete;
  CScratchBuffer& operator=(const CScratchBuffer&) = delete;

  // Replaces the memory with `nBytes` zeroed bytes (at least one); false when there are none.
  bool Allocate(size_t nBytes) {
    std::free(m_pBytes);
    m_pBytes = static_cast<BYTE*>(std::calloc(nBytes ? nBytes : 1, 1));
    return m_pBytes != nullptr;
  }
  BYTE* Bytes() const { return m_pBytes; }
  template <class T>
  T* As() const {
    return reinterpret_cast<T*>(m_pBytes);
  }

 private:
  BYTE* m_pBytes = nullptr;
};
