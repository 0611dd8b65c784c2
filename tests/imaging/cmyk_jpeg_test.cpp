// CMYK JPEGs of both kinds no tool here writes: plain inks (no Adobe marker) and Adobe's inverted
// inks, written with libjpeg-turbo in flat 8 x 8 blocks so that the coding keeps the inks.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "tests/imaging/engine_test_support.h"

namespace {

struct TWInks {
  BYTE c, m, y, k;
};

// Two 8 x 8 blocks side by side, `inverted` storing 255 - ink with an Adobe marker.
void WriteCmykJpeg(const std::string& path, const TWInks (&blocks)[2], bool inverted) {
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = 16;
  cinfo.image_height = 8;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_CMYK);
  cinfo.write_Adobe_marker = inverted ? TRUE : FALSE;
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<BYTE> row(16 * 4);
  for (int x = 0; x < 16; ++x) {
    const TWInks& ink = blocks[x / 8];
    BYTE v[4] = {ink.c, ink.m, ink.y, ink.k};
    for (int i = 0; i < 4; ++i) row[4 * x + i] = inverted ? BYTE(255 - v[i]) : v[i];
  }
  while (cinfo.next_scanline < 8) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

TEST(CmykJpeg, PlainAndInvertedInksGiveTheSameColours) {
  const TWInks blocks[2] = {{0, 255, 255, 0}, {40, 80, 0, 100}};
  // (1 - ink) * (1 - black) per channel.
  auto expected = [](const TWInks& i) {
    auto ch = [&](BYTE ink) { return BYTE(((255 - ink) * (255 - i.k) + 127) / 255); };
    return RGB(ch(i.c), ch(i.m), ch(i.y));
  };
  CTestFolder folder;
  for (bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "Adobe" : "plain");
    std::string path = folder.Path("cmyk.jpg");
    WriteCmykJpeg(path, blocks, inverted);
    SetPage(0);
    LFILEINFO info{};
    ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
    EXPECT_TRUE(info.Flags & L_INFO_CMYK);
    CTestBitmap bitmap;
    ASSERT_EQ(LoadPage(path, 1, 0, bitmap.Get()), L_SUCCESS);
    for (int b = 0; b < 2; ++b) {
      COLORREF got = ShownPixel(bitmap.Get(), 8 * b + 3, 4), want = expected(blocks[b]);
      for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 2) << "block " << b;
    }
  }
}

}  // namespace
