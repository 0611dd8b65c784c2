// The error-diffusion step every palette-display converter shares: each pixel's quantisation error
// goes 3/8 to the right, 3/8 below and 1/4 below-right, scanned left to right on every row.
#pragma once

#include <cstdint>

#include "lumora/display/dither_tables.h"
#include "lumora/display/packed_channels.h"
#include "lumora/display/pixel_writers.h"

namespace twdisplay {

// kShift: divide by arithmetic shifts (toward minus infinity) instead of rounding toward zero.
// Only the true-colour converter for 8-bit displays does so; the difference is intended.
template <bool kShift>
class CErrorDiffusion {
 public:
  // How many pixels the second line of a pass trails the first. Pixel i of a line reads column
  // i's term of the line above, which is final once that line has passed pixel i; the slack
  // beyond one pixel keeps the lines' dependency chains from waiting on each other.
  static constexpr int kLag = 4;

  // pErrors: the per-column accumulators, kColumnTerms to a column (see dither_tables.h), width + 1
  // columns used. One block behind one address, so that the pixel loops spend one register on it.
  // pTables: g_ditherTables, or tables whose keys were made from their own cells.
  // packed: carry the three channels in one word (CPackedChannels), the same bytes and state as
  // the per-channel loop, which stays the reference.
  CErrorDiffusion(ErrorTerm* pErrors, const CDitherTables* pTables, bool packed)
      : m_pErrors(pErrors), m_pTables(pTables), m_bPacked(packed) {}

  // Converts `count` pixels of a row from `source` through `writer`; transparent pixels take
  // `black` in the image and `white` in the mask. pMask is written only when not null.
  template <class Source, class Writer>
  void Row(const Source source, const Writer writer, BYTE* pImage, BYTE* pMask, int count,
           DevicePixel black, DevicePixel white) const {
    const int n = count > 0 ? count : 0;
    if (m_bPacked) {
      OneLine<CPackedChannels<kShift, false>>(source, writer, pImage, pMask, n, black, white);
    } else {
      OneLine<CChannels<false>>(source, writer, pImage, pMask, n, black, white);
    }
  }

  // Two consecutive lines in one pass, the same bytes and state as Row on each in turn: the second
  // trails the first by kLag pixels, so the two carried-error chains overlap.
  template <class Source, class Writer>
  void TwoRows(const Source first, const Source second, const Writer writer, BYTE* const pImage[2],
               BYTE* const pMask[2], int count, DevicePixel black, DevicePixel white) const {
    const int n = count > 0 ? count : 0;
    const Source sources[2] = {first, second};
    if (m_bPacked) {
      TwoLines<CPackedChannels<kShift, true>>(sources, writer, pImage, pMask, n, black, white);
    } else {
      TwoLines<CChannels<true>>(sources, writer, pImage, pMask, n, black, white);
    }
  }

 private:
  // One channel along a row: the error carried from the left and the quarter that the last pixel
  // gave the column after it, in registers. Column i's accumulator still holds the row above's
  // term when pixel i reads it, and is written once, when pixel i adds its 3/8 to that quarter.
  // kSplitTable: divisions toward zero by the table, fewer instructions where two lines share the
  // processor; a lone line, bound by its chain, takes the shorter latency of the plain division.
  template <bool kSplitTable>
  struct CChannel {
    explicit CChannel(ErrorTerm* pErrors) : m_pErrors(pErrors) {}
    // Unsigned, so that indexing with it takes no sign extension on the chain; the carried term,
    // which is on it, added last.
    unsigned Biased(int i, int source) const {
      return unsigned(source + m_pErrors[kColumnTerms * i] + 8 + kKeyBias - kErrorBias) +
             unsigned(m_carry);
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
      m_pErrors[kColumnTerms * i] = ErrorTerm(m_quarter + threeEighths + kErrorBias);
      m_quarter = quarter;
      m_carry = threeEighths;
    }
    // A transparent pixel drops the carried error and column i + 1's term from the row above,
    // but hands the term of column i on to the next pixel in column i + 1's place. Intended, not
    // a slip.
    void Skip(int i) {
      const ErrorTerm above = m_pErrors[kColumnTerms * i];
      m_pErrors[kColumnTerms * i] = ErrorTerm(m_quarter + kErrorBias);
      m_pErrors[kColumnTerms * (i + 1)] = above;
      m_quarter = 0;
      m_carry = 0;
    }
    void End(int n) { m_pErrors[kColumnTerms * n] = ErrorTerm(m_quarter + kErrorBias); }

