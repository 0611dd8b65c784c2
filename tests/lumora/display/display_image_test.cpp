#include "lumora/display/display_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/lumora/display/display_test_support.h"

namespace {

typedef std::vector<BYTE> Bytes;

// Two opaque entries and a transparent one: (0x12, 0x34, 0x56), white, and index 2.
const std::vector<std::vector<int>> kTable = {{0x12, 0x34, 0x56}, {255, 255, 255}, {9, 9, 9}};

struct DirectCase {
  const char* name;
  ScreenFormat format;
  Bytes image;  // indexed row {0, 1, 2} with index 2 transparent
  Bytes mask;
};

const DirectCase kDirectCases[] = {
    {"32",
     ScreenFormat::Bits32,
     {0x56, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},
     {0x56, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}},
    {"24",
     ScreenFormat::Bits24,
     {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0, 0, 0},
     {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    // (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | (0x56 >> 3) = 0x11AA
    {"565",
     ScreenFormat::Rgb565,
     {0xAA, 0x11, 0xFF, 0xFF, 0, 0},
     {0xAA, 0x11, 0xFF, 0xFF, 0xFF, 0xFF}},
    // (0x12 >> 3) << 10 | (0x34 >> 3) << 5 | (0x56 >> 3) = 0x08CA; white is 0x7FFF, the mask's
    // transparent white all ones.
    {"555",
     ScreenFormat::Rgb555,
     {0xCA, 0x08, 0xFF, 0x7F, 0, 0},
     {0xCA, 0x08, 0xFF, 0x7F, 0xFF, 0xFF}},
};

class DirectIndexed : public testing::TestWithParam<DirectCase> {};

TEST_P(DirectIndexed, TransparentPixelIsBlackInTheImageAndWhiteInTheMask) {
  const DirectCase& c = GetParam();
  CScreenScope screen(c.format);
  CTWImage image(screen.DC(), CRect(0, 0, 3, 1), 2, 0);
  CRowServer server(3, 8);
  server.SetTable(kTable);
  image.Attach(&server);
  server.Serve(image, screen.DC(), {0, 1, 2}, 3, 0, 1);
  const size_t n = c.image.size();
  EXPECT_EQ(Bytes(image.m_imageRow, image.m_imageRow + n), c.image);
  EXPECT_EQ(Bytes(image.m_maskRow, image.m_maskRow + n), c.mask);
  // The bitmaps' rows hold the same pixels, followed by their padding.
  const Bytes imageLine = BitmapRow(BitmapBytes(image.m_pImageBitmap), c.format, 3, 0);
  const Bytes maskLine = BitmapRow(BitmapBytes(image.m_pMaskBitmap), c.format, 3, 0);
  EXPECT_EQ(Bytes(imageLine.begin(), imageLine.begin() + n), c.image);
  EXPECT_EQ(Bytes(maskLine.begin(), maskLine.begin() + n), c.mask);
}

INSTANTIATE_TEST_SUITE_P(Screens, DirectIndexed, testing::ValuesIn(kDirectCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct TrueColourCase {
  ScreenFormat format;
  Bytes source;  // blue, green, red per pixel
  Bytes expected;
  int rgb565;
};

TEST(DirectTrueColour, WhiteAndBlackAndChannelShifts) {
  const Bytes row = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x56, 0x34, 0x12};
  const TrueColourCase cases[] = {
      {ScreenFormat::Rgb555, row, {0xFF, 0x7F, 0, 0, 0xCA, 0x08}, 0},
      {ScreenFormat::Rgb565, row, {0xFF, 0xFF, 0, 0, 0xAA, 0x11}, 1},
      {ScreenFormat::Bits24, row, row, 0},
      {ScreenFormat::Bits32, row, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x56, 0x34, 0x12, 0}, 0},
  };
  for (const TrueColourCase& c : cases) {
    SCOPED_TRACE(ScreenFormatName(c.format));
    CScreenScope screen(c.format);
    CTWImage image(screen.DC(), CRect(0, 0, 3, 1), -1, 0);
    if (c.format == ScreenFormat::Rgb555 || c.format == ScreenFormat::Rgb565) {
      EXPECT_EQ(image.m_rgb565, c.rgb565);
    }
    CRowServer server(3, 24);
    image.Attach(&server);
    EXPECT_EQ(image.m_maskRow, nullptr);
    EXPECT_EQ(image.m_pMaskBitmap->GetSafeHandle(), nullptr);
    EXPECT_EQ(image.m_pErrors, nullptr);
    server.Serve(image, screen.DC(), c.source, 9, 0, 1);
    const Bytes line = BitmapRow(BitmapBytes(image.m_pImageBitmap), c.format, 3, 0);
    EXPECT_EQ(Bytes(line.begin(), line.begin() + c.expected.size()), c.expected);
  }
}

// Rows long enough for the vector kernels, with widths that leave every kind of remainder.
TEST(DirectTrueColour, LongRowsMatchTheChannelFormulas) {
  const ScreenFormat formats[] = {ScreenFormat::Bits32, ScreenFormat::Bits24, ScreenFormat::Rgb565,
                                  ScreenFormat::Rgb555};
  for (ScreenFormat format : formats) {
    CScreenScope screen(format);
    for (int width : {5, 6, 16, 21, 37, 64}) {
      SCOPED_TRACE(std::string(ScreenFormatName(format)) + " width " + std::to_string(width));
      CTWImage image(screen.DC(), CRect(0, 0, width, 1), -1, 0);
      CRowServer server(width, 24);
      image.Attach(&server);
      Bytes row, expected;
      for (int x = 0; x < width; ++x) {
        const int b = (x * 53 + 7) % 256, g = (x * 101 + 3) % 256, r = (255 - x * 37 % 256);
        row.insert(row.end(), {BYTE(b), BYTE(g), BYTE(r)});
        int word = 0;
        switch (format) {
          case ScreenFormat::Bits32:
            expected.insert(expected.end(), {BYTE(b), BYTE(g), BYTE(r), 0});
            continue;
          case ScreenFormat::Bits24:
            expected.insert(expected.end(), {BYTE(b), BYTE(g), BYTE(r)});
            continue;
          case ScreenFormat::Rgb565:
            word = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
            break;
          default:
            word = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
            break;
        }
        expected.insert(expected.end(), {BYTE(word), BYTE(word >> 8)});
      }
      server.Serve(image, screen.DC(), row, int(row.size()), 0, 1);
      EXPECT_EQ(Bytes(image.m_imageRow, image.m_imageRow + expected.size()), expected);
    }
  }
}

TEST(DirectMono, WidthTenStrideTwoConvertsSixteenAndBlitsTen) {
  const struct {
    ScreenFormat format;
    Bytes black, white;  // one pixel of each
  } cases[] = {
      {ScreenFormat::Bits32, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}},
      {ScreenFormat::Bits24, {0, 0, 0}, {0xFF, 0xFF, 0xFF}},
      {ScreenFormat::Rgb565, {0, 0}, {0xFF, 0xFF}},
      {ScreenFormat::Rgb555, {0, 0}, {0xFF, 0xFF}},
  };
  // Bits 0 and 2 of the first byte and bit 1 of the second (pixel 9) are set: black.
  const Bytes source = {0x05, 0x02};
  for (const auto& c : cases) {
    SCOPED_TRACE(ScreenFormatName(c.format));
    CScreenScope screen(c.format);
    // The bitmaps are 16 wide, so the columns past the decoder's 10 show whether they were written.
    const COLORREF background = RGB(0x10, 0x20, 0x30);
    CTWImage image(screen.DC(), CRect(0, 0, 16, 1), -1, background);
    const Bytes before = BitmapBytes(image.m_pImageBitmap);
    CRowServer server(10, 1);
    image.Attach(&server);
    server.Serve(image, screen.DC(), source, 2, 0, 1);
    Bytes expected;
    for (int i = 0; i < 16; ++i) {
      const bool set = source[i / 8] >> (i % 8) & 1;
      const Bytes& pixel = set ? c.black : c.white;
      expected.insert(expected.end(), pixel.begin(), pixel.end());
    }
    EXPECT_EQ(Bytes(image.m_imageRow, image.m_imageRow + expected.size()), expected);
    const Bytes after = BitmapBytes(image.m_pImageBitmap);
    const size_t px = c.black.size();
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 10 * px),
              Bytes(expected.begin(), expected.begin() + 10 * px));
    EXPECT_EQ(Bytes(after.begin() + 10 * px, after.end()),
              Bytes(before.begin() + 10 * px, before.end()));
  }
}

