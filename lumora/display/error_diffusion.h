// The error-diffusion step every palette-display converter shares: each pixel's quantisation error
// goes 3/8 to the right, 3/8 below and 1/4 below-right, scanned left to right on every row.
#pragma once

#include <cstdint>

#include "lumora/display/pixel_writers.h"
#include "platform/gdi/gdi_types.h"

namespace twdisplay {

// The colour lookup table and the palette colours it chooses, merged so that a pixel costs one
// lookup: per cell, the index in the low byte, then the chosen entry's blue, green and red.
extern uint32_t g_ditherCells[4096];
// Rebuilds g_ditherCells from the lookup table and the system palette entries it names.
void MergeDitherCells(const BYTE* pITable, const PALETTEENTRY* pEntries);

// kShift: divide by arithmetic shifts (toward minus infinity) instead of rounding toward zero.
// Only the true-colour converter for 8-bit displays does so; the difference is intended.
template <bool kShift>
class CErrorDiffusion {
 public:
  // errors[c]: the per-column accumulators of channel c (0 blue, 1 green, 2 red), width + 1 used.
  // pCells: the merged table of MergeDitherCells.
  CErrorDiffusion(int* const errors[3], const uint32_t* pCells)
      : m_pBlue(errors[0]), m_pGreen(errors[1]), m_pRed(errors[2]), m_pCells(pCells) {}

  // What runs along one row for one channel: the term from the row above that the next pixel is
  // given, and the error carried from its left neighbour. The row loop keeps it as a local, so
  // that the writes into the accumulators cannot be taken to alias it.
  struct CChannelState {
    int m_above;
    int m_carry;
  };
  struct CRowState {
    CChannelState m_blue, m_green, m_red;
  };

  CRowState BeginRow() const { return {Begin(m_pBlue), Begin(m_pGreen), Begin(m_pRed)}; }

  // A transparent pixel drops the carried error and column i + 1's term from the row above, but
  // keeps the term already loaded for column i for the next pixel. Intended, not a slip.
  void SkipTransparent(CRowState& state, int i) const {
    state.m_blue.m_carry = state.m_green.m_carry = state.m_red.m_carry = 0;
    m_pBlue[i + 1] = m_pGreen[i + 1] = m_pRed[i + 1] = 0;
  }

  DevicePixel Map(CRowState& state, int i, BYTE b, BYTE g, BYTE r) const {
    const int vb = Corrected(state.m_blue, b), vg = Corrected(state.m_green, g),
              vr = Corrected(state.m_red, r);
    const uint32_t cell = m_pCells[(vr & 0xF0) << 4 | (vg & 0xF0) | vb >> 4];
    // Measured against the pixel's own colour, not the corrected value.
    Spread(state.m_blue, m_pBlue, i, b - int(cell >> 8 & 0xFF));
    Spread(state.m_green, m_pGreen, i, g - int(cell >> 16 & 0xFF));
    Spread(state.m_red, m_pRed, i, r - int(cell >> 24));
    return cell & 0xFF;
  }

 private:
  static CChannelState Begin(int* pErrors) {
    const CChannelState channel = {pErrors[0], 0};
    pErrors[0] = 0;
    return channel;
  }
  // + 8 rounds to the nearest of the table's 16 levels per channel.
  static int Corrected(const CChannelState& channel, int source) {
    const int value = source + channel.m_carry + channel.m_above + 8;
    return value < 0 ? 0 : value > 255 ? 255 : value;
  }
  static void Spread(CChannelState& channel, int* pErrors, int i, int e) {
    const int next = pErrors[i + 1];  // the row above's term for column i + 1, read before reuse
    const int threeEighths = kShift ? (3 * e) >> 3 : 3 * e / 8;
    pErrors[i] += threeEighths;
    pErrors[i + 1] = kShift ? e >> 2 : e / 4;
    channel.m_carry = threeEighths;
    channel.m_above = next;
  }

  int* m_pBlue;
  int* m_pGreen;
  int* m_pRed;
  const uint32_t* m_pCells;
};

}  // namespace twdisplay
