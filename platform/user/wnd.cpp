/*
 * Implements windows that exist only in memory: each handle is a record with a bitmap surface,
 * registered in a table that handles are checked against before use. Drawing goes through a
 * context from GetDC or BeginPaint, and giving it back raises the surface's version and calls the
 * observer. Invalidation gathers one bounding box, which UpdateWindow turns into a direct WM_PAINT
 * call. Messages are not queued; SendMessage runs the window's WindowProc before it returns, so a
 * handler may destroy the window, and code that goes on afterwards checks the handle again.
 */
#include "platform/user/wnd.h"

#include <cstring>
#include <new>

#include "platform/gdi/device_context.h"
#include "platform/gdi/handle_table.h"

// The record behind a window handle.
struct HWND__ {
  // Not owned. The CWnd frees this record in DestroyWindow or in its destructor.
  CWnd* pWnd;
  HBITMAP surface;
  int width;
  int height;
  // The parent's object, not its handle; FreeWindow sets it to null when the parent goes.
  CWnd* pParent = nullptr;
  DWORD version = 0;
  bool visible = false;
  bool enabled = true;
  int ctrlId = 0;
  CString text;
  bool invalid = false;
  // Has a meaning only while `invalid` is set, and lies within the client area as it was when
  // invalidated.
  RECT invalidRect{0, 0, 0, 0};
  CWnd::SurfaceObserver observer = nullptr;
  void* observerUser = nullptr;
};

namespace {

// The table is built in static storage and its destructor never runs, so windows destroyed during
// program exit can still look themselves up and unregister.
CHandleTable& Windows() {
  alignas(CHandleTable) static unsigned char storage[sizeof(CHandleTable)];
  static CHandleTable* table = new (storage) CHandleTable;
  return *table;
}

// Looks the handle up before anything reads through it, so a handle whose window is gone gives
// null.
HWND AsWindow(HWND hWnd) { return hWnd && Windows().Contains(hWnd) ? hWnd : nullptr; }

// The screen's own surface, remade when the screen's format or size changed.
HBITMAP g_screenSurface = nullptr;

HBITMAP ScreenSurface() {
  int width, height;
  GetScreenSize(&width, &height);
  PixelFormat format = ScreenPixelFormat();
  HBITMAP current = AsBitmap(g_screenSurface);
  if (current && current->format == format && current->width == width && current->height == height)
    return current;
  if (current) DeleteObject(current);
  g_screenSurface = NewBitmap(format, width, height);
  return g_screenSurface;
}

// Expects a surface that is not null; if no context can be made, the surface stays as it was.
void FillWhite(HBITMAP surface) {
  HDC dc = CreateSurfaceDC(surface);
  if (!dc) return;
  RECT all{0, 0, surface->width, surface->height};
  FillRect(dc, &all, StockBrush(WHITE_BRUSH));
  DeleteDC(dc);
}

// The version is raised first, so an observer that asks for it sees the new number. The observer
// runs inside the call that changed the window.
void SurfaceChanged(HWND w) {
  ++w->version;
  if (w->observer) w->observer(w->pWnd, w->observerUser);
}

// The owner recorded for the screen's contexts.
char g_screenOwner;

}  // namespace

HDC GetDC(HWND hWnd) {
  if (!hWnd) {
    HDC dc = CreateSurfaceDC(ScreenSurface());
    if (dc) dc->owner = &g_screenOwner;
    return dc;
  }
  HWND w = AsWindow(hWnd);
  if (!w) return nullptr;
  HDC dc = CreateSurfaceDC(w->surface);
  if (dc) dc->owner = w;
  return dc;
}

// A context is released only through the handle it was got with; otherwise it stays alive and the
// answer is 0. The owner is compared as a plain pointer, so a context can still be released after
// its window was destroyed, and then no change is reported.
int ReleaseDC(HWND hWnd, HDC hDC) {
  HDC dc = AsDC(hDC);
  if (!dc || !dc->owner || dc->owner != (hWnd ? static_cast<void*>(hWnd) : &g_screenOwner))
    return 0;
  DeleteDC(dc);
  if (HWND w = AsWindow(hWnd)) SurfaceChanged(w);
  return 1;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND w = AsWindow(hWnd);
  if (!w) return 0;
  return w->pWnd->WindowProc(message, wParam, lParam);
}