// Reads pixel (x, y) of a 32-bit bitmap as RGB.
COLORREF Pixel32(const Bytes& bits, int width, int x, int y) {
  const BYTE* p = bits.data() + 4 * (size_t(y) * width + x);
  return RGB(p[2], p[1], p[0]);
}

TEST(DisplayImageLines, RepetitionAndClipping) {
  const COLORREF grey = RGB(7, 7, 7);
  const struct {
    const char* name;
    int firstRow, rowCount, repeatCount;
    std::vector<int> linesWritten;  // which of the 10 lines take the served colours
    int destLineAfter;
  } cases[] = {
      {"repeat 8 fills 8 lines from the first", 1, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 9},
      {"repeat 0 writes nothing", 2, 2, 0, {}, 2},
      {"no rows writes nothing", 2, 0, 1, {}, 2},
      {"lines past the bottom are clipped", 8, 3, 1, {8, 9}, 11},
      {"lines above the top are clipped", -1, 2, 1, {0}, 1},
  };
  CScreenScope screen(ScreenFormat::Bits32);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTWImage image(screen.DC(), CRect(0, 0, 2, 10), -1, grey);
    CRowServer server(2, 24);
    image.Attach(&server);
    // Each source row has its own colour: red 10 * (k + 1). Stride 8 leaves a gap after each.
    Bytes rows(8 * 3, 0);
    for (int k = 0; k < 3; ++k) rows[8 * k + 2] = rows[8 * k + 5] = BYTE(10 * (k + 1));
    server.Serve(image, screen.DC(), rows, 8, c.firstRow, c.rowCount, c.repeatCount);
    EXPECT_EQ(image.m_destLine, c.destLineAfter);
    EXPECT_EQ(image.m_srcRow, server.m_pRows + 8 * c.rowCount);
    const Bytes bits = BitmapBytes(image.m_pImageBitmap);
    for (int y = 0; y < 10; ++y) {
      COLORREF want = grey;
      for (size_t k = 0; k < c.linesWritten.size(); ++k) {
        if (c.linesWritten[k] != y) continue;
        const int sourceRow = c.repeatCount > 0 ? (y - c.firstRow) / c.repeatCount : 0;
        want = RGB(10 * (sourceRow + 1), 0, 0);
      }
      EXPECT_EQ(Pixel32(bits, 2, 0, y), want) << "line " << y;
      EXPECT_EQ(Pixel32(bits, 2, 1, y), want) << "line " << y;
    }
  }
}

