// CPalette: a logical palette.
#pragma once

#include "platform/gdi/cgdiobject.h"

class CPalette : public CGdiObject {
 public:
  static CPalette* FromHandle(HPALETTE hPalette);

  BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
  // The cast checks nothing and Attach does not test a handle's kind, so m_hObject must already be
  // a palette here.
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
  int GetEntryCount() const;
  UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
  UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
  UINT GetNearestPaletteIndex(COLORREF crColor) const;
  BOOL ResizePalette(UINT nNumEntries);
  // FromHandle reuses this wrapper only while the handle's live type is also OBJ_PAL.
  UINT GetWrapperType() const override { return OBJ_PAL; }
};