BOOL IsWindow(HWND hWnd) { return AsWindow(hWnd) ? TRUE : FALSE; }

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  HWND w = AsWindow(hWnd);
  if (!w || !lpRect) return FALSE;
  *lpRect = RECT{0, 0, w->width, w->height};
  return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL) {
  HWND w = AsWindow(hWnd);
  if (!w) return FALSE;
  RECT r = lpRect ? *lpRect : RECT{0, 0, w->width, w->height};
  CRect clipped;
  // An area wholly outside the client area succeeds without marking anything or waking the
  // observer.
  if (!clipped.IntersectRect(r, RECT{0, 0, w->width, w->height})) return TRUE;
  if (w->invalid) {
    // The box around both areas: (0,0,10,10) joined with (20,5,30,15) becomes (0,0,30,15), which
    // includes pixels neither of them covered.
    CRect joined(std::min(w->invalidRect.left, clipped.left),
                 std::min(w->invalidRect.top, clipped.top),
                 std::max(w->invalidRect.right, clipped.right),
                 std::max(w->invalidRect.bottom, clipped.bottom));
    w->invalidRect = joined;
  } else {
    w->invalidRect = clipped;
  }
  w->invalid = true;
  SurfaceChanged(w);
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  HWND w = AsWindow(hWnd);
  if (!w) return FALSE;
  if (w->invalid) {
    SendMessage(hWnd, WM_PAINT, 0, 0);
    // Painting may have destroyed the window, so the handle is checked before the record is
    // touched. Clearing the flag here also covers a WindowProc override that does not validate.
    if (AsWindow(hWnd)) w->invalid = false;
  }
  return TRUE;
}

HWND GetDesktopWindow() { return nullptr; }

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  HWND w = AsWindow(hWnd);
  if (!w || !lpPaint) return nullptr;
  *lpPaint = PAINTSTRUCT{};
  // Must be read before the flag is cleared below. A window with nothing invalid gets an empty
  // rectangle, though still a context for the whole surface.
  lpPaint->rcPaint = w->invalid ? w->invalidRect : RECT{0, 0, 0, 0};
  lpPaint->hdc = GetDC(hWnd);
  w->invalid = false;
  return lpPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint || !lpPaint->hdc) return FALSE;
  return ReleaseDC(hWnd, lpPaint->hdc) ? TRUE : FALSE;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  if (HDC dc = BeginPaint(m_hWnd, &m_ps)) Attach(dc);
}

CPaintDC::~CPaintDC() {
  if (m_hDC) {
    // EndPaint deletes the context, so the wrapper lets go of it first and is not left holding a
    // dead handle.
    Detach();
    EndPaint(m_hWnd, &m_ps);
  }
}

// ---- CWnd

namespace {

// Erasing comes first, so the handle is already unknown while the rest is taken down. Child
// windows are not destroyed; they only lose their parent pointer, which would otherwise dangle.
void FreeWindow(HWND w, CWnd* pWnd) {
  Windows().Erase(w);
  Windows().ForEach(
      [](const void* key, void*, void* context) {
        HWND child = static_cast<HWND>(const_cast<void*>(key));
        if (child->pParent == context) child->pParent = nullptr;
      },
      pWnd);
  DeleteObject(w->surface);  // contexts still out keep it until they are released
  delete w;
}

}  // namespace

CWnd::~CWnd() {
  // No messages from the destructor: the derived part is gone already.
  HWND w = AsWindow(m_hWnd);
  m_hWnd = nullptr;
  if (w) FreeWindow(w, this);
}

BOOL CWnd::CreateOffscreen(int nWidth, int nHeight, CWnd* pParentWnd) {
  if (!CreateOffscreenUncleared(nWidth, nHeight, pParentWnd)) return FALSE;
  FillWhite(m_hWnd->surface);
  return TRUE;
}

// Leaves the pixels as NewBitmap made them, for callers that fill the surface themselves. Fails if
// this object already has a window or a side is below 1. m_hWnd is set last, so a failure on the
// way frees what was made and leaves the object without a window.
BOOL CWnd::CreateOffscreenUncleared(int nWidth, int nHeight, CWnd* pParentWnd) {
  if (m_hWnd || nWidth < 1 || nHeight < 1) return FALSE;
  HBITMAP surface = NewBitmap(ScreenPixelFormat(), nWidth, nHeight);
  if (!surface) return FALSE;
  HWND w = new (std::nothrow) HWND__{};
  if (!w) {
    DeleteObject(surface);
    return FALSE;
  }
  w->pWnd = this;
  w->surface = surface;
  w->width = nWidth;
  w->height = nHeight;
  w->pParent = pParentWnd;
  if (!Windows().Insert(w, w)) {
    DeleteObject(surface);
    delete w;
    return FALSE;
  }
  m_hWnd = w;
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!AsWindow(m_hWnd)) return FALSE;
  SendMessage(WM_DESTROY);
  // Read after WM_DESTROY: a handler that already destroyed the window has left m_hWnd null, and
  // the record is not freed twice.
  HWND w = m_hWnd;
  m_hWnd = nullptr;
  if (AsWindow(w)) FreeWindow(w, this);
  return TRUE;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  HWND w = AsWindow(hWnd);
  return w ? w->pWnd : nullptr;
}

