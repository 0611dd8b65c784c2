// CDC: the framework's device context. A CDC that made its context with CreateCompatibleDC deletes
// it when destroyed; CClientDC and CWindowDC borrow a window's context for their lifetime.
#pragma once

#include "platform/gdi/cbitmap.h"
#include "platform/gdi/cbrush.h"
#include "platform/gdi/cgdiobject.h"
#include "platform/gdi/cpalette.h"
#include "platform/gdi/wrapper_map.h"

class CWnd;
struct DOCINFO;

class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC hDC);
  BOOL Attach(HDC hDC);
  HDC Detach();

  BOOL CreateCompatibleDC(CDC* pDC);  // null: compatible with the screen
  BOOL DeleteDC();
  int GetDeviceCaps(int nIndex) const;

  // Printer contexts (printer_dc.h).
  BOOL CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput,
                const void* lpInitData);
  int StartDoc(DOCINFO* lpDocInfo);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();

  CBitmap* SelectObject(CBitmap* pBitmap);
  CBrush* SelectObject(CBrush* pBrush);
  CGdiObject* SelectObject(CGdiObject* pObject);
  CGdiObject* SelectStockObject(int nIndex);
  CBitmap* GetCurrentBitmap() const;
  CBrush* GetCurrentBrush() const;
  CPalette* GetCurrentPalette() const;
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
  UINT RealizePalette();

  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, DWORD dwRop);
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
  int SetStretchBltMode(int nStretchMode);
  int GetStretchBltMode() const;

  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
  COLORREF SetPixel(int x, int y, COLORREF crColor);
  COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
  COLORREF GetNearestColor(COLORREF crColor) const;

  int GetClipBox(LPRECT lpRect) const;
  int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT lpRect);
  COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const;
  COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const;

 protected:
  bool m_bTemporary = false;

 private:
  void SetHandle(HDC hDC) { m_hDC = m_hAttribDC = hDC; }
  friend class CWrapperMap<CDC, HDC>;
};

// The client area of a window, for the object's lifetime.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

// The same as CClientDC: an offscreen window is all client area.
class CWindowDC : public CClientDC {
 public:
  explicit CWindowDC(CWnd* pWnd) : CClientDC(pWnd) {}
};

// Drops the temporary CDC of a context that is released or deleted.
void AfxDCHandleDeleted(HDC hDC);
