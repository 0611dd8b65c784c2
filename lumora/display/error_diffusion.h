// The error-diffusion step every palette-display converter shares: each pixel's quantisation error
// goes 3/8 to the right, 3/8 below and 1/4 below-right, scanned left to right on every row.
#pragma once

#include <array>
#include <cstdint>

#include "lumora/display/pixel_writers.h"
#include "platform/gdi/gdi_types.h"

namespace twdisplay {

// The colour lookup table and the palette colours it chooses, merged so that a pixel costs one
// lookup: per cell, the index in the low byte, then the chosen entry's blue, green and red.
extern uint32_t g_ditherCells[4096];
// Rebuilds g_ditherCells from the lookup table and the system palette entries it names.
void MergeDitherCells(const BYTE* pITable, const PALETTEENTRY* pEntries);

// A corrected channel value (source + carried + above + 8) lies in -248 .. 516: every
// accumulator holds at most 3/8 + 1/4 of an error of at most 255 either way, and the carried term
// at most 3/8 of one. The key tables take it in two biased parts: source + above + 8, masked so
// that even a value outside that range cannot read past them, then the carried term, which the
// table's own errors bound. The mask stays off the chain from one pixel to the next.
constexpr int kAboveBias = 256, kAboveMask = 1023, kCarryBias = 96;
constexpr int kKeyBias = kAboveBias + kCarryBias, kKeyMask = 2047;

// Per biased value: the clamped channel's part of the lookup key, clamp and shift in one load.
struct CDitherKeys {
  std::array<uint16_t, kKeyMask + 1> m_blue, m_green, m_red;
};
constexpr CDitherKeys MakeDitherKeys() {
  CDitherKeys keys{};
  for (int k = 0; k <= kKeyMask; ++k) {
    const int v = k - kKeyBias, clamped = v < 0 ? 0 : v > 255 ? 255 : v;
    keys.m_blue[k] = uint16_t(clamped >> 4);
    keys.m_green[k] = uint16_t(clamped & 0xF0);
    keys.m_red[k] = uint16_t((clamped & 0xF0) << 4);
  }
  return keys;
}
inline constexpr CDitherKeys g_ditherKeys = MakeDitherKeys();

// kShift: divide by arithmetic shifts (toward minus infinity) instead of rounding toward zero.
// Only the true-colour converter for 8-bit displays does so; the difference is intended.
template <bool kShift>
class CErrorDiffusion {
 public:
  // errors[c]: the per-column accumulators of channel c (0 blue, 1 green, 2 red), width + 1 used.
  // pCells: the merged table of MergeDitherCells.
  CErrorDiffusion(int* const errors[3], const uint32_t* pCells)
      : m_pBlue(errors[0]), m_pGreen(errors[1]), m_pRed(errors[2]), m_pCells(pCells) {}

  // Converts `count` pixels of a row from `source` through `writer`; transparent pixels take
  // `black` in the image and `white` in the mask. pMask is written only when not null.
  template <class Source, class Writer>
  void Row(const Source source, const Writer writer, BYTE* pImage, BYTE* pMask, int count,
           DevicePixel black, DevicePixel white) const {
    const int n = count > 0 ? count : 0;
    writer.Clear(pImage, n);
    if (pMask) writer.Clear(pMask, n);
    CChannel blue(m_pBlue), green(m_pGreen), red(m_pRed);
    const uint32_t* const pCells = m_pCells;
    for (int i = 0; i < n; ++i) {
      if constexpr (Source::kMayBeTransparent) {
        if (source.IsTransparent(i)) {
          blue.Skip(i);
          green.Skip(i);
          red.Skip(i);
          writer.Put(pImage, i, black);
          if (pMask) writer.Put(pMask, i, white);
          continue;
        }
      }
      BYTE b, g, r;
      source.Color(i, b, g, r);
      const uint32_t cell =
          pCells[g_ditherKeys.m_red[red.Biased(r)] | g_ditherKeys.m_green[green.Biased(g)] |
                 g_ditherKeys.m_blue[blue.Biased(b)]];
      // Measured against the pixel's own colour, not the corrected value.
      blue.Spread(i, b - int(cell >> 8 & 0xFF));
      green.Spread(i, g - int(cell >> 16 & 0xFF));
      red.Spread(i, r - int(cell >> 24));
      writer.Put(pImage, i, cell & 0xFF);
      if constexpr (Source::kMayBeTransparent) {
        if (pMask) writer.Put(pMask, i, cell & 0xFF);
      }
    }
    blue.End(n);
    green.End(n);
    red.End(n);
  }

 private:
  // One channel along a row, kept in registers: the row above's term that the next pixel is
  // given, the error carried from the left, and the quarter that the last pixel gave the column
  // after it. Column i's accumulator is written once, when pixel i adds its 3/8 to that quarter,
  // and column i + 1's old term is read before that.
  struct CChannel {
    explicit CChannel(int* pErrors) : m_pErrors(pErrors), m_above(pErrors[0]) {}
    int Biased(int source) const {
      return ((source + m_above + 8 + kAboveBias) & kAboveMask) + m_carry + kCarryBias;
    }
    void Spread(int i, int e) {
      const int threeEighths = kShift ? (3 * e) >> 3 : 3 * e / 8;
      m_above = m_pErrors[i + 1];
      m_pErrors[i] = m_quarter + threeEighths;
      m_quarter = kShift ? e >> 2 : e / 4;
      m_carry = threeEighths;
    }
    // A transparent pixel drops the carried error and column i + 1's term from the row above,
    // but keeps the term already loaded for column i for the next pixel. Intended, not a slip.
    void Skip(int i) {
      m_pErrors[i] = m_quarter;
      m_quarter = 0;
      m_carry = 0;
    }
    void End(int n) { m_pErrors[n] = m_quarter; }

    int* m_pErrors;
    int m_above;
    int m_carry = 0;
    int m_quarter = 0;  // what column i holds before pixel i adds to it
  };

  int* m_pBlue;
  int* m_pGreen;
  int* m_pRed;
  const uint32_t* m_pCells;
};

}  // namespace twdisplay