CDC* CWnd::GetDC() {
  if (!AsWindow(m_hWnd)) return nullptr;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return nullptr;
  CDC* pDC = CDC::FromHandle(dc);
  // Without a wrapper the caller would have nothing to release the context by.
  if (!pDC) ::ReleaseDC(m_hWnd, dc);
  return pDC;
}

int CWnd::ReleaseDC(CDC* pDC) {
  if (!pDC) return 0;
  // The temporary CDC goes with its context.
  return ::ReleaseDC(m_hWnd, pDC->m_hDC);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (!lpRect) return;
  if (!::GetClientRect(m_hWnd, lpRect)) *lpRect = RECT{0, 0, 0, 0};
}

// Replaces the surface with a new one that keeps the old picture at the top left. If the new
// bitmap cannot be made, the window keeps its old surface and size.
BOOL CWnd::SetClientSize(int nWidth, int nHeight) {
  HWND w = AsWindow(m_hWnd);
  if (!w || nWidth < 1 || nHeight < 1) return FALSE;
  HBITMAP surface = NewBitmap(ScreenPixelFormat(), nWidth, nHeight);
  if (!surface) return FALSE;
  // Has to come before the copy, or it would wipe out the old picture.
  FillWhite(surface);
  HDC to = CreateSurfaceDC(surface);
  HDC from = CreateSurfaceDC(w->surface);
  if (to && from) BitBlt(to, 0, 0, nWidth, nHeight, from, 0, 0, SRCCOPY);
  if (to) DeleteDC(to);
  if (from) DeleteDC(from);
  DeleteObject(w->surface);
  w->surface = surface;
  w->width = nWidth;
  w->height = nHeight;
  // Sent once the record has the new size, so a handler that asks for the client area gets it.
  // Width is the low word and height the high one: 640 x 480 gives 0x01E00280.
  SendMessage(WM_SIZE, 0, MAKELONG(nWidth, nHeight));
  if (AsWindow(m_hWnd)) SurfaceChanged(w);
  return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    OnPaint();
    // Validates even when OnPaint made no CPaintDC, so the window does not stay marked for
    // painting.
    ValidateRect(nullptr);
    return 0;
  }
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND w = AsWindow(m_hWnd);
  if (!w) return 0;
  switch (message) {
    case WM_SETTEXT:
      w->text = reinterpret_cast<LPCTSTR>(lParam);
      return TRUE;
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      // A size of 0 has to be refused here, since wParam - 1 below would wrap round to a huge
      // count.
      if (!buffer || wParam == 0) return 0;
      // Leaves room for the terminator: "Hello" with a size of 4 copies "Hel" and answers 3.
      size_t n = std::min(size_t(w->text.GetLength()), size_t(wParam) - 1);
      std::memcpy(buffer, static_cast<LPCTSTR>(w->text), n);
      buffer[n] = 0;
      return LRESULT(n);
    }
    default:
      return 0;
  }
}

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }

void CWnd::ValidateRect(LPCRECT lpRect) {
  HWND w = AsWindow(m_hWnd);
  if (!w) return;
  // Only whole validation is kept exactly; a part leaves the invalid box as it is.
  if (!lpRect || (lpRect->left <= w->invalidRect.left && lpRect->top <= w->invalidRect.top &&
                  lpRect->right >= w->invalidRect.right && lpRect->bottom >= w->invalidRect.bottom))
    w->invalid = false;
}

BOOL CWnd::GetUpdateRect(LPRECT lpRect) const {
  HWND w = AsWindow(m_hWnd);
  if (!w || !w->invalid) {
    if (lpRect) *lpRect = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (lpRect) *lpRect = w->invalidRect;
  return TRUE;
}

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

// Answers whether the window was visible before. WM_SHOWWINDOW goes out only on a real change,
// after the record has the new state.
BOOL CWnd::ShowWindow(int nCmdShow) {
  HWND w = AsWindow(m_hWnd);
  if (!w) return FALSE;
  BOOL was = w->visible;
  w->visible = nCmdShow != SW_HIDE;
  if (w->visible != bool(was)) SendMessage(WM_SHOWWINDOW, w->visible ? TRUE : FALSE, 0);
  return was;
}

BOOL CWnd::IsWindowVisible() const {
  HWND w = AsWindow(m_hWnd);
  return w && w->visible ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  HWND w = AsWindow(m_hWnd);
  if (!w) return FALSE;
  BOOL wasDisabled = !w->enabled;
  w->enabled = bEnable != FALSE;
  // Equal values mean a change, because one says disabled and the other enabled: a disabled window
  // being enabled compares true with true, while enabling an enabled one compares false with true
  // and sends nothing.
  if (bool(wasDisabled) == w->enabled) SendMessage(WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  HWND w = AsWindow(m_hWnd);
  return w && w->enabled ? TRUE : FALSE;
}

// Goes through WM_SETTEXT, so a WindowProc override sees the new text; GetWindowText reads the
// record directly and sends no message.
void CWnd::SetWindowText(LPCTSTR lpszString) {
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : ""));
}