TEST(DisplayImagePaint, BackgroundTransparencyScaleAndDetach) {
  CScreenScope screen(ScreenFormat::Bits32);
  const COLORREF dest = RGB(0x20, 0x40, 0x60);
  const COLORREF background = RGB(0xAA, 0xBB, 0xCC);

  // Without a transparent colour: the pre-fill shows before any row, with a single copy.
  {
    CTWImage image(screen.DC(), CRect(0, 0, 2, 2), -1, background);
    CCanvas canvas(screen.DC(), 4, 4, dest);
    image.Paint(canvas.DC(), nullptr, CRect(1, 1, 3, 3));
    const Bytes bits = canvas.Bytes();
    EXPECT_EQ(Pixel32(bits, 4, 0, 0), dest);
    EXPECT_EQ(Pixel32(bits, 4, 1, 1), background);
    EXPECT_EQ(Pixel32(bits, 4, 2, 2), background);
    EXPECT_EQ(Pixel32(bits, 4, 3, 3), dest);
  }

  // With a transparent colour: nothing shows before rows; afterwards only opaque pixels.
  CTWImage image(screen.DC(), CRect(0, 0, 2, 2), 2, background);
  CRowServer server(2, 8);
  server.SetTable(kTable);
  {
    CCanvas canvas(screen.DC(), 4, 4, dest);
    const Bytes before = canvas.Bytes();
    image.Paint(canvas.DC(), nullptr, CRect(0, 0, 4, 4));
    EXPECT_EQ(canvas.Bytes(), before);
  }
  image.Attach(&server);
  server.Serve(image, screen.DC(), {0, 2, 2, 1}, 2, 0, 2);
  EXPECT_EQ(image.Detach(), &server);
  EXPECT_EQ(image.m_pDecoder, nullptr);
  EXPECT_EQ(image.m_imageRow, nullptr);
  EXPECT_EQ(image.m_pRowBitmap, nullptr);
  // Detached: further rows are ignored.
  server.Serve(image, screen.DC(), {1, 1, 1, 1}, 2, 0, 2);

  // Painted at twice the size, each pixel covers a 2 x 2 block.
  CCanvas canvas(screen.DC(), 4, 4, dest);
  image.Paint(canvas.DC(), nullptr, CRect(0, 0, 4, 4));
  const Bytes bits = canvas.Bytes();
  const COLORREF first = RGB(0x12, 0x34, 0x56), white = RGB(255, 255, 255);
  const COLORREF expected[2][2] = {{first, dest}, {dest, white}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Pixel32(bits, 4, x, y), expected[y / 2][x / 2]) << x << "," << y;
    }
  }
  EXPECT_EQ(image.GetDisplayBitmap(), image.m_pMaskBitmap);
  EXPECT_EQ(image.HasTransparency(), 1);
}

