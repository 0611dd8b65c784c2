// CWnd: a window with a client surface, a device bitmap in the screen's format, that its device
// contexts draw into. Windows are offscreen; a desktop backend may show a window's surface and
// follows it through the surface observer. Messages are delivered synchronously: SendMessage calls
// the window's WindowProc on the caller's thread.
#pragma once

#include "platform/cstring.h"
#include "platform/gdi/cdc.h"
#include "platform/types.h"
#include "platform/user/window_messages.h"

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  // Makes the window with a client area of nWidth x nHeight and a surface in the screen's format,
  // white. FALSE when the window exists already, the size is not positive or the surface cannot
  // be allocated (the window then does not exist).
  BOOL CreateOffscreen(int nWidth, int nHeight, CWnd* pParentWnd = nullptr);
  // The same with the surface as the system gives it, all bits zero (black on direct-colour
  // screens, index 0, black, on palette screens), for a caller that paints all of it anyway: a
  // large surface then costs no pass of its own.
  BOOL CreateOffscreenUncleared(int nWidth, int nHeight, CWnd* pParentWnd = nullptr);
  virtual BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  // The window of a handle; null for a handle that names no window.
  static CWnd* FromHandle(HWND hWnd);

  // A context clipped to the client area; give it back with ReleaseDC. Null without a window.
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);
  void GetClientRect(LPRECT lpRect) const;
  // Gives the surface a new client size; the old picture stays at the top left, the rest is white.
  BOOL SetClientSize(int nWidth, int nHeight);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // The handler. The default answers WM_PAINT by OnPaint and everything else by DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void OnPaint() {}

  // Invalidation is recorded; UpdateWindow sends WM_PAINT when something is invalid.
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  BOOL GetUpdateRect(LPRECT lpRect) const;  // FALSE when nothing is invalid
  void UpdateWindow();

  BOOL ShowWindow(int nCmdShow);  // whether the window was visible before
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);  // whether the window was disabled before
  BOOL IsWindowEnabled() const;
  void SetWindowText(LPCTSTR lpszString);
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  CWnd* GetParent() const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetDlgItem(int nID) const;  // a child window with that control id, null if none

  // The surface, a device bitmap in the screen's format that the window owns.
  HBITMAP GetSurfaceBitmap() const;
  // Copies the surface as a top-down DIB of nBitCount 24 or 32 (rows padded to 4 bytes) into
  // pBits and describes it in *pHeader (biHeight negative). Answers the bytes the pixels take;
  // with pBits null only the header and that size; 0 on failure or when nMaxBytes is too small.
  DWORD ReadSurface(WORD nBitCount, BITMAPINFOHEADER* pHeader, void* pBits, DWORD nMaxBytes) const;
  // Counts the surface's changes: every ReleaseDC of a context of the window, resize and
  // invalidation advances it.
  DWORD GetSurfaceVersion() const;
  // Called after each such change; null clears it.
  typedef void (*SurfaceObserver)(CWnd* pWnd, void* pUser);
  void SetSurfaceObserver(SurfaceObserver pfnObserver, void* pUser);
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// The context for painting a window's invalid part; EndPaint validates the window.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd = nullptr;
};

// The window functions of the user layer. GetDC(NULL) is the screen's context.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
HWND GetDesktopWindow();
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);  // null: the screen has no window of its own
