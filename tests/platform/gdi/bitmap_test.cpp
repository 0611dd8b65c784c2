#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/cbitmap.h"
#include "platform/gdi/cdc.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

TEST(Screen, DeviceCapsFollowTheFormat) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), s.bitsPixel) << s.name;
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), s.planes) << s.name;
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), s.sizePalette) << s.name;
    EXPECT_EQ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0, s.sizePalette != 0) << s.name;
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    DeleteDC(dc);
  }
  EXPECT_FALSE(SetScreenFormat("16"));
  EXPECT_EQ(GetScreenFormat(), ScreenFormat::Bits32);
  ScopedScreen screen("8");
  EXPECT_TRUE(SetScreenSize(640, 480));
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 480);
  DeleteDC(dc);
}

// A 3 x 2 bitmap with red, white, blue on top and black below, as each format stores it.
struct LayoutCase {
  const char* screen;
  std::vector<BYTE> bits;
};

TEST(BitmapBits, PixelLayoutOfEveryFormat) {
  const LayoutCase cases[] = {
      {"32", {0, 0, 255, 0, 255, 255, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // 9 bytes a row padded to 10
      {"24", {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"565", {0x00, 0xF8, 0xFF, 0xFF, 0x1F, 0x00, 0, 0, 0, 0, 0, 0}},
      {"555", {0x00, 0x7C, 0xFF, 0x7F, 0x1F, 0x00, 0, 0, 0, 0, 0, 0}},
      // the cube's entries come before the static colours of the same value (lowest index)
      {"8", {190, 225, 15, 0, 0, 0, 0, 0}},
      {"4", {0x9F, 0xC0, 0x00, 0x00}},
      // red 9, white 15, blue 12 spread over four planes, each padded to 2 bytes
      {"4planar", {0xC0, 0, 0x40, 0, 0x60, 0, 0xE0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const LayoutCase& c : cases) {
    ScopedScreen screen(c.screen);
    ScreenBitmap b(3, 2);
    ASSERT_NE(b.bitmap(), nullptr) << c.screen;
    SetPixel(b.dc(), 0, 0, RGB(255, 0, 0));
    SetPixel(b.dc(), 1, 0, RGB(255, 255, 255));
    SetPixel(b.dc(), 2, 0, RGB(0, 0, 255));
    EXPECT_EQ(b.Bits(), c.bits) << c.screen;

    BITMAP bm{};
    ASSERT_EQ(GetObject(b.bitmap(), sizeof bm, &bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(size_t(bm.bmWidthBytes) * bm.bmPlanes * 2, c.bits.size()) << c.screen;

    // The same bytes written back make the same picture.
    ScreenBitmap copy(3, 2);
    EXPECT_EQ(SetBitmapBits(copy.bitmap(), DWORD(c.bits.size()), c.bits.data()),
              LONG(c.bits.size()));
    EXPECT_EQ(GetPixel(copy.dc(), 0, 0), ExpectedScreenColour(c.screen, RGB(255, 0, 0)));
    EXPECT_EQ(GetPixel(copy.dc(), 2, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(copy.dc(), 1, 1), RGB(0, 0, 0));
  }
}

TEST(BitmapBits, SetAndGetCopyAtMostTheBitmapsSize) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    ScreenBitmap b(13, 3);
    std::vector<BYTE> before = b.Bits();
    std::vector<BYTE> bytes = PatternBytes(before.size() + 64, 7);
    EXPECT_EQ(SetBitmapBits(b.bitmap(), DWORD(bytes.size()), bytes.data()), LONG(before.size()));
    bytes.resize(before.size());
    EXPECT_EQ(b.Bits(), bytes) << s.name;
    // A short write changes only its own bytes; a short read reads only as much.
    std::vector<BYTE> head(3, 0xA5);
    EXPECT_EQ(SetBitmapBits(b.bitmap(), 3, head.data()), 3);
    std::copy(head.begin(), head.end(), bytes.begin());
    EXPECT_EQ(b.Bits(), bytes);
    std::vector<BYTE> small(5, 0);
    EXPECT_EQ(GetBitmapBits(b.bitmap(), 5, small.data()), 5);
    EXPECT_EQ(small, std::vector<BYTE>(bytes.begin(), bytes.begin() + 5));
  }
}

TEST(BitmapBits, CreateBitmapFormats) {
  struct FormatCase {
    UINT planes, bits;
    bool created;
    WORD planesOut, bitsOut;
    LONG widthBytes;  // for width 10
  };
  const FormatCase cases[] = {
      {1, 1, true, 1, 1, 2},    {1, 4, true, 1, 4, 6},    {4, 1, true, 4, 1, 2},
      {1, 8, true, 1, 8, 10},   {1, 16, true, 1, 16, 20}, {1, 24, true, 1, 24, 30},
      {1, 32, true, 1, 32, 40}, {1, 2, true, 1, 4, 6},    {2, 1, false, 0, 0, 0},
      {1, 0, false, 0, 0, 0},   {1, 33, false, 0, 0, 0},
  };
  for (const FormatCase& c : cases) {
    HBITMAP b = CreateBitmap(10, 2, c.planes, c.bits, nullptr);
    EXPECT_EQ(b != nullptr, c.created) << c.planes << "x" << c.bits;
    if (!b) continue;
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmPlanes, c.planesOut);
    EXPECT_EQ(bm.bmBitsPixel, c.bitsOut);
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b));  // a deleted handle is refused
  }
  // Initial bits are taken; a too-small record is refused.
  const BYTE bits[4] = {1, 2, 3, 4};
  HBITMAP b = CreateBitmap(2, 1, 1, 16, bits);
  BYTE back[4] = {};
  EXPECT_EQ(GetBitmapBits(b, 4, back), 4);
  EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(bits, bits + 4));
  BITMAP bm;
  EXPECT_EQ(GetObject(b, 8, &bm), 0);
  EXPECT_EQ(GetObject(b, 0, nullptr), int(sizeof(BITMAP)));
  DeleteObject(b);
}

TEST(BitmapBits, SixteenBitLayoutFollowsTheScreen) {
  // A 16-bit bitmap made on a 5-6-5 screen is 5-6-5; on any other screen it is 5-5-5.
  for (const char* name : {"565", "555", "32"}) {
    ScopedScreen screen(name);
    HBITMAP b = CreateBitmap(1, 1, 1, 16, nullptr);
    ScreenBitmap holder(b);
    SetPixel(holder.dc(), 0, 0, RGB(0, 255, 0));
    WORD word = 0;
    GetBitmapBits(b, 2, &word);
    EXPECT_EQ(word, std::string(name) == "565" ? 0x07E0 : 0x03E0) << name;
  }
}

TEST(Allocation, OneByOneAndLargeBitmapsWorkOnEveryFormat) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    for (int size : {1, 8000}) {
      CBitmap bitmap;
      HDC screenDC = CreateCompatibleDC(nullptr);
      CDC* pScreen = CDC::FromHandle(screenDC);
      ASSERT_TRUE(bitmap.CreateBitmap(size, size, UINT(s.planes), UINT(s.bitsPixel), nullptr))
          << s.name << " " << size;
      CDC dc;
      ASSERT_TRUE(dc.CreateCompatibleDC(pScreen));
      CBitmap* old = dc.SelectObject(&bitmap);
      ASSERT_NE(old, nullptr);
      dc.SetPixel(size - 1, size - 1, RGB(255, 255, 255));
      dc.SetPixel(0, 0, RGB(255, 255, 255));
      EXPECT_EQ(dc.GetPixel(size - 1, size - 1), RGB(255, 255, 255)) << s.name;
      // Copy the far corner onto the near one and back.
      EXPECT_TRUE(dc.BitBlt(0, 0, 1, 1, &dc, size - 1, size - 1, SRCINVERT));
      EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0)) << s.name;
      dc.SelectObject(old);
      DeleteDC(screenDC);
    }
  }
}

