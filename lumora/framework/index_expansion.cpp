/*
 * Build works out once which indices each of the 256 byte values holds, and the expanding methods
 * then copy table entries instead of shifting bits for every pixel. Build must run first, since it
 * also chooses between table and plain copy.
 */
#include "lumora/framework/index_expansion.h"

#include <cstring>

void CTWIndexExpansion::Build(int bits, int entries) {
  bool packed = bits == 1 || bits == 4;
  m_nPixelsPerByte = packed ? 8 / bits : 1;
  m_bRemap = packed || (bits == 8 && entries < 256);
  if (!m_bRemap) return;
  for (int value = 0; value < 256; ++value) {
    for (int k = 0; k < m_nPixelsPerByte; ++k) {
      // With 4 bits, byte 0xA3 gives 10 at k = 0 (shift 4) and 3 at k = 1 (shift 0); with 10
      // entries the 10 becomes 0.
      int index = (value >> (8 - bits * (k + 1))) & ((1 << bits) - 1);
      m_table[value][k] = static_cast<BYTE>(index < entries ? index : 0);
    }
  }
}

// The output never overlaps the file bytes, which lets the compiler vectorise the loops.
void CTWIndexExpansion::ExpandBytes(BYTE* __restrict out, const BYTE* __restrict in,
                                    int count) const {
  if (!m_bRemap) {
    std::memcpy(out, in, count);
    return;
  }
  switch (m_nPixelsPerByte) {
    case 8:
      for (int i = 0; i < count; ++i, out += 8) std::memcpy(out, m_table[in[i]], 8);
      break;
    case 2:
      for (int i = 0; i < count; ++i, out += 2) {
        out[0] = m_table[in[i]][0];
        out[1] = m_table[in[i]][1];
      }
      break;
    default:
      for (int i = 0; i < count; ++i) out[i] = m_table[in[i]][0];
      break;
  }
}

void CTWIndexExpansion::ExpandPixels(BYTE* out, const BYTE* in, int pixels) const {
  int whole = pixels / m_nPixelsPerByte;
  ExpandBytes(out, in, whole);
  // Ten 1-bit pixels make one whole byte and a rest of 2, so only two indices of the second byte
  // are written.
  if (int rest = pixels - whole * m_nPixelsPerByte) {
    std::memcpy(out + whole * m_nPixelsPerByte, m_table[in[whole]], rest);
  }
}
