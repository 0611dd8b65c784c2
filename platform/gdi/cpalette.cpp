/*
 * Wraps the GDI palette calls around the handle kept by the base class. CreatePalette must
 * succeed, or a handle be attached, before the other methods have a palette to work on.
 */
#include "platform/gdi/cpalette.h"

CPalette* CPalette::FromHandle(HPALETTE hPalette) {
  return static_cast<CPalette*>(CGdiObject::FromHandle(hPalette));
}

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) {
  // A wrapper holds one handle at a time, so a second creation fails and leaves the first palette
  // alone. A new handle that Attach refuses is deleted, not leaked.
  if (m_hObject) return FALSE;
  HPALETTE h = ::CreatePalette(lpLogPalette);
  if (!h) return FALSE;
  if (Attach(h)) return TRUE;
  ::DeleteObject(h);
  return FALSE;
}

int CPalette::GetEntryCount() const {
  // For a palette, GetObject writes just a WORD with the number of entries.
  WORD count = 0;
  if (!::GetObject(m_hObject, sizeof count, &count)) return 0;
  return count;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries,
                                 LPPALETTEENTRY lpPaletteColors) const {
  return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries,
                             lpPaletteColors);
}

UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries,
                                 LPPALETTEENTRY lpPaletteColors) {
  return ::SetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries,
                             lpPaletteColors);
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const {
  return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), crColor);
}

BOOL CPalette::ResizePalette(UINT nNumEntries) {
  return ::ResizePalette(static_cast<HPALETTE>(m_hObject), nNumEntries);
}