TEST(Allocation, HugeBitmapsFailCleanly) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    CBitmap huge;
    EXPECT_FALSE(huge.CreateBitmap(200000, 200000, UINT(s.planes), UINT(s.bitsPixel), nullptr));
    EXPECT_EQ(huge.m_hObject, nullptr);
    HDC window = CreateCompatibleDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(window, 200000, 200000), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(window, 0x7FFFFFFF, 0x7FFFFFFF), nullptr);
    EXPECT_EQ(CreateBitmap(-1, 5, 1, 32, nullptr), nullptr);

    // Drawing with the empty bitmap draws nothing and the target keeps its picture.
    CDC source, target;
    ASSERT_TRUE(source.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    EXPECT_EQ(source.SelectObject(&huge), nullptr);
    CBitmap picture;
    ASSERT_TRUE(picture.CreateBitmap(4, 4, UINT(s.planes), UINT(s.bitsPixel), nullptr));
    CBitmap* old = target.SelectObject(&picture);
    target.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 0));
    EXPECT_TRUE(target.BitBlt(0, 0, 4, 4, &source, 0, 0, SRCCOPY));
    EXPECT_TRUE(target.StretchBlt(0, 0, 4, 4, &source, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(target.GetPixel(0, 0), RGB(0, 0, 0)) << s.name;
    EXPECT_EQ(target.GetPixel(1, 1), RGB(0, 0, 0)) << s.name;
    target.SelectObject(old);
    DeleteDC(window);
  }
  // The cap is on the pixel memory: a 32-bit bitmap just above 1 GiB fails.
  EXPECT_EQ(CreateBitmap(16385, 16384, 1, 32, nullptr), nullptr);
}