    ErrorTerm*
        m_pErrors;  // this channel's term of column 0; a column's terms are kColumnTerms apart
    int m_carry = 0;
    int m_quarter = 0;  // what column i holds before pixel i adds to it
  };

  // The three channels one after the other, as CPackedChannels does them in one word.
  template <bool kSplitTable>
  struct CChannels {
    CChannels(ErrorTerm* pErrors, const CDitherTables* pTables)
        : m_pTables(pTables),
          m_blue(pErrors + kBlueError),
          m_green(pErrors + kGreenError),
          m_red(pErrors + kRedError) {}
    template <class Source>
    [[gnu::always_inline]] BYTE Quantise(int i, const Source& source) {
      BYTE b, g, r;
      source.Color(i, b, g, r);
      const CDitherKeys& keys = m_pTables->m_keys;
      const BYTE* const pRedGreen =
          keys.m_red[m_red.Biased(i, r)] + keys.m_green[m_green.Biased(i, g)];
      const uint32_t blue = keys.m_blue[m_blue.Biased(i, b)];
      // Measured against the pixel's own colour, not the corrected value.
      m_blue.Spread(i, b - int(pRedGreen[kBlueCells + blue]));
      m_green.Spread(i, g - int(pRedGreen[kGreenCells + blue]));
      m_red.Spread(i, r - int(pRedGreen[kRedCells + blue]));
      return pRedGreen[kIndexCells + blue];
    }
    void Skip(int i) {
      m_blue.Skip(i);
      m_green.Skip(i);
      m_red.Skip(i);
    }
    void End(int n) {
      m_blue.End(n);
      m_green.End(n);
      m_red.End(n);
    }

    const CDitherTables* const m_pTables;
    CChannel<kSplitTable> m_blue, m_green, m_red;
  };

  // One line being dithered: its source, its rows and its channels.
  template <class Source, class Writer, class Channels>
  struct CLine {
    CLine(const CErrorDiffusion& diffusion, const Source source, const Writer writer, BYTE* pImage,
          BYTE* pMask, DevicePixel black, DevicePixel white)
        : m_source(source),
          m_writer(writer),
          m_pImage(pImage),
          m_pMask(pMask),
          m_black(black),
          m_white(white),
          m_channels(diffusion.m_pErrors, diffusion.m_pTables) {}

    void Begin(int n) {
      m_writer.Clear(m_pImage, n);
      if (m_pMask) m_writer.Clear(m_pMask, n);
    }
    // Inlined even where the compiler would not, which keeps the lines' state in registers.
    [[gnu::always_inline]] void Pixel(int i) {
      if constexpr (Source::kMayBeTransparent) {
        if (m_source.IsTransparent(i)) {
          m_channels.Skip(i);
          m_writer.Put(m_pImage, i, m_black);
          if (m_pMask) m_writer.Put(m_pMask, i, m_white);
          return;
        }
      }
      const BYTE index = m_channels.Quantise(i, m_source);
      m_writer.Put(m_pImage, i, index);
      if constexpr (Source::kMayBeTransparent) {
        if (m_pMask) m_writer.Put(m_pMask, i, index);
      }
    }
    void End(int n) { m_channels.End(n); }

    const Source m_source;
    const Writer m_writer;
    BYTE* const m_pImage;
    BYTE* const m_pMask;
    const DevicePixel m_black, m_white;
    Channels m_channels;
  };

  template <class Channels, class Source, class Writer>
  void OneLine(const Source& source, const Writer& writer, BYTE* pImage, BYTE* pMask, int n,
               DevicePixel black, DevicePixel white) const {
    CLine<Source, Writer, Channels> line(*this, source, writer, pImage, pMask, black, white);
    line.Begin(n);
    for (int i = 0; i < n; ++i) line.Pixel(i);
    line.End(n);
  }

  template <class Channels, class Source, class Writer>
  void TwoLines(const Source sources[2], const Writer& writer, BYTE* const pImage[2],
                BYTE* const pMask[2], int n, DevicePixel black, DevicePixel white) const {
    CLine<Source, Writer, Channels> upper(*this, sources[0], writer, pImage[0], pMask[0], black,
                                          white);
    CLine<Source, Writer, Channels> lower(*this, sources[1], writer, pImage[1], pMask[1], black,
                                          white);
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

  ErrorTerm* m_pErrors;
  const CDitherTables* m_pTables;
  bool m_bPacked;
};

}  // namespace twdisplay
