// CTWJpegCoefficientBuffer: the quantised coefficients of every block of a progressive frame, which
// its scans refine one band or one bit at a time, and what each scan has given each coefficient.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

class CTWJpegCoefficientBuffer {
 public:
  enum { kMaxComponents = 4 };
  // The most memory the buffer takes, checked before it is allocated: 256 MiB holds a 4:2:0
  // picture of some 89 megapixels, or 44 at 4:4:4.
  static constexpr size_t kMaxBytes = size_t{256} << 20;

  CTWJpegCoefficientBuffer() = default;
  CTWJpegCoefficientBuffer(const CTWJpegCoefficientBuffer&) = delete;
  CTWJpegCoefficientBuffer& operator=(const CTWJpegCoefficientBuffer&) = delete;
  ~CTWJpegCoefficientBuffer() { Free(); }

  // Zeroed blocks for each component, blocksWide[c] by blocksHigh[c] of them; false, with nothing
  // allocated, when they would pass kMaxBytes or memory runs out.
  bool Allocate(int components, const int* blocksWide, const int* blocksHigh);
  void Free();
  bool IsAllocated() const { return m_pBlocks[0] != nullptr; }

  // 64 coefficients in natural order, row-major.
  int16_t* Block(int component, int row, int column) {
    return m_pBlocks[component] +
           (static_cast<size_t>(row) * m_nBlocksWide[component] + column) * 64;
  }
  const int16_t* Block(int component, int row, int column) const {
    return const_cast<CTWJpegCoefficientBuffer*>(this)->Block(component, row, column);
  }

  int m_nComponents = 0;
  int m_nBlocksWide[kMaxComponents] = {};
  int m_nBlocksHigh[kMaxComponents] = {};
  // The point transform Al of the last scan that coded each coefficient (zigzag order); -1 until
  // one did.
  signed char m_approximation[kMaxComponents][64] = {};

 private:
  int16_t* m_pBlocks[kMaxComponents] = {};
};
