// The display image fed by a real decoder through the callback contract, as the image stream
// drives it: created at the header report, attached, updated at every row report.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lumora/decoders/xbm_decoder.h"
#include "lumora/display/display_image.h"
#include "tests/lumora/display/display_test_support.h"

namespace {

struct CImageBuilder : TWImageCallback {
  explicit CImageBuilder(CDC* pDC) : m_pDC(pDC) {}
  void OnHeader(CTWImageDecoder* pDecoder) override {
    CTWImage::CreateITable(m_pDC);
    m_image = std::make_unique<CTWImage>(m_pDC, CRect(0, 0, pDecoder->m_width, pDecoder->m_height),
                                         pDecoder->m_transparentIndex, 0);
    m_image->Attach(pDecoder);
  }
  void OnProgress(CTWImageDecoder*, int done) override {
    if (!done && m_image) m_image->UpdateBitmaps(m_pDC);
  }
  CDC* m_pDC;
  std::unique_ptr<CTWImage> m_image;
};

TEST(DisplayImageFromDecoder, XbmRowsBecomeBlackAndWhitePixels) {
  // Width 10 in two bytes a row, least significant bit leftmost.
  const std::string text =
      "#define t_width 10\n#define t_height 3\nstatic char t_bits[] = {\n"
      "0x01, 0x02, 0xff, 0x03, 0x00, 0x00 };\n";
  const struct {
    ScreenFormat format;
    int white;  // index of white on palette screens
  } screens[] = {{ScreenFormat::Bits8, 225}, {ScreenFormat::Bits4Planar, 15}};
  for (const auto& s : screens) {
    SCOPED_TRACE(ScreenFormatName(s.format));
    CScreenScope screen(s.format);
    CImageBuilder builder(screen.DC());
    CTWXBM decoder(&builder, 0);
    ASSERT_EQ(decoder.BeginDecompress(), 3);
    EXPECT_EQ(decoder.Decompress(text.data(), LONG(text.size())), 1);
    ASSERT_TRUE(builder.m_image);
    EXPECT_EQ(decoder.EndDecompress(), 3);
    EXPECT_EQ(builder.m_image->Detach(), &decoder);
    const std::vector<BYTE> bits = BitmapBytes(builder.m_image->m_pImageBitmap);
    const char* expected[3] = {"#........#", "##########", ".........."};
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(PaletteIndexAt(bits, s.format, 10, x, y), expected[y][x] == '#' ? 0 : s.white)
            << x << "," << y;
      }
    }
  }
}

}  // namespace
