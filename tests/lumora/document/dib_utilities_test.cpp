/*
 * Checks PaletteSize and BitmapToDIB against sizes worked out by hand. Each converted bitmap comes
 * back as one global block: a 40-byte header, a colour table at low depths, then bottom-up rows
 * padded to four bytes. The caller owns that block, so the tests unlock and free it themselves.
 */
#include "lumora/document/dib_utilities.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/global_memory.h"

namespace {

TEST(PaletteSize, ByHeaderKindAndBitCount) {
  const struct {
    DWORD size;
    WORD bits;
    DWORD used;
    // A 40-byte header has four-byte colour entries, so 20 used colours take 80 bytes; a 12-byte
    // header has three-byte entries, so 4 bits take 16 * 3 = 48.
    WORD bytes;
  } cases[] = {{40, 8, 0, 1024}, {40, 8, 20, 80}, {40, 24, 0, 0},  {40, 1, 0, 8},
               {40, 4, 0, 64},   {40, 16, 0, 0},  {12, 4, 0, 48},  {12, 1, 0, 6},
               {12, 8, 0, 768},  {12, 24, 0, 0},  {108, 8, 0, 768}};
  for (auto c : cases) {
    char header[40] = {};
    std::memcpy(header, &c.size, 4);
    if (c.size == 40) {
      BITMAPINFOHEADER h{};
      h.biSize = 40;
      h.biBitCount = c.bits;
      h.biClrUsed = c.used;
      std::memcpy(header, &h, sizeof h);
    } else {
      BITMAPCOREHEADER h{c.size, 1, 1, 1, c.bits};
      std::memcpy(header, &h, sizeof h);
    }
    EXPECT_EQ(PaletteSize(header), c.bytes) << c.size << "/" << c.bits << "/" << c.used;
  }
  EXPECT_EQ(PaletteSize(nullptr), 0);
}

TEST(BitmapToDib, MonochromeAndSixteenBitBitmaps) {
  SetScreenFormat("32");
  // 3 x 2 monochrome: top row white, black, white; bottom row black.
  const BYTE mono[] = {0xA0, 0, 0x00, 0};
  // Rows given to CreateBitmap are padded to two bytes; 0xA0 starts with the bits 101, the top
  // row's three pixels.
  HBITMAP hMono = CreateBitmap(3, 2, 1, 1, mono);
  void* dib = BitmapToDIB(hMono, nullptr);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(GlobalSize(dib), 40u + 8 + 8);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  EXPECT_EQ(h.biBitCount, 1);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biSizeImage, 8u);
  EXPECT_EQ(h.biCompression, BI_RGB);
  // Bottom-up rows of 4 bytes after the two-entry colour table.
  EXPECT_EQ(p[48], 0x00);
  EXPECT_EQ(p[52], 0xA0);
  GlobalUnlock(dib);
  GlobalFree(dib);
  DeleteObject(hMono);

  HBITMAP h16 = CreateBitmap(5, 3, 1, 16, nullptr);
  dib = BitmapToDIB(h16, nullptr);
  ASSERT_NE(dib, nullptr);
  std::memcpy(&h, GlobalLock(dib), sizeof h);
  EXPECT_EQ(h.biBitCount, 24);
  // Sixteen bits become 24 with no colour table: 5 pixels * 3 bytes = 15, padded to 16 a row.
  EXPECT_EQ(h.biSizeImage, 16u * 3);
  EXPECT_EQ(GlobalSize(dib), 40u + 16 * 3);
  GlobalUnlock(dib);
  GlobalFree(dib);
  DeleteObject(h16);

  EXPECT_EQ(BitmapToDIB(nullptr, nullptr), nullptr);
  // A pointer that is not null but names no GDI object must be refused too.
  EXPECT_EQ(BitmapToDIB(reinterpret_cast<HBITMAP>(&h), nullptr), nullptr);
}

TEST(BitmapToDib, ThroughAPalette) {
  SetScreenFormat("8");
  HBITMAP h8 = CreateBitmap(2, 2, 1, 8, nullptr);
  LOGPALETTE lp{0x300, 1, {{10, 20, 30, 0}}};
  HPALETTE palette = CreatePalette(&lp);
  void* dib = BitmapToDIB(h8, palette);
  ASSERT_NE(dib, nullptr);
  BITMAPINFOHEADER h;
  std::memcpy(&h, GlobalLock(dib), sizeof h);
  EXPECT_EQ(h.biBitCount, 8);
  // The palette holds one colour, yet the table keeps all 256 entries; each 2-byte row is padded
  // to 4.
  EXPECT_EQ(GlobalSize(dib), 40u + 1024 + 8);
  GlobalUnlock(dib);
  GlobalFree(dib);
  DeleteObject(palette);
  DeleteObject(h8);
}

}  // namespace
