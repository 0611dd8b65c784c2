// The error-diffusion step every palette-display converter shares: each pixel's quantisation error
// goes 3/8 to the right, 3/8 below and 1/4 below-right, scanned left to right on every row.
#pragma once

#include "lumora/display/pixel_writers.h"
#include "platform/gdi/gdi_types.h"

namespace twdisplay {

// kShift: divide by arithmetic shifts (toward minus infinity) instead of rounding toward zero.
// Only the true-colour converter for 8-bit displays does so; the difference is intended.
template <bool kShift>
class CErrorDiffusion {
 public:
  // errors[c]: the per-column accumulators of channel c (0 blue, 1 green, 2 red), width + 1 used.
  // pEntries: the system palette colours that the table's indices name.
  CErrorDiffusion(int* const errors[3], const BYTE* pITable, const PALETTEENTRY* pEntries)
      : m_pITable(pITable), m_pEntries(pEntries) {
    for (int c = 0; c < 3; ++c) m_errors[c] = errors[c];
  }

  void BeginRow() {
    for (int c = 0; c < 3; ++c) {
      m_above[c] = m_errors[c][0];
      m_errors[c][0] = 0;
      m_carry[c] = 0;
    }
  }

  // A transparent pixel drops the carried error and column i + 1's term from the row above, but
  // keeps the term already loaded for column i for the next pixel. Intended, not a slip.
  void SkipTransparent(int i) {
    for (int c = 0; c < 3; ++c) {
      m_carry[c] = 0;
      m_errors[c][i + 1] = 0;
    }
  }

  DevicePixel Map(int i, BYTE b, BYTE g, BYTE r) {
    const int source[3] = {b, g, r};
    int v[3];
    int next[3];
    for (int c = 0; c < 3; ++c) {
      next[c] = m_errors[c][i + 1];
      // + 8 rounds to the nearest of the table's 16 levels per channel.
      const int value = source[c] + m_carry[c] + m_above[c] + 8;
      v[c] = value < 0 ? 0 : value > 255 ? 255 : value;
    }
    const BYTE index = m_pITable[(v[2] & 0xF0) << 4 | (v[1] & 0xF0) | v[0] >> 4];
    const PALETTEENTRY& chosen = m_pEntries[index];
    const int got[3] = {chosen.peBlue, chosen.peGreen, chosen.peRed};
    for (int c = 0; c < 3; ++c) {
      // Measured against the pixel's own colour, not the corrected value.
      const int e = source[c] - got[c];
      const int threeEighths = kShift ? (3 * e) >> 3 : 3 * e / 8;
      m_errors[c][i] += threeEighths;
      m_errors[c][i + 1] = kShift ? e >> 2 : e / 4;
      m_carry[c] = threeEighths;
      m_above[c] = next[c];
    }
    return index;
  }

 private:
  int* m_errors[3];
  int m_above[3] = {};
  int m_carry[3] = {};
  const BYTE* m_pITable;
  const PALETTEENTRY* m_pEntries;
};

}  // namespace twdisplay