// PaintChanged paints the whole image the first time (the pre-fill, here a background colour, as
// Paint shows it), then only the lines changed since its previous call: what else drew into the
// destination stays where no line changed. A destination of another size than the image is
// painted whole.
TEST(DisplayImagePaint, PaintChangedPaintsTheWholeImageOnceThenOnlyChangedLines) {
  CScreenScope screen(ScreenFormat::Bits32);
  const COLORREF dest = RGB(0x20, 0x40, 0x60), other = RGB(0, 0xFF, 0);
  const COLORREF background = RGB(0xAA, 0xBB, 0xCC), first = RGB(0x12, 0x34, 0x56);
  CTWImage image(screen.DC(), CRect(0, 0, 2, 4), -1, background);
  CRowServer server(2, 8);
  server.SetTable(kTable);
  image.Attach(&server);
  CCanvas canvas(screen.DC(), 2, 4, dest);
  const CRect natural(0, 0, 2, 4);
  server.Serve(image, screen.DC(), {0, 0}, 2, 1, 1);
  image.PaintChanged(canvas.DC(), nullptr, natural);
  {
    const Bytes bits = canvas.Bytes();
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(Pixel32(bits, 2, 1, y), y == 1 ? first : background) << y;
    }
  }
  canvas.DC()->FillSolidRect(0, 0, 2, 4, other);
  image.PaintChanged(canvas.DC(), nullptr, natural);  // nothing changed: nothing painted
  EXPECT_EQ(Pixel32(canvas.Bytes(), 2, 0, 1), other);
  server.Serve(image, screen.DC(), {1, 1}, 2, 3, 1);
  image.PaintChanged(canvas.DC(), nullptr, natural);
  {
    const Bytes bits = canvas.Bytes();
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(Pixel32(bits, 2, 0, y), y == 3 ? RGB(255, 255, 255) : other) << y;
    }
  }
  server.Serve(image, screen.DC(), {0, 0}, 2, 0, 1);
  CCanvas scaled(screen.DC(), 4, 8, dest), whole(screen.DC(), 4, 8, dest);
  image.PaintChanged(scaled.DC(), nullptr, CRect(0, 0, 4, 8));
  image.Paint(whole.DC(), nullptr, CRect(0, 0, 4, 8));
  EXPECT_EQ(scaled.Bytes(), whole.Bytes());
}

// The bits of pixel x of the first line; for 4-bit screens the whole byte holding it, per plane.
Bytes PixelBytes(const Bytes& bits, ScreenFormat format, int x) {
  switch (format) {
    case ScreenFormat::Bits32:
      return Bytes(bits.begin() + 4 * x, bits.begin() + 4 * x + 4);
    case ScreenFormat::Bits24:
      return Bytes(bits.begin() + 3 * x, bits.begin() + 3 * x + 3);
    case ScreenFormat::Rgb565:
    case ScreenFormat::Rgb555:
      return Bytes(bits.begin() + 2 * x, bits.begin() + 2 * x + 2);
    case ScreenFormat::Bits8:
      return Bytes(1, bits[x]);
    case ScreenFormat::Bits4:
      return Bytes(1, BYTE(x % 2 ? bits[x / 2] & 0x0F : bits[x / 2] >> 4));
    case ScreenFormat::Bits4Planar: {
      Bytes planes;
      for (int k = 0; k < 4; ++k) planes.push_back(BYTE(bits[2 * k] >> (7 - x) & 1));
      return planes;
    }
  }
  return {};
}

