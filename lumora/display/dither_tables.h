// What the error diffusion reads and keeps: the lookup tables that turn corrected channel values
// into a palette cell, and the layout of the per-column error accumulators.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/types.h"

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

// Red's part of the key as the address of its first cell in the packed cells; green's and blue's
// parts are CDitherKeys' own.
typedef std::array<const uint64_t*, kKeys> CPackedRedKeys;
constexpr CPackedRedKeys MakePackedRedKeys(const uint64_t* pPackedCells) {
  CPackedRedKeys keys{};
  for (int k = 0; k < kKeys; ++k) {
    const int v = k - kKeyBias, clamped = v < 0 ? 0 : v > 255 ? 255 : v;
    keys[size_t(k)] = pPackedCells + ((clamped & 0xF0) << 4);
  }
  return keys;
}

// Where m_cells holds, per cell of the colour lookup table, the palette index it holds and that
// entry's blue, green and red: four tables of 4096 in one array, so that every one is a single load
// from the cell's address plus a constant.
constexpr size_t kIndexCells = 0, kBlueCells = 4096, kGreenCells = 2 * 4096, kRedCells = 3 * 4096;

// The 16-bit lanes of a word that carries a colour (ColourLanes), an accumulator column or a packed
// cell: blue in the lowest and green in the top lane, the two that a key is read from with one
// instruction each (a mask, a shift), red and the cell's palette index between them.
constexpr int kLaneBits = 16, kBlueLane = 0, kRedLane = 1, kIndexLane = 2, kGreenLane = 3;
constexpr uint64_t ColourLanes(BYTE blue, BYTE green, BYTE red) {
  return uint64_t(blue) << kBlueLane * kLaneBits | uint64_t(red) << kRedLane * kLaneBits |
         uint64_t(green) << kGreenLane * kLaneBits;
}
constexpr uint64_t PackCell(BYTE index, BYTE blue, BYTE green, BYTE red) {
  return ColourLanes(blue, green, red) | uint64_t(index) << kIndexLane * kLaneBits;
}

// What a dithered pixel reads, behind one address so that the pixel loops spend one register on
// it. The keys point into the cells, so a copy takes keys made anew from its own cells.
struct CDitherTables {
  BYTE m_cells[4 * 4096];
  CDitherKeys m_keys;
  // The same cells for the loop that carries a pixel in one word (PackCell), then at
  // kTripledCells each cell's colour times 3 with the index lane 0, which spares that loop a
  // multiplication on its chain.
  uint64_t m_packedCells[2 * 4096];
  CPackedRedKeys m_packedRed;
};
constexpr size_t kTripledCells = 4096;

// Cell `key` of `tables`: the palette index it holds and that entry's colour, in the layout of the
// per-channel loop (m_cells), of the packed one (m_packedCells), or in both.
inline void SetPlainDitherCell(CDitherTables& tables, int key, BYTE index,
                               const PALETTEENTRY& entry) {
  const size_t k = size_t(key);
  tables.m_cells[kIndexCells + k] = index;
  tables.m_cells[kBlueCells + k] = entry.peBlue;
  tables.m_cells[kGreenCells + k] = entry.peGreen;
  tables.m_cells[kRedCells + k] = entry.peRed;
}
inline void SetPackedDitherCell(CDitherTables& tables, int key, BYTE index,
                                const PALETTEENTRY& entry) {
  const size_t k = size_t(key);
  tables.m_packedCells[k] = PackCell(index, entry.peBlue, entry.peGreen, entry.peRed);
  tables.m_packedCells[kTripledCells + k] =
      3 * ColourLanes(entry.peBlue, entry.peGreen, entry.peRed);
}
inline void SetDitherCell(CDitherTables& tables, int key, BYTE index, const PALETTEENTRY& entry) {
  SetPlainDitherCell(tables, key, index, entry);
  SetPackedDitherCell(tables, key, index, entry);
}
// The farthest a cell's address plus a table's constant reaches: the last red cell.
static_assert(0xF00 + 0xF0 + 0xF + kRedCells < sizeof(CDitherTables::m_cells));
// The library's tables; the keys are fixed (made before the first dithered row), the cells
// follow the system palette.
extern CDitherTables g_ditherTables;
// Rebuilds g_ditherTables' cells from the lookup table and the system palette entries it names, in
// the layout of the loop the process dithers with (the other's pages are never made).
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

// The error accumulators of a column lie together in one 64-bit word, as four 16-bit terms in the
// order of the lanes: blue's, red's and green's at these offsets, and one that stays 0. Each holds
// its error plus kErrorBias, so that no term is negative and the three can be added in one register
// without a borrow between them (an accumulator lies in -160 .. 158).
constexpr int kColumnTerms = 4, kBlueError = kBlueLane, kRedError = kRedLane,
              kGreenError = kGreenLane, kUnusedError = kIndexLane;
constexpr int kErrorBias = 160;
typedef uint16_t ErrorTerm;
// The terms of `columns` columns with no error yet.
inline void ClearErrors(ErrorTerm* pErrors, size_t columns) {
  for (size_t k = 0; k < kColumnTerms * columns; ++k) {
    pErrors[k] = k % kColumnTerms == kUnusedError ? 0 : kErrorBias;
  }
}

}  // namespace twdisplay
