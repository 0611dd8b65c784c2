#include "imaging/ops/nearest_color.h"

#include <algorithm>
#include <new>

namespace {

int Squared(int v) { return v * v; }

int Channel(DWORD bgrx, int shift) { return int((bgrx >> shift) & 0xFF); }

int Distance(DWORD a, DWORD b) {
  return Squared(Channel(a, 16) - Channel(b, 16)) + Squared(Channel(a, 8) - Channel(b, 8)) +
         Squared(Channel(a, 0) - Channel(b, 0));
}

// Least and greatest squared distance along each axis from `e` to the box of `span` + 1 levels
// whose lowest corner is `low`, summed over the three axes.
int BoxMin(DWORD e, DWORD low, int span) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int v = Channel(e, shift), lo = Channel(low, shift);
    sum += v < lo ? Squared(lo - v) : v > lo + span ? Squared(v - lo - span) : 0;
  }
  return sum;
}
int BoxMax(DWORD e, DWORD low, int span) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int v = Channel(e, shift), lo = Channel(low, shift);
    sum += std::max(Squared(v - lo), Squared(v - lo - span));
  }
  return sum;
}

}  // namespace

CTWNearestColor::CTWNearestColor(const RGBQUAD* pEntries, int nEntries) {
  if (nEntries < 1 || nEntries > 256) return;
  m_nEntries = nEntries;
  for (int i = 0; i < nEntries; ++i) {
    const RGBQUAD& q = pEntries[i];
    m_entries[i] = DWORD(q.rgbBlue) | (DWORD(q.rgbGreen) << 8) | (DWORD(q.rgbRed) << 16);
  }
  m_pCounts.reset(new (std::nothrow) uint16_t[kCells]());
  if (m_pCounts) m_pCandidates.reset(new (std::nothrow) BYTE[size_t(kCells) * size_t(nEntries)]);
}

void CTWNearestColor::BuildCell(int cell, DWORD low) {
  constexpr int kSpan = (1 << kCellBits) - 1;
  // Any colour of the cell is at most `bound` from the entry whose farthest corner is nearest, so
  // only entries whose nearest point of the cell is within `bound` can ever win there.
  int bound = INT32_MAX;
  for (int i = 0; i < m_nEntries; ++i) bound = std::min(bound, BoxMax(m_entries[i], low, kSpan));
  BYTE* pSlot = &m_pCandidates[size_t(cell) * size_t(m_nEntries)];
  uint16_t count = 0;
  for (int i = 0; i < m_nEntries; ++i) {
    if (BoxMin(m_entries[i], low, kSpan) <= bound) pSlot[count++] = BYTE(i);  // in index order
  }
  m_pCounts[size_t(cell)] = count;
}

BYTE CTWNearestColor::Find(DWORD bgrx) {
  const int red = Channel(bgrx, 16) >> kCellBits, green = Channel(bgrx, 8) >> kCellBits,
            blue = Channel(bgrx, 0) >> kCellBits;
  const int cell = (red * kCellsPerAxis + green) * kCellsPerAxis + blue;
  if (m_pCounts[size_t(cell)] == 0) {
    BuildCell(cell, DWORD(blue << kCellBits) | DWORD(green << kCellBits) << 8 |
                        DWORD(red << kCellBits) << 16);
  }
  const BYTE* pSlot = &m_pCandidates[size_t(cell) * size_t(m_nEntries)];
  const int count = m_pCounts[size_t(cell)];
  BYTE best = pSlot[0];
  int bestDistance = Distance(bgrx, m_entries[best]);
  for (int i = 1; i < count && bestDistance > 0; ++i) {
    const int d = Distance(bgrx, m_entries[pSlot[i]]);
    if (d < bestDistance) {
      bestDistance = d;
      best = pSlot[i];
    }
  }
  return best;
}
