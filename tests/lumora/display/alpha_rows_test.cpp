// Rows of 32 bits per pixel (blue, green, red, alpha): opaque pixels convert as the same colours in
// a true-colour row do, and pixels whose alpha is below one half are transparent as an indexed
// source's transparent colour is, through the mask.
#include <gtest/gtest.h>

#include <vector>

#include "lumora/display/display_image.h"
#include "platform/gdi/gdi.h"
#include "tests/lumora/display/display_test_support.h"

namespace {

typedef std::vector<BYTE> Bytes;

const ScreenFormat kEveryScreen[] = {
    ScreenFormat::Bits32, ScreenFormat::Bits24, ScreenFormat::Rgb565,     ScreenFormat::Rgb555,
    ScreenFormat::Bits8,  ScreenFormat::Bits4,  ScreenFormat::Bits4Planar};

// Blue, green, red of five pixels, and two rows of them: with alphas, and as true colour.
const int kColours[5][3] = {
    {0x10, 0x80, 0xF0}, {255, 255, 255}, {0, 0, 0}, {0x33, 0x66, 0x99}, {0xC0, 0x20, 0x70}};

Bytes WithAlpha(const std::vector<int>& alphas) {
  Bytes row;
  for (int i = 0; i < 5; ++i) {
    row.insert(row.end(),
               {BYTE(kColours[i][0]), BYTE(kColours[i][1]), BYTE(kColours[i][2]), BYTE(alphas[i])});
  }
  return row;
}

Bytes TrueColour() {
  Bytes row;
  for (const auto& c : kColours) row.insert(row.end(), {BYTE(c[0]), BYTE(c[1]), BYTE(c[2])});
  return row;
}

// Two lines, so that palette screens carry their diffusion from one line to the next.
struct CConverted {
  Bytes image, mask;
};
CConverted Convert(CDC* pDC, int bitsPerPixel, int transparentIndex, const Bytes& row,
                   const std::vector<std::vector<int>>& table = {}) {
  CTWImage image(pDC, CRect(0, 0, 5, 2), transparentIndex, 0);
  CRowServer server(5, bitsPerPixel);
  if (!table.empty()) server.SetTable(table);
  image.Attach(&server);
  Bytes rows = row;
  rows.insert(rows.end(), row.begin(), row.end());
  server.Serve(image, pDC, rows, static_cast<int>(row.size()), 0, 2);
  CConverted out;
  out.image = BitmapBytes(image.m_pImageBitmap);
  if (image.m_pMaskBitmap) out.mask = BitmapBytes(image.m_pMaskBitmap);
  return out;
}

TEST(DisplayAlphaRows, OpaquePixelsConvertAsTheirTrueColourRowOnEveryScreen) {
  for (ScreenFormat format : kEveryScreen) {
    SCOPED_TRACE(ScreenFormatName(format));
    CScreenScope screen(format);
    CTWImage::CreateITable(screen.DC());
    // 128 is one half: opaque.
    CConverted alpha =
        Convert(screen.DC(), 32, kTWAlphaTransparency, WithAlpha({255, 128, 200, 255, 129}));
    CConverted rgb = Convert(screen.DC(), 24, -1, TrueColour());
    EXPECT_EQ(alpha.image, rgb.image);
    EXPECT_EQ(alpha.mask, rgb.image);
  }
}

// On direct-colour screens, the same bytes as an indexed row whose transparent index stands at the
// pixels of alpha 127 and 0.
TEST(DisplayAlphaRows, AlphaBelowOneHalfIsTransparentAsAnIndexedTransparentColour) {
  std::vector<std::vector<int>> table;  // red, green, blue
  for (const auto& c : kColours) table.push_back({c[2], c[1], c[0]});
  for (ScreenFormat format :
       {ScreenFormat::Bits32, ScreenFormat::Bits24, ScreenFormat::Rgb565, ScreenFormat::Rgb555}) {
    SCOPED_TRACE(ScreenFormatName(format));
    CScreenScope screen(format);
    CConverted alpha =
        Convert(screen.DC(), 32, kTWAlphaTransparency, WithAlpha({255, 127, 0, 200, 255}));
    CConverted indexed = Convert(screen.DC(), 8, 1, {0, 1, 1, 3, 4}, table);
    EXPECT_EQ(alpha.image, indexed.image);
    EXPECT_EQ(alpha.mask, indexed.mask);
  }
}

TEST(DisplayAlphaRows, TransparentPixelsLeaveTheDestinationOnEveryScreen) {
  const COLORREF dest = RGB(128, 0, 0);
  for (ScreenFormat format : kEveryScreen) {
    SCOPED_TRACE(ScreenFormatName(format));
    CScreenScope screen(format);
    CTWImage::CreateITable(screen.DC());
    CTWImage image(screen.DC(), CRect(0, 0, 3, 1), kTWAlphaTransparency, 0);
    ASSERT_TRUE(image.HasTransparency());
    CRowServer server(3, 32);
    image.Attach(&server);
    server.Serve(image, screen.DC(), {255, 255, 255, 255, 9, 9, 9, 0, 0, 0, 0, 200}, 12, 0, 1);
    CCanvas canvas(screen.DC(), 3, 1, dest);
    const COLORREF before = canvas.DC()->GetPixel(1, 0);
    image.Paint(canvas.DC(), nullptr, CRect(0, 0, 3, 1));
    EXPECT_EQ(canvas.DC()->GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(canvas.DC()->GetPixel(1, 0), before);
    EXPECT_EQ(canvas.DC()->GetPixel(2, 0), RGB(0, 0, 0));
  }
}

}  // namespace
