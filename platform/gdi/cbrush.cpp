/*
 * Creates a solid brush, attaches its handle to an object that must still be empty, and deletes
 * the handle again if attaching fails.
 */
#include "platform/gdi/cbrush.h"

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }

CBrush* CBrush::FromHandle(HBRUSH hBrush) {
  return static_cast<CBrush*>(CGdiObject::FromHandle(hBrush));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
  if (m_hObject) return FALSE;
  HBRUSH h = ::CreateSolidBrush(crColor);
  if (!h) return FALSE;
  if (Attach(h)) return TRUE;
  ::DeleteObject(h);
  return FALSE;
}

int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const {
  return ::GetObject(m_hObject, sizeof(LOGBRUSH), pLogBrush);
}
