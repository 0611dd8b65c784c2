// The three channels of the error diffusion carried in one 64-bit word, a 16-bit lane each (the
// lanes of dither_tables.h, as the error block lays out a column): one add, one subtract and one
// shift serve all three where the per-channel loop does each three times. The same values as that
// loop, bit for bit: every lane is kept non-negative by a bias, so no lane borrows from or carries
// into another, and bits that a right shift brings down from the lane above are masked off before a
// value is stored or looked up.
#pragma once

#include <cstdint>
#include <cstring>

#include "lumora/display/dither_tables.h"
#include "platform/types.h"

namespace twdisplay {

// kShift: divide by arithmetic shifts (toward minus infinity) instead of rounding toward zero.
// kPaired: for the lines of a two-line pass, which share the processor (fewer instructions); a
// lone line, bound by its chain, takes the shorter chain.
template <bool kShift, bool kPaired>
class CPackedChannels {
 public:
  CPackedChannels(ErrorTerm* pErrors, const CDitherTables* pTables)
      : m_pErrors(pErrors), m_pTables(pTables) {}

  // Pixel i: adds the incoming errors to its colour, looks the cell up, spreads the error and
  // answers the cell's palette index.
  template <class Source>
  [[gnu::always_inline]] BYTE Quantise(int i, const Source& source) {
    const uint64_t colour = source.Lanes(i);
    // A lane holds source + above + 8 + kKeyBias once the carried term (biased by kCarryBias) is
    // added, last, as it is the one on the chain from pixel to pixel.
    const uint64_t corrected = colour + Load(i) + kPreBias + m_carry;
    const CDitherKeys& keys = m_pTables->m_keys;
    // Blue's and green's keys, added before the cell is read, come from one instruction each.
    const uint64_t* const pCell =
        m_pTables->m_packedRed[Lane(corrected, kRedLane)] +
        (keys.m_green[TopLane(corrected)] + keys.m_blue[Lane(corrected, kBlueLane)]);
    const uint64_t cell = *pCell;
    // The error plus 256 in each colour lane, so 1 .. 511; the index lane takes 256 less the
    // index (so no lane borrows) and is dropped.
    const uint64_t biased = colour + 256 * kAllOnes, error = biased - cell;
    uint64_t threeEighths, quarter;
    if constexpr (kShift) {
      // 3 * error from the tripled cell: one subtraction on the chain instead of two steps.
      threeEighths = (3 * biased - pCell[kTripledCells]) >> 3;
      quarter = error >> 2;
    } else {
      // Toward zero: a negative error (bit 8 clear) first takes 7 and 3, the divisors less one.
      if constexpr (kPaired) {
        const uint64_t negative = (~error >> 8) & kOnes;
        threeEighths = (3 * error + 7 * negative) >> 3;
        quarter = (error + 3 * negative) >> 2;
      } else {
        // 7 - 7 * b with b = bit 8, as 7 + b - 8 * b from two masks that do not wait on each
        // other: two instructions more, the chain two shorter.
        const uint64_t nonNegative = (error >> 8) & kOnes, eightTimes = (error >> 5) & 8 * kOnes;
        threeEighths = (3 * error + 7 * kOnes + nonNegative - eightTimes) >> 3;
        quarter = (error + 3 * kOnes - 3 * nonNegative) >> 2;
      }
    }
    // 3/8 lies in 0 .. 191 (kCarryBias is 3 * 256 / 8) and the quarter in 0 .. 127 (64 is 256 /
    // 4); both below 2^13, so kLowBits keeps them whole and drops what the shifts brought down.
    Store(i, m_quarter + (threeEighths & kLowBits));
    m_quarter = quarter & kLowBits;
    m_carry = threeEighths;
    return BYTE(cell >> kIndexLane * kLaneBits);
  }
  // As the per-channel loop's Skip: column i's term goes on to column i + 1, and what is carried
  // and the last quarter are dropped.
  void Skip(int i) {
    const uint64_t above = Load(i);
    Store(i, m_quarter + kCarryBias * kOnes);
    Store(i + 1, above);
    m_quarter = kQuarterBias * kOnes;
    m_carry = kCarryBias * kOnes;
  }
  void End(int n) { Store(n, m_quarter + kCarryBias * kOnes); }

 private:
  // 1 in each of the three colour lanes, and in all four.
  static constexpr uint64_t kOnes = uint64_t(1) << kBlueLane * kLaneBits |
                                    uint64_t(1) << kRedLane * kLaneBits |
                                    uint64_t(1) << kGreenLane * kLaneBits;
  static constexpr uint64_t kAllOnes = 0x0001000100010001;
  static constexpr uint64_t kLowBits = 0x1FFF * kOnes;
  static constexpr int kCarryBias = 96, kQuarterBias = 64;
  static_assert(kCarryBias + kQuarterBias == kErrorBias);
  static constexpr uint64_t kPreBias = (8 + kKeyBias - kCarryBias - kErrorBias) * kOnes;

  // The lane's low 10 bits: the corrected value, below kKeys; the carried term's lane may hold
  // bits of the lane above from 2^13 up, which the sum keeps within its lane.
  static unsigned Lane(uint64_t lanes, int lane) {
    return unsigned(lanes >> kLaneBits * lane) & (kKeys - 1);
  }
  // The top lane needs no mask: no shift brings bits down into it.
  static unsigned TopLane(uint64_t lanes) { return unsigned(lanes >> kGreenLane * kLaneBits); }
  static_assert(kGreenLane == 3);
  uint64_t Load(int i) const {
    uint64_t terms;
    std::memcpy(&terms, m_pErrors + kColumnTerms * i, sizeof terms);
    return terms;
  }
  void Store(int i, uint64_t terms) const {
    std::memcpy(m_pErrors + kColumnTerms * i, &terms, sizeof terms);
  }

  ErrorTerm* m_pErrors;
  const CDitherTables* m_pTables;
  uint64_t m_carry = kCarryBias * kOnes;
  uint64_t m_quarter = kQuarterBias * kOnes;  // what column i holds before pixel i adds to it
};

}  // namespace twdisplay