TEST(DisplayImagePaint, TransparentPixelsLeaveTheDestinationOnEveryScreen) {
  const ScreenFormat formats[] = {
      ScreenFormat::Bits32, ScreenFormat::Bits24, ScreenFormat::Rgb565,     ScreenFormat::Rgb555,
      ScreenFormat::Bits8,  ScreenFormat::Bits4,  ScreenFormat::Bits4Planar};
  const COLORREF dest = RGB(128, 0, 0);
  for (ScreenFormat format : formats) {
    SCOPED_TRACE(ScreenFormatName(format));
    CScreenScope screen(format);
    CTWImage::CreateITable(screen.DC());
    CTWImage image(screen.DC(), CRect(0, 0, 3, 1), 2, 0);
    CRowServer server(3, 8);
    server.SetTable({{255, 255, 255}, {0, 0, 0}});
    image.Attach(&server);
    server.Serve(image, screen.DC(), {0, 2, 1}, 3, 0, 1);
    CCanvas canvas(screen.DC(), 3, 1, dest);
    const Bytes before = canvas.Bytes();
    image.Paint(canvas.DC(), nullptr, CRect(0, 0, 3, 1));
    const Bytes after = canvas.Bytes();
    EXPECT_EQ(canvas.DC()->GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelBytes(after, format, 1), PixelBytes(before, format, 1));
    EXPECT_EQ(canvas.DC()->GetPixel(2, 0), RGB(0, 0, 0));
  }
}

TEST(DisplayImageConstruction, RectangleNotAtOriginSizesBitmapsAndFillsOnlyItsArea) {
  // Bitmaps 4 x 3; the fills cover bitmap coordinates (2, 1) to (6, 4), clipped to (4, 3). What
  // the bitmaps should hold is made here from a fresh bitmap and the same fill.
  const CRect rect(2, 1, 6, 4);
  const COLORREF background = RGB(1, 2, 3);
  for (ScreenFormat format : {ScreenFormat::Bits32, ScreenFormat::Rgb565, ScreenFormat::Rgb555,
                              ScreenFormat::Bits8, ScreenFormat::Bits4Planar}) {
    SCOPED_TRACE(ScreenFormatName(format));
    CScreenScope screen(format);
    CTWImage plain(screen.DC(), rect, -1, background);
    CTWImage transparent(screen.DC(), rect, 0, background);
    BITMAP info = {};
    ASSERT_TRUE(plain.m_pImageBitmap->GetBitmap(&info));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 3);
    auto filled = [&](COLORREF colour) {
      CBitmap bitmap;
      bitmap.CreateBitmap(4, 3, info.bmPlanes, info.bmBitsPixel, nullptr);
      CDC dc;
      dc.CreateCompatibleDC(screen.DC());
      CBitmap* pOld = dc.SelectObject(&bitmap);
      CBrush brush(colour);
      dc.FillRect(&rect, &brush);
      dc.SelectObject(pOld);
      return BitmapBytes(&bitmap);
    };
    EXPECT_EQ(BitmapBytes(plain.m_pImageBitmap), filled(background));
    EXPECT_EQ(BitmapBytes(transparent.m_pImageBitmap), filled(RGB(0, 0, 0)));
    EXPECT_EQ(BitmapBytes(transparent.m_pMaskBitmap), filled(RGB(255, 255, 255)));
    EXPECT_EQ(plain.GetDisplayBitmap(), plain.m_pImageBitmap);
    EXPECT_EQ(plain.HasTransparency(), 0);
  }
}

