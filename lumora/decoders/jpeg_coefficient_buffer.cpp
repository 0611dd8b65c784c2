/*
 * Sizes and allocates one zeroed coefficient array per component, all or nothing, and releases
 * them again.
 */
#include "lumora/decoders/jpeg_coefficient_buffer.h"

#include <cstring>
#include <new>

bool CTWJpegCoefficientBuffer::Allocate(int components, const int* blocksWide,
                                        const int* blocksHigh) {
  // The old arrays go first, so a refused call leaves the buffer empty instead of holding the
  // previous blocks.
  Free();
  size_t total = 0;
  for (int c = 0; c < components; ++c) {
    total += static_cast<size_t>(blocksWide[c]) * blocksHigh[c] * 64 * sizeof(int16_t);
  }
  if (total > kMaxBytes) return false;
  for (int c = 0; c < components; ++c) {
    m_pBlocks[c] =
        new (std::nothrow) int16_t[static_cast<size_t>(blocksWide[c]) * blocksHigh[c] * 64]();
    // Components before this one already have arrays; Free releases those, and deleting the null
    // pointers of the rest does nothing.
    if (!m_pBlocks[c]) {
      Free();
      return false;
    }
    m_nBlocksWide[c] = blocksWide[c];
    m_nBlocksHigh[c] = blocksHigh[c];
  }
  m_nComponents = components;
  std::memset(m_approximation, -1, sizeof m_approximation);
  return true;
}

void CTWJpegCoefficientBuffer::Free() {
  for (int c = 0; c < kMaxComponents; ++c) {
    delete[] m_pBlocks[c];
    m_pBlocks[c] = nullptr;
    m_nBlocksWide[c] = m_nBlocksHigh[c] = 0;
  }
  m_nComponents = 0;
}
