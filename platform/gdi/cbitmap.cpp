/*
 * Wraps device bitmaps in objects that hold one handle each. The creating methods refuse an object
 * that already has a handle, make the bitmap with the global function of the same name and then
 * attach it. If attaching fails, the new handle is deleted so that it does not leak. The remaining
 * methods pass the held handle to the global calls.
 */
#include "platform/gdi/cbitmap.h"

#include "platform/gdi/cdc.h"

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) {
  return static_cast<CBitmap*>(CGdiObject::FromHandle(hBitmap));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount,
                           const void* lpBits) {
  if (m_hObject) return FALSE;
  HBITMAP h = ::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits);
  if (!h) return FALSE;
  if (Attach(h)) return TRUE;
  ::DeleteObject(h);
  return FALSE;
}

BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) {
  if (!lpBitmap) return FALSE;
  return CreateBitmap(lpBitmap->bmWidth, lpBitmap->bmHeight, lpBitmap->bmPlanes,
                      lpBitmap->bmBitsPixel, lpBitmap->bmBits);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  if (m_hObject) return FALSE;
  HBITMAP h = ::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight);
  if (!h) return FALSE;
  if (Attach(h)) return TRUE;
  ::DeleteObject(h);
  return FALSE;
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const {
  return ::GetObject(m_hObject, sizeof(BITMAP), pBitMap);
}

DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
  return DWORD(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), dwCount, lpBits));
}

DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
  // The global function takes a signed LONG, in which a larger count would turn negative and copy
  // nothing.
  if (dwCount > 0x7FFFFFFF) dwCount = 0x7FFFFFFF;
  return DWORD(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), LONG(dwCount), lpBits));
}
