/*
 * Tests windows that draw into an offscreen surface: creation, pixel formats, messages, painting,
 * device contexts, resizing and destruction. The surface tests repeat for all the listed screen
 * formats, with ScopedScreen selecting one per pass and expected colours computed for it. Contexts
 * are taken from a window, drawn through and released, and the tests check what changes on
 * release. CRecordingWnd collects the messages that reach its window procedure.
 */
#include "platform/user/wnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/gdi/gdi_test_support.h"

namespace {

class CRecordingWnd : public CWnd {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Message> m_messages;
  int m_nPaints = 0;
  // Stores the message before handling it, so one that is answered here is recorded as well. All
  // but WM_USER + 7 go on to the base class, which is how WM_PAINT leads to OnPaint().
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    m_messages.push_back({message, wParam, lParam});
    if (message == WM_USER + 7) return 1234;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // Constructing the CPaintDC validates the update area; without it the next UpdateWindow() would
  // paint again. The rectangle is copied because dc ends with this call.
  void OnPaint() override {
    ++m_nPaints;
    CPaintDC dc(this);
    m_paintRect = dc.m_ps.rcPaint;
    dc.FillSolidRect(0, 0, 1, 1, RGB(255, 0, 0));
  }
  CRect m_paintRect;
};

// A window made uncleared reads black on every screen (all bits zero), and is otherwise a window
// like any other.
TEST(Window, AnUnclearedSurfaceIsBlackOnEveryScreen) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateOffscreenUncleared(6, 3));
    // A window that already exists refuses a second creation of either kind and keeps its 6 by 3
    // surface, as the client rectangle then shows.
    EXPECT_FALSE(wnd.CreateOffscreenUncleared(6, 3));
    EXPECT_FALSE(wnd.CreateOffscreen(6, 3));
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 6, 3));
    CDC* pDC = wnd.GetDC();
    ASSERT_NE(pDC, nullptr);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 6; ++x) EXPECT_EQ(pDC->GetPixel(x, y), RGB(0, 0, 0)) << s.name;
    }
    wnd.ReleaseDC(pDC);
    // A width of zero is refused and leaves the object without a handle.
    CWnd none;
    EXPECT_FALSE(none.CreateOffscreenUncleared(0, 3));
    EXPECT_EQ(none.GetSafeHwnd(), nullptr);
  }
}

TEST(Window, SurfaceInTheScreenFormatClippedToTheClientArea) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    CWnd wnd;
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.GetDC(), nullptr);
    ASSERT_TRUE(wnd.CreateOffscreen(7, 5));
    EXPECT_FALSE(wnd.CreateOffscreen(7, 5));
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 7, 5));
    BITMAP bm{};
    GetObject(wnd.GetSurfaceBitmap(), sizeof bm, &bm);
    // Compares the product of bits and planes, so that packed and planar formats pass the same
    // check; the planes are then compared on their own.
    EXPECT_EQ(bm.bmBitsPixel * bm.bmPlanes, s.bitsPixel * s.planes) << s.name;
    EXPECT_EQ(bm.bmPlanes, s.planes);

    CDC* pDC = wnd.GetDC();
    ASSERT_NE(pDC, nullptr);
    EXPECT_EQ(pDC->GetDeviceCaps(BITSPIXEL), s.bitsPixel);
    EXPECT_EQ(pDC->GetPixel(3, 3), RGB(255, 255, 255)) << "a new window is white";
    RECT box;
    EXPECT_EQ(pDC->GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), client);
    pDC->FillSolidRect(-10, 2, 100, 100, RGB(0, 0, 255));  // clipped to the client area
    EXPECT_EQ(pDC->GetPixel(6, 4), ExpectedScreenColour(s.name, RGB(0, 0, 255)));
    // The surface is 7 pixels wide, so x = 7 is the first column outside it.
    EXPECT_EQ(pDC->GetPixel(7, 4), CLR_INVALID);
    EXPECT_EQ(pDC->SelectObject(static_cast<CBitmap*>(nullptr)), nullptr);
    // Taken while the context is still held. Releasing it after drawing has to raise the version,
    // which tells a reader that the surface changed.
    DWORD version = wnd.GetSurfaceVersion();
    EXPECT_EQ(wnd.ReleaseDC(pDC), 1);
    EXPECT_GT(wnd.GetSurfaceVersion(), version);

    // The surface read back as 24- and 32-bit top-down DIBs.
    for (WORD bits : {WORD(24), WORD(32)}) {
      BITMAPINFOHEADER header{};
      // A null buffer asks for the size and fills in the header. DIB rows are padded to four
      // bytes: 7 pixels take 24 bytes at 24 bits and 28 at 32 bits, so five rows need 120 or 140.
      // The negative height marks the top row as first.
      DWORD size = wnd.ReadSurface(bits, &header, nullptr, 0);
      ASSERT_EQ(size, DibRowBytes(7, bits) * 5);
      EXPECT_EQ(header.biHeight, -5);
      std::vector<BYTE> pixels(size);
      // A buffer one byte too short is refused with 0 and not filled in part.
      EXPECT_EQ(wnd.ReadSurface(bits, &header, pixels.data(), size - 1), 0u);
      ASSERT_EQ(wnd.ReadSurface(bits, &header, pixels.data(), size), size);
      const BYTE* top = pixels.data();
      // Row 4, pixel 6: offset 96 + 18 = 114 at 24 bits and 112 + 24 = 136 at 32 bits. The bytes
      // are stored blue, green, red, hence the reversed indexes below.
      const BYTE* bottomRight = pixels.data() + DibRowBytes(7, bits) * 4 + 6 * bits / 8;
      EXPECT_EQ(RGB(top[2], top[1], top[0]), RGB(255, 255, 255));
      COLORREF blue = ExpectedScreenColour(s.name, RGB(0, 0, 255));
      EXPECT_EQ(RGB(bottomRight[2], bottomRight[1], bottomRight[0]), blue) << s.name;
    }
    // A depth of 16 is not offered for reading back, so the size is 0.
    EXPECT_EQ(wnd.ReadSurface(16, nullptr, nullptr, 0), 0u);
  }
}

