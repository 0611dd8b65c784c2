// Selects a palette into a device context (not forced to the background) and realizes it for the
// object's lifetime, putting the previous palette back at the end. A null palette selects nothing.
#pragma once

#include "platform/gdi/cdc.h"

class CSelectedPalette {
 public:
  CSelectedPalette(CDC* pDC, CPalette* pPalette) : m_pDC(pDC) {
    if (!pDC || !pPalette) return;
    m_pPrevious = pDC->SelectPalette(pPalette, FALSE);
    pDC->RealizePalette();
    m_bSelected = true;
  }
  ~CSelectedPalette() {
    if (m_bSelected) m_pDC->SelectPalette(m_pPrevious, FALSE);
  }
  CSelectedPalette(const CSelectedPalette&) = delete;
  CSelectedPalette& operator=(const CSelectedPalette&) = delete;

 private:
  CDC* m_pDC;
  CPalette* m_pPrevious = nullptr;
  bool m_bSelected = false;
};
