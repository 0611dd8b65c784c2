// Device bitmaps and packed DIBs on every screen format: the engine's picture shows what the
// device bitmap shows, and device bitmap -> engine -> device bitmap (directly, or through the
// packed DIB) gives back the same bits.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/kernel/global_memory.h"
#include "platform/user/wnd.h"
#include "tests/imaging/test_pictures.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

constexpr int kWidth = 13, kHeight = 5;  // odd, so rows need padding at every depth

// The engine depth each screen's device bitmaps arrive at.
const std::map<std::string, int> kEngineDepth = {{"32", 32}, {"24", 24}, {"565", 24},   {"555", 24},
                                                 {"8", 8},   {"4", 4},   {"4planar", 4}};

// A device bitmap of the screen's format with a spread of colours, each made canonical by the
// device (SetPixel maps it to what the format holds).
void Paint(const ScreenBitmap& ddb) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      SetPixel(ddb.dc(), x, y, RGB(x * 19, 255 - y * 50, (x * y * 23) & 255));
}

// A painted device bitmap of the screen's format and the engine's picture of it.
struct CConverted {
  ScreenBitmap m_ddb{kWidth, kHeight};
  LBITMAPHANDLE m_picture;
  int m_nStatus;
  CConverted() {
    Paint(m_ddb);
    L_InitBitmap(&m_picture, 0, 0, 0);
    m_nStatus = L_ConvertFromDDB(m_ddb.dc(), &m_picture, m_ddb.bitmap(), nullptr);
  }
  ~CConverted() { L_FreeBitmap(&m_picture); }
};

// Each case on its screen, with a converted device bitmap at hand.
class ScreenConversionTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    m_screen.emplace(GetParam().name);
    m_converted.emplace();
    ASSERT_EQ(m_converted->m_nStatus, L_SUCCESS);
  }
  void TearDown() override {
    m_converted.reset();
    m_screen.reset();
  }
  const ScreenBitmap& ddb() const { return m_converted->m_ddb; }
  LBITMAPHANDLE& picture() { return m_converted->m_picture; }

 private:
  std::optional<ScopedScreen> m_screen;
  std::optional<CConverted> m_converted;
};

TEST_P(ScreenConversionTest, FromDDBShowsWhatTheDeviceBitmapShows) {
  const ScreenBitmap& ddb = this->ddb();
  LBITMAPHANDLE& picture = this->picture();
  EXPECT_EQ(picture.BitsPerPixel, kEngineDepth.at(GetParam().name));
  ASSERT_EQ(picture.Width, kWidth);
  ASSERT_EQ(picture.Height, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(L_GetPixelColor(&picture, kHeight - 1 - y, x), GetPixel(ddb.dc(), x, y))
          << x << ", " << y;
}

TEST_P(ScreenConversionTest, DeviceBitmapsRoundTripDirectlyAndThroughAPackedDIB) {
  const ScreenBitmap& ddb = this->ddb();
  LBITMAPHANDLE& picture = this->picture();

  HDC screenDC = GetDC(nullptr);
  ScreenBitmap direct(L_ConvertToDDB(screenDC, &picture));
  ASSERT_NE(direct.bitmap(), nullptr);
  EXPECT_EQ(direct.Bits(), ddb.Bits());

  HGLOBAL dib = L_ConvertToDIB(&picture);
  ASSERT_NE(dib, nullptr);
  const BITMAPINFO* info = static_cast<const BITMAPINFO*>(GlobalLock(dib));
  ASSERT_NE(info, nullptr);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  EXPECT_EQ(h.biSize, sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(h.biWidth, kWidth);
  EXPECT_EQ(h.biHeight, kHeight);  // bottom-up
  EXPECT_EQ(h.biBitCount, picture.BitsPerPixel);
  const DWORD colors = picture.BitsPerPixel <= 8 ? DWORD(1 << picture.BitsPerPixel) : 0;
  EXPECT_EQ(h.biClrUsed, colors);
  const size_t rows = DibRowBytes(kWidth, h.biBitCount) * kHeight;
  EXPECT_EQ(GlobalSize(dib), sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD) + rows);
  const BYTE* bits = reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER) + colors * 4;
  ScreenBitmap throughDib(CreateDIBitmap(screenDC, &h, CBM_INIT, bits, info, DIB_RGB_COLORS));
  ASSERT_NE(throughDib.bitmap(), nullptr);
  EXPECT_EQ(throughDib.Bits(), ddb.Bits());
  GlobalUnlock(dib);
  GlobalFree(dib);
  ReleaseDC(nullptr, screenDC);
}

TEST_P(ScreenConversionTest, PaintPaletteSuitsThePictureAndTheDevice) {
  HDC screenDC = GetDC(nullptr);
  CTestPicture direct(2, 2, 24);
  HPALETTE palette = L_CreatePaintPalette(screenDC, direct.get());
  ASSERT_NE(palette, nullptr);
  // The device's system palette, or the 256-colour one on devices without a palette.
  const UINT deviceEntries = UINT(GetDeviceCaps(screenDC, SIZEPALETTE));
  const PALETTEENTRY* expected = deviceEntries == 16 ? g_systemPalette16 : g_systemPalette256;
  const UINT count = deviceEntries ? deviceEntries : 256;
  std::vector<PALETTEENTRY> entries(256);
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), count);
  for (UINT i = 0; i < count; ++i) {
    EXPECT_EQ(entries[i].peRed, expected[i].peRed) << i;
    EXPECT_EQ(entries[i].peGreen, expected[i].peGreen) << i;
    EXPECT_EQ(entries[i].peBlue, expected[i].peBlue) << i;
  }
  DeleteObject(palette);
  ReleaseDC(nullptr, screenDC);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenConversionTest, ::testing::ValuesIn(AllScreens()),
                         [](const auto& screen) {
                           return std::string("screen") + screen.param.name;
                         });

TEST(PaintPaletteTest, APalettePictureGetsItsOwnColours) {
  CTestPicture picture(2, 1, 8, {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)});
  HPALETTE palette = L_CreatePaintPalette(nullptr, picture.get());
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entries[256];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 3u);
  EXPECT_EQ(entries[2].peRed, 70);
  EXPECT_EQ(entries[2].peGreen, 80);
  EXPECT_EQ(entries[2].peBlue, 90);
  DeleteObject(palette);
}

TEST(DDBConversionStatusTest, MissingPicturesAndBitmapsAreRefused) {
  LBITMAPHANDLE empty;
  L_InitBitmap(&empty, 2, 2, 24);
  EXPECT_EQ(L_ConvertToDDB(nullptr, &empty), nullptr);
  EXPECT_EQ(L_ConvertToDIB(&empty), nullptr);
  EXPECT_EQ(L_ConvertToDIB(nullptr), nullptr);
  EXPECT_EQ(L_CreatePaintPalette(nullptr, &empty), nullptr);
  EXPECT_EQ(L_ConvertFromDDB(nullptr, &empty, nullptr, nullptr), L_ERROR_INV_PARAMETER);
  EXPECT_EQ(L_ConvertFromDDB(nullptr, nullptr, nullptr, nullptr), L_ERROR_NO_BITMAP);
  EXPECT_FALSE(empty.Flags & L_BITMAP_ALLOCATED);
}

}  // namespace