TEST(Window, SendMessageCallsTheHandlerSynchronously) {
  CRecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateOffscreen(4, 4));
  EXPECT_EQ(SendMessage(wnd.m_hWnd, WM_USER + 7, 5, 6), 1234);
  // Exactly one message shows two things: the handler ran before SendMessage returned, and
  // creating the window had sent none to WindowProc.
  ASSERT_EQ(wnd.m_messages.size(), 1u);
  EXPECT_EQ(wnd.m_messages[0].wParam, 5u);
  EXPECT_EQ(wnd.m_messages[0].lParam, 6);
  EXPECT_EQ(wnd.SendMessage(WM_USER), 0);
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
  EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(&wnd), WM_USER, 0, 0), 0);  // not a window handle

  // Invalidation leads to one WM_PAINT on UpdateWindow, and none when nothing is invalid.
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.m_nPaints, 0);
  CRect part(1, 1, 2, 3);
  // The second of the two UpdateWindow() calls below finds nothing invalid, so the paint count
  // stays at 1.
  wnd.InvalidateRect(&part);
  EXPECT_TRUE(wnd.GetUpdateRect(nullptr));
  wnd.UpdateWindow();
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.m_nPaints, 1);
  EXPECT_EQ(wnd.m_paintRect, part);
  EXPECT_FALSE(wnd.GetUpdateRect(nullptr));
  CClientDC dc(&wnd);
  // The pixel at (0, 0) lies outside the invalidated part, yet it is red: painting is not clipped
  // to the update rectangle here.
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));

  wnd.SetWindowText("Caption");
  CString text;
  wnd.GetWindowText(text);
  EXPECT_EQ(text, "Caption");
  EXPECT_EQ(wnd.GetWindowTextLength(), 7);

  // Counted first, because destruction must add exactly one message, WM_DESTROY, and it must still
  // reach the handler while the object is alive.
  size_t before = wnd.m_messages.size();
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.m_messages.size(), before + 1);
  EXPECT_EQ(wnd.m_messages.back().message, WM_DESTROY);
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_FALSE(wnd.DestroyWindow());
}

// Carries a context and a window handle out of the scope that destroys the window. The handle is
// dead at once, but the context stays usable until it is released under the handle it was obtained
// with, and a second release returns 0.
TEST(Window, ContextsOutliveTheirWindowSafely) {
  HDC dc;
  HWND hWnd;
  {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateOffscreen(3, 3));
    hWnd = wnd.m_hWnd;
    dc = GetDC(hWnd);
    ASSERT_NE(dc, nullptr);
  }
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_EQ(GetDC(hWnd), nullptr);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 3, 3, WHITENESS));  // the surface stays until the context goes
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);            // released under the wrong window: refused
  EXPECT_EQ(ReleaseDC(hWnd, dc), 1);
  EXPECT_EQ(ReleaseDC(hWnd, dc), 0);
}

TEST(Window, ScreenContextChildrenResizeAndObserver) {
  ScopedScreen screen("565");
  SetScreenSize(320, 200);
  // A null window stands for the whole screen, so the clip box has the size set above and the
  // depth is the 16 bits of the 565 format.
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(CRect(box), CRect(0, 0, 320, 200));
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);

  // The parent is declared first and so is destroyed after its child.
  CWnd parent, child;
  ASSERT_TRUE(parent.CreateOffscreen(8, 8));
  ASSERT_TRUE(child.CreateOffscreen(2, 2, &parent));
  child.SetDlgCtrlID(1001);
  EXPECT_EQ(parent.GetDlgItem(1001), &child);
  EXPECT_EQ(parent.GetDlgItem(1002), nullptr);
  EXPECT_EQ(child.GetParent(), &parent);

  int calls = 0;
  // The observer gets calls back through the untyped user pointer, so the lambda needs no capture
  // and can be passed as a plain function.
  parent.SetSurfaceObserver([](CWnd*, void* user) { ++*static_cast<int*>(user); }, &calls);
  {
    // The inner scope releases the context before the count is checked; the drawing then counts as
    // one notification and the resize as the second.
    CClientDC draw(&parent);
    draw.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 0));
  }
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(parent.SetClientSize(10, 4));
  EXPECT_EQ(calls, 2);
  CRect client;
  parent.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 10, 4));
  CClientDC after(&parent);
  // The surface grew from 8 to 10 columns and shrank to 4 rows. Column 7 was painted black before,
  // while column 9 is new and starts white.
  EXPECT_EQ(after.GetPixel(7, 3), RGB(0, 0, 0));        // kept
  EXPECT_EQ(after.GetPixel(9, 0), RGB(255, 255, 255));  // new area
  EXPECT_FALSE(parent.SetClientSize(0, 4));
  // ShowWindow() returns the earlier visibility, so FALSE means that the window was created
  // hidden. EnableWindow() likewise returns FALSE because the window was not disabled before.
  EXPECT_TRUE(parent.ShowWindow(SW_SHOW) == FALSE);
  EXPECT_TRUE(parent.IsWindowVisible());
  EXPECT_FALSE(parent.EnableWindow(FALSE));
  EXPECT_FALSE(parent.IsWindowEnabled());
}

}  // namespace