TEST(DisplayImageSafety, OutOfRangeInputsNeverReachPastTheirBuffers) {
  CScreenScope screen(ScreenFormat::Bits32);
  // An index past the table's last entry, and a row without any table, show black.
  {
    CTWImage image(screen.DC(), CRect(0, 0, 3, 1), -1, 0);
    CRowServer server(3, 8);
    server.SetTable({{200, 100, 50}});
    image.Attach(&server);
    server.Serve(image, screen.DC(), {0, 1, 255}, 3, 0, 1);
    EXPECT_EQ(Bytes(image.m_imageRow, image.m_imageRow + 12),
              Bytes({50, 100, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    server.m_pPalette = nullptr;
    server.Serve(image, screen.DC(), {0, 1, 2}, 3, 0, 1);
    EXPECT_EQ(Bytes(image.m_imageRow, image.m_imageRow + 12), Bytes(12, 0));
  }
  // A decoder wider than the bitmaps, and a one-bit stride wider than the row: converted only
  // as far as the bitmaps reach (the sanitizer build watches the buffers).
  {
    CTWImage image(screen.DC(), CRect(0, 0, 4, 1), -1, 0);
    CRowServer wide(40, 24);
    image.Attach(&wide);
    wide.Serve(image, screen.DC(), Bytes(120, 0x80), 120, 0, 1);
    EXPECT_EQ(Pixel32(BitmapBytes(image.m_pImageBitmap), 4, 3, 0), RGB(0x80, 0x80, 0x80));
    CTWImage monoImage(screen.DC(), CRect(0, 0, 4, 1), -1, 0);
    CRowServer mono(4, 1);
    monoImage.Attach(&mono);
    mono.Serve(monoImage, screen.DC(), Bytes(64, 0x00), 64, 0, 1);
    EXPECT_EQ(Pixel32(BitmapBytes(monoImage.m_pImageBitmap), 4, 3, 0), RGB(255, 255, 255));
  }
  // Bitmaps too large to create, or of no size (never the shared stock bitmap): the image stays
  // usable and draws nothing.
  for (const CRect& rect : {CRect(0, 0, 1 << 20, 1 << 20), CRect(0, 0, -3, 2), CRect(4, 4, 4, 4)}) {
    CTWImage image(screen.DC(), rect, 0, 0);
    EXPECT_EQ(image.m_pImageBitmap->GetSafeHandle(), nullptr);
    CRowServer server(2, 8);
    server.SetTable(kTable);
    image.Attach(&server);
    server.Serve(image, screen.DC(), {0, 1}, 2, 0, 1);
    CCanvas canvas(screen.DC(), 2, 2, RGB(5, 6, 7));
    const Bytes before = canvas.Bytes();
    image.Paint(canvas.DC(), nullptr, CRect(0, 0, 2, 2));
    EXPECT_EQ(canvas.Bytes(), before);
    image.Detach();
  }
  // Without a device context there are no bitmaps to fill or paint.
  {
    CTWImage image(nullptr, CRect(0, 0, 2, 1), 0, 0);
    CRowServer server(2, 8);
    server.SetTable(kTable);
    image.Attach(&server);
    server.Serve(image, screen.DC(), {0, 1}, 2, 0, 1);
    CCanvas canvas(screen.DC(), 2, 1, RGB(5, 6, 7));
    const Bytes before = canvas.Bytes();
    image.Paint(canvas.DC(), nullptr, CRect(0, 0, 2, 1));
    EXPECT_EQ(canvas.Bytes(), before);
    EXPECT_EQ(image.Detach(), &server);
  }
  // Rows before any attachment are ignored.
  {
    CTWImage image(screen.DC(), CRect(0, 0, 2, 1), -1, RGB(3, 3, 3));
    CRowServer server(2, 24);
    server.Serve(image, screen.DC(), Bytes(6, 0xFF), 6, 0, 1);
    EXPECT_EQ(Pixel32(BitmapBytes(image.m_pImageBitmap), 2, 0, 0), RGB(3, 3, 3));
  }
}

TEST(DisplayImageDither, MethodIsRecordedOnlyOnPaletteScreens) {
  for (ScreenFormat format : {ScreenFormat::Bits32, ScreenFormat::Bits8}) {
    CScreenScope screen(format);
    CTWImage image(screen.DC(), CRect(0, 0, 1, 1), -1, 0);
    image.SetDitherMethod(CTWImage::kDitherOrdered);
    EXPECT_EQ(image.m_ditherMethod,
              format == ScreenFormat::Bits8 ? CTWImage::kDitherOrdered : CTWImage::kDitherNone);
  }
}

}  // namespace
