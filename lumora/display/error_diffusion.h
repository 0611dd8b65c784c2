// The error-diffusion step every palette-display converter shares: each pixel's quantisation error
// goes 3/8 to the right, 3/8 below and 1/4 below-right, scanned left to right on every row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lumora/display/pixel_writers.h"
#include "platform/gdi/gdi_types.h"

namespace twdisplay {

// A corrected channel value (source + carried + above + 8) lies in -248 .. 516: every
// accumulator holds at most 3/8 + 1/4 of an error of at most 255 either way (they start at zero
// and only the diffusion writes them), and the carried term at most 3/8 of one. The key tables
// take it biased by kKeyBias, so every value the diffusion can form has its entry, with no mask
// or clamp on the chain from one pixel to the next.
constexpr int kKeyBias = 256, kKeys = 1024;

// Per biased value: the clamped channel's part of the lookup key, clamp and shift in one load.
// Red's part comes as the address of its first cell: red's and green's parts added make the base
// and blue's the index of each load from the cell, one add on the chain where two ORs were.
struct CDitherKeys {
  std::array<const BYTE*, kKeys> m_red;
  std::array<uint32_t, kKeys> m_green, m_blue;
};
// pCells: the m_cells of the CDitherTables that holds these keys.
constexpr CDitherKeys MakeDitherKeys(const BYTE* pCells) {
  CDitherKeys keys{};
  for (int k = 0; k < kKeys; ++k) {
    const int v = k - kKeyBias, clamped = v < 0 ? 0 : v > 255 ? 255 : v;
    keys.m_blue[k] = uint32_t(clamped >> 4);
    keys.m_green[k] = uint32_t(clamped & 0xF0);
    keys.m_red[k] = pCells + ((clamped & 0xF0) << 4);
  }
  return keys;
}

// Where m_cells holds, per cell of the colour lookup table, the palette index it holds and that
// entry's blue, green and red: four tables of 4096 in one array, so that every one is a single load
// from the cell's address plus a constant.
constexpr size_t kIndexCells = 0, kBlueCells = 4096, kGreenCells = 2 * 4096, kRedCells = 3 * 4096;

// What a dithered pixel reads, behind one address so that the pixel loops spend one register on
// it. The keys point into the cells, so a copy takes keys made anew from its own m_cells.
struct CDitherTables {
  BYTE m_cells[4 * 4096];
  CDitherKeys m_keys;
};
// The farthest a cell's address plus a table's constant reaches: the last red cell.
static_assert(0xF00 + 0xF0 + 0xF + kRedCells < sizeof(CDitherTables::m_cells));
// The library's tables; the keys are fixed, the cells follow the system palette.
extern CDitherTables g_ditherTables;
// Rebuilds g_ditherTables' cells from the lookup table and the system palette entries it names.
void MergeDitherCells(const BYTE* pITable, const PALETTEENTRY* pEntries);

// Per error e (-255 .. 255, at e + 255): 3 * e / 8 in the low half and e / 4 in the high half,
// both rounded toward zero, which a signed division does with several instructions more than a
// load.
struct CTowardZeroSplits {
  std::array<int32_t, 511> m_splits;
};
constexpr CTowardZeroSplits MakeTowardZeroSplits() {
  CTowardZeroSplits splits{};
  for (int e = -255; e <= 255; ++e) {
    splits.m_splits[size_t(e + 255)] =
        int32_t(uint32_t(uint16_t(3 * e / 8)) | uint32_t(e / 4) << 16);
  }
  return splits;
}
inline constexpr CTowardZeroSplits g_towardZeroSplits = MakeTowardZeroSplits();

// kShift: divide by arithmetic shifts (toward minus infinity) instead of rounding toward zero.
// Only the true-colour converter for 8-bit displays does so; the difference is intended.
template <bool kShift>
class CErrorDiffusion {
 public:
  // How many pixels the second line of a pass trails the first. Pixel i of a line reads column
  // i's term of the line above, which is final once that line has passed pixel i; the slack
  // beyond one pixel keeps the lines' dependency chains from waiting on each other.
  static constexpr int kLag = 4;

  // errors[c]: the per-column accumulators of channel c (0 blue, 1 green, 2 red), width + 1 used.
  // pTables: g_ditherTables, or tables whose keys were made from their own m_cells.
  CErrorDiffusion(int* const errors[3], const CDitherTables* pTables)
      : m_pBlue(errors[0]), m_pGreen(errors[1]), m_pRed(errors[2]), m_pTables(pTables) {}

  // Converts `count` pixels of a row from `source` through `writer`; transparent pixels take
  // `black` in the image and `white` in the mask. pMask is written only when not null.
  template <class Source, class Writer>
  void Row(const Source source, const Writer writer, BYTE* pImage, BYTE* pMask, int count,
           DevicePixel black, DevicePixel white) const {
    const int n = count > 0 ? count : 0;
    CLine<Source, Writer, false> line(*this, source, writer, pImage, pMask, black, white);
    line.Begin(n);
    for (int i = 0; i < n; ++i) line.Pixel(i);
    line.End(n);
  }