TEST(Objects, SelectObjectAnswersThePreviousObjectAndDeletionWaitsForContexts) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
  BITMAP bm{};
  GetObject(stock, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 1);  // a fresh memory context holds a 1 x 1 monochrome bitmap
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // So a bitmap compatible with it is monochrome, as on Windows.
  HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
  GetObject(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);

  HBITMAP a = CreateBitmap(4, 4, 1, 32, nullptr);
  HBITMAP b = CreateBitmap(4, 4, 1, 32, nullptr);
  EXPECT_EQ(SelectObject(dc, a), stock);
  EXPECT_EQ(SelectObject(dc, b), a);
  // b is deleted while selected: its handle is gone at once, its memory stays for the context.
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(GetObjectType(b), 0u);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 4, 4, WHITENESS));
  EXPECT_EQ(SelectObject(dc, a), nullptr);  // the previous bitmap no longer exists
  EXPECT_EQ(GetObjectType(a), DWORD(OBJ_BITMAP));
  EXPECT_EQ(SelectObject(dc, (HGDIOBJ)0x1234), nullptr);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), DWORD(OBJ_BRUSH));
}

TEST(Objects, WrappersOwnTheirHandlesAndFromHandleFindsThem) {
  HBITMAP handle;
  {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(2, 2, 1, 8, nullptr));
    handle = bitmap;
    EXPECT_EQ(CBitmap::FromHandle(handle), &bitmap);
    EXPECT_FALSE(bitmap.CreateBitmap(2, 2, 1, 8, nullptr));  // already holds one
    BITMAP bm{};
    EXPECT_EQ(bitmap.GetBitmap(&bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 8);
  }
  EXPECT_EQ(GetObjectType(handle), 0u);  // deleted with its wrapper

  // A handle without a wrapper gets a temporary one that does not delete it.
  HBITMAP bare = CreateBitmap(2, 2, 1, 32, nullptr);
  CBitmap* temporary = CBitmap::FromHandle(bare);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(temporary->m_hObject, bare);
  EXPECT_EQ(CBitmap::FromHandle(bare), temporary);
  EXPECT_EQ(CGdiObject::FromHandle((HGDIOBJ)0x10), nullptr);
  EXPECT_TRUE(DeleteObject(bare));

  CBrush brush(RGB(1, 2, 3));
  LOGBRUSH lb{};
  EXPECT_EQ(brush.GetLogBrush(&lb), int(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
  EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID));
}

}  // namespace
