/*
 * Wraps device contexts in objects and forwards drawing, selection and colour calls to the global
 * functions with the held handle. A shared map links each handle to its object: Attach enters it,
 * Detach removes it, and FromHandle looks it up or makes a temporary wrapper. Selecting calls
 * return the previous object as a wrapper, so callers can select it back. Permanent objects delete
 * their context when destroyed, while a client context is released to its window instead.
 */
#include "platform/gdi/cdc.h"

#include <new>

#include "platform/user/wnd.h"

// The program's CDC objects and the temporary ones FromHandle made, by context.
typedef CWrapperMap<CDC, HDC> CDCWrapperMap;

// A temporary wrapper does not own its context and leaves it alone. Detach runs before the
// deletion, so the map has already dropped this object when the context goes.
CDC::~CDC() {
  if (m_hDC && !m_bTemporary) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC) {
  // A handle of any other kind gives null and never gets a wrapper.
  if (::GetObjectType(hDC) != OBJ_DC && ::GetObjectType(hDC) != OBJ_MEMDC) return nullptr;
  CDCWrapperMap& map = CDCWrapperMap::Get();
  // The program's own object takes precedence, so callers get back the same CDC they attached.
  if (CDC* dc = map.FindPermanent(hDC)) return dc;
  if (CDC* dc = map.FindTemporary(hDC)) return dc;
  return map.AdoptTemporary(hDC, new (std::nothrow) CDC);
}

// The handle is stored only after the map accepts it, so a refused attachment leaves the object
// empty and the handle with the caller.
BOOL CDC::Attach(HDC hDC) {
  if (m_hDC || !hDC) return FALSE;
  if (!CDCWrapperMap::Get().Attach(hDC, this)) return FALSE;
  SetHandle(hDC);
  return TRUE;
}

// Hands the context to the caller, who must now delete or release it. Only permanent objects were
// entered through Attach, so only they are taken out of the map here.
HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h && !m_bTemporary) CDCWrapperMap::Get().Detach(h, this);
  SetHandle(nullptr);
  return h;
}

void AfxDCHandleDeleted(HDC hDC) { CDCWrapperMap::Get().HandleDeleted(hDC); }

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  if (m_hDC) return FALSE;
  HDC h = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
  if (!h) return FALSE;
  if (Attach(h)) return TRUE;
  ::DeleteDC(h);
  return FALSE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // The object is empty afterwards even if the deletion fails.
  return ::DeleteDC(Detach());
}

int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  // An empty bitmap object is not selected, so the context keeps its current one.
  if (!pBitmap || !pBitmap->m_hObject) return nullptr;
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject)));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  if (!pBrush || !pBrush->m_hObject) return nullptr;
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush->m_hObject)));
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  if (!pObject || !pObject->m_hObject) return nullptr;
  // On Windows palettes are not selected through SelectObject, so they take the SelectPalette
  // route.
  if (pObject->GetObjectType() == OBJ_PAL)
    return SelectPalette(static_cast<CPalette*>(pObject), FALSE);
  return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ stock = ::GetStockObject(nIndex);
  if (!stock) return nullptr;
  // The stock palette needs the palette call for the same reason.
  if (nIndex == DEFAULT_PALETTE)
    return CPalette::FromHandle(::SelectPalette(m_hDC, static_cast<HPALETTE>(stock), FALSE));
  return CGdiObject::FromHandle(::SelectObject(m_hDC, stock));
}

CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CPalette* CDC::GetCurrentPalette() const {
  return CPalette::FromHandle(static_cast<HPALETTE>(::GetCurrentObject(m_hDC, OBJ_PAL)));
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
  if (!pPalette || !pPalette->m_hObject) return nullptr;
  return CPalette::FromHandle(
      ::SelectPalette(m_hDC, static_cast<HPALETTE>(pPalette->m_hObject), bForceBackground));
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                  dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                      nSrcWidth, nSrcHeight, dwRop);
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
  return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}

int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  if (pBrush) ::FillRect(m_hDC, lpRect, static_cast<HBRUSH>(pBrush->m_hObject));
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // The brush is passed directly and never selected, so the context keeps its own brush and this
  // one can be deleted right after the fill.
  HBRUSH brush = ::CreateSolidBrush(clr);
  if (!brush) return;
  ::FillRect(m_hDC, lpRect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // Turns a size into exclusive edges: x = 10 and cx = 5 give right = 15, filling columns 10 to
  // 14.
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
COLORREF CDC::GetNearestColor(COLORREF crColor) const { return ::GetNearestColor(m_hDC, crColor); }

int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
  return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}
int CDC::IntersectClipRect(LPCRECT lpRect) {
  // The rectangle is read below, so null is answered here with the Windows region code for
  // failure.
  if (!lpRect) return ERROR;
  return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }

// The window handle is kept because ReleaseDC needs it again in the destructor.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  Attach(::GetDC(m_hWnd));  // no window: the screen
}

// Detaching here leaves m_hDC null, so the base destructor does not also delete a context that was
// released.
CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