  // Two consecutive lines in one pass, the same bytes and state as Row on each in turn: the second
  // trails the first by kLag pixels, so the two carried-error chains overlap.
  template <class Source, class Writer>
  void TwoRows(const Source first, const Source second, const Writer writer, BYTE* const pImage[2],
               BYTE* const pMask[2], int count, DevicePixel black, DevicePixel white) const {
    const int n = count > 0 ? count : 0;
    CLine<Source, Writer, true> upper(*this, first, writer, pImage[0], pMask[0], black, white);
    CLine<Source, Writer, true> lower(*this, second, writer, pImage[1], pMask[1], black, white);
    const int lead = n < kLag ? n : kLag;
    upper.Begin(n);
    lower.Begin(n);
    for (int i = 0; i < lead; ++i) upper.Pixel(i);
    for (int i = lead; i < n; ++i) {
      upper.Pixel(i);
      lower.Pixel(i - lead);
    }
    upper.End(n);
    for (int i = n - lead; i < n; ++i) lower.Pixel(i);
    lower.End(n);
  }

 private:
  // One channel along a row: the error carried from the left and the quarter that the last pixel
  // gave the column after it, in registers. Column i's accumulator still holds the row above's
  // term when pixel i reads it, and is written once, when pixel i adds its 3/8 to that quarter.
  // kSplitTable: divisions toward zero by the table, fewer instructions where two lines share the
  // processor; a lone line, bound by its chain, takes the shorter latency of the plain division.
  template <bool kSplitTable>
  struct CChannel {
    explicit CChannel(int* pErrors) : m_pErrors(pErrors) {}
    // Unsigned, so that indexing with it takes no sign extension on the chain; the carried term,
    // which is on it, added last.
    unsigned Biased(int i, int source) const {
      return unsigned(source + m_pErrors[i] + 8 + kKeyBias) + unsigned(m_carry);
    }
    void Spread(int i, int e) {
      int threeEighths, quarter;
      if constexpr (kShift) {
        threeEighths = (3 * e) >> 3;
        quarter = e >> 2;
      } else {
        if constexpr (kSplitTable) {
          const int32_t splits = g_towardZeroSplits.m_splits[unsigned(e + 255)];
          threeEighths = int16_t(splits);
          quarter = splits >> 16;
        } else {
          threeEighths = 3 * e / 8;
          quarter = e / 4;
        }
      }
      m_pErrors[i] = m_quarter + threeEighths;
      m_quarter = quarter;
      m_carry = threeEighths;
    }
    // A transparent pixel drops the carried error and column i + 1's term from the row above,
    // but hands the term of column i on to the next pixel in column i + 1's place. Intended, not
    // a slip.
    void Skip(int i) {
      const int above = m_pErrors[i];
      m_pErrors[i] = m_quarter;
      m_pErrors[i + 1] = above;
      m_quarter = 0;
      m_carry = 0;
    }
    void End(int n) { m_pErrors[n] = m_quarter; }

    int* m_pErrors;
    int m_carry = 0;
    int m_quarter = 0;  // what column i holds before pixel i adds to it
  };

  // One line being dithered: its source, its rows and its three channels; kPaired for the lines
  // of TwoRows.
  template <class Source, class Writer, bool kPaired>
  struct CLine {
    CLine(const CErrorDiffusion& diffusion, const Source source, const Writer writer, BYTE* pImage,
          BYTE* pMask, DevicePixel black, DevicePixel white)
        : m_source(source),
          m_writer(writer),
          m_pImage(pImage),
          m_pMask(pMask),
          m_pTables(diffusion.m_pTables),
          m_black(black),
          m_white(white),
          m_blue(diffusion.m_pBlue),
          m_green(diffusion.m_pGreen),
          m_red(diffusion.m_pRed) {}

    void Begin(int n) {
      m_writer.Clear(m_pImage, n);
      if (m_pMask) m_writer.Clear(m_pMask, n);
    }
    // Inlined even where the compiler would not, which keeps the lines' state in registers.
    [[gnu::always_inline]] void Pixel(int i) {
      if constexpr (Source::kMayBeTransparent) {
        if (m_source.IsTransparent(i)) {
          m_blue.Skip(i);
          m_green.Skip(i);
          m_red.Skip(i);
          m_writer.Put(m_pImage, i, m_black);
          if (m_pMask) m_writer.Put(m_pMask, i, m_white);
          return;
        }
      }
      BYTE b, g, r;
      m_source.Color(i, b, g, r);
      const CDitherKeys& keys = m_pTables->m_keys;
      const BYTE* const pRedGreen =
          keys.m_red[m_red.Biased(i, r)] + keys.m_green[m_green.Biased(i, g)];
      const uint32_t blue = keys.m_blue[m_blue.Biased(i, b)];
      // Measured against the pixel's own colour, not the corrected value.
      m_blue.Spread(i, b - int(pRedGreen[kBlueCells + blue]));
      m_green.Spread(i, g - int(pRedGreen[kGreenCells + blue]));
      m_red.Spread(i, r - int(pRedGreen[kRedCells + blue]));
      m_writer.Put(m_pImage, i, pRedGreen[kIndexCells + blue]);
      if constexpr (Source::kMayBeTransparent) {
        if (m_pMask) m_writer.Put(m_pMask, i, pRedGreen[kIndexCells + blue]);
      }
    }
    void End(int n) {
      m_blue.End(n);
      m_green.End(n);
      m_red.End(n);
    }

    const Source m_source;
    const Writer m_writer;
    BYTE* const m_pImage;
    BYTE* const m_pMask;
    const CDitherTables* const m_pTables;
    const DevicePixel m_black, m_white;
    CChannel<kPaired> m_blue, m_green, m_red;
  };

  int* m_pBlue;
  int* m_pGreen;
  int* m_pRed;
  const CDitherTables* m_pTables;
};

}  // namespace twdisplay
