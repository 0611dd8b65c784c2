// Exact nearest-colour search in a palette of up to 256 entries: least squared RGB distance, the
// lowest index on ties (as CTWEngineBitmap::NearestIndex, only faster). The colour cube is cut
// into 32 x 32 x 32 cells; the first colour looked up in a cell lists the entries that can be
// nearest anywhere in it, so later look-ups compare against a few entries instead of all.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/gdi_types.h"

class CTWNearestColor {
 public:
  // Not ready (IsReady() false) for an empty palette, one above 256 entries, or without memory.
  CTWNearestColor(const RGBQUAD* pEntries, int nEntries);

  bool IsReady() const { return m_pCandidates != nullptr; }
  // The index for a BGRX colour.
  BYTE Find(DWORD bgrx);
  // The BGRX colour of an entry.
  DWORD Entry(int index) const { return m_entries[index]; }

 private:
  static constexpr int kCellBits = 3;  // each cell spans 8 levels of a channel
  static constexpr int kCellsPerAxis = 256 >> kCellBits;
  static constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;

  void BuildCell(int cell, DWORD low);

  DWORD m_entries[256] = {};
  int m_nEntries = 0;
  std::unique_ptr<uint16_t[]> m_pCounts;  // candidates of each cell, 0 while it is not built
  std::unique_ptr<BYTE[]> m_pCandidates;  // each cell's slot of m_nEntries indices
};