void CWnd::GetWindowText(CString& rString) const {
  HWND w = AsWindow(m_hWnd);
  rString = w ? static_cast<LPCTSTR>(w->text) : "";
}

int CWnd::GetWindowTextLength() const {
  HWND w = AsWindow(m_hWnd);
  return w ? w->text.GetLength() : 0;
}

CWnd* CWnd::GetParent() const {
  HWND w = AsWindow(m_hWnd);
  return w ? w->pParent : nullptr;
}

int CWnd::GetDlgCtrlID() const {
  HWND w = AsWindow(m_hWnd);
  return w ? w->ctrlId : 0;
}

int CWnd::SetDlgCtrlID(int nID) {
  HWND w = AsWindow(m_hWnd);
  if (!w) return 0;
  int old = w->ctrlId;
  w->ctrlId = nID;
  return old;
}

// Finds direct children only. The walk does not stop at a match, so the test of `found` keeps the
// first one when several children share an id.
CWnd* CWnd::GetDlgItem(int nID) const {
  struct Search {
    const CWnd* parent;
    int id;
    CWnd* found;
  } search{this, nID, nullptr};
  if (!AsWindow(m_hWnd)) return nullptr;
  Windows().ForEach(
      [](const void* key, void*, void* context) {
        Search* s = static_cast<Search*>(context);
        HWND child = static_cast<HWND>(const_cast<void*>(key));
        if (!s->found && child->pParent == s->parent && child->ctrlId == s->id)
          s->found = child->pWnd;
      },
      &search);
  return search.found;
}

HBITMAP CWnd::GetSurfaceBitmap() const {
  HWND w = AsWindow(m_hWnd);
  return w ? w->surface : nullptr;
}

// Call it with null pBits first to get the header and the byte count, then with a buffer of at
// least that size. 0 means failure, but the header is already filled in when only the buffer was
// too small.
DWORD CWnd::ReadSurface(WORD nBitCount, BITMAPINFOHEADER* pHeader, void* pBits,
                        DWORD nMaxBytes) const {
  HWND w = AsWindow(m_hWnd);
  if (!w || !pHeader || (nBitCount != 24 && nBitCount != 32)) return 0;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = w->width;
  // A negative height asks for rows from the top down.
  h.biHeight = -w->height;
  h.biPlanes = 1;
  h.biBitCount = nBitCount;
  h.biCompression = BI_RGB;
  // Multiplied in 64 bits so that an oversized result is caught below and not cut to a DWORD. DIB
  // rows are padded to four bytes: 5 pixels at 24 bits take 16 bytes, not 15.
  unsigned long long bytes = (unsigned long long)DibRowBytes(w->width, nBitCount) * w->height;
  if (bytes > 0xFFFFFFFFull) return 0;
  h.biSizeImage = DWORD(bytes);
  *pHeader = h;
  if (!pBits) return h.biSizeImage;
  if (nMaxBytes < h.biSizeImage) return 0;
  BITMAPINFO info{};
  info.bmiHeader = h;
  HDC screen = ::GetDC(nullptr);
  int lines = GetDIBits(screen, w->surface, 0, UINT(w->height), pBits, &info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return lines == w->height ? h.biSizeImage : 0;
}

// Meant for comparing with an earlier value; 0 is the answer both for a new window and for none.
DWORD CWnd::GetSurfaceVersion() const {
  HWND w = AsWindow(m_hWnd);
  return w ? w->version : 0;
}

// The observer is kept in the window's record, so it is lost with the window and must be set again
// after a new one is created. A null function turns it off.
void CWnd::SetSurfaceObserver(SurfaceObserver pfnObserver, void* pUser) {
  HWND w = AsWindow(m_hWnd);
  if (!w) return;
  w->observer = pfnObserver;
  w->observerUser = pUser;
}
