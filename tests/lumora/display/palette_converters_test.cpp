#include <gtest/gtest.h>

#include <vector>

#include "lumora/display/display_image.h"
#include "lumora/display/error_diffusion.h"
#include "platform/gdi/system_palette.h"
#include "tests/lumora/display/diffusion_model.h"
#include "tests/lumora/display/display_test_support.h"

namespace {

typedef std::vector<BYTE> Bytes;

// Grey source pixels as (blue, green, red).
Bytes GreyRow(const std::vector<int>& levels) {
  Bytes row;
  for (int v : levels) row.insert(row.end(), {BYTE(v), BYTE(v), BYTE(v)});
  return row;
}

Bytes LineOf(const CTWImage& image, int width, ScreenFormat format, int y) {
  return BitmapRow(BitmapBytes(image.m_pImageBitmap), format, width, y);
}

// The 8-bit palette's nearest white is the cube's, index 225, which comes before 255.
constexpr BYTE kCubeWhite = 225;

// On the 8-bit palette, grey 104 + 8 = 112 reaches level 7, cell colour 119, nearest grey 121
// (index 235); levels 96..111 hold cell colour 102, the cube's exact grey (index 96).
constexpr BYTE kGrey121 = 235, kGrey102 = 96;

TEST(PaletteDiffusion, TrueColourOn8BitShiftsWhereIndexedRoundsTowardZero) {
  CScreenScope screen(ScreenFormat::Bits8);
  CTWImage::CreateITable(screen.DC());
  // Pixel 0, grey 104: v = 112 -> index 235, error 104 - 121 = -17 per channel.
  //   shifted: carry (3 * -17) >> 3 = -7;   toward zero: -51 / 8 = -6.
  // Pixel 1, grey 110: v = 110 - 7 + 8 = 111 -> 96;   110 - 6 + 8 = 112 -> 235.
  CTWImage rgb(screen.DC(), CRect(0, 0, 2, 1), -1, 0);
  CRowServer trueColour(2, 24);
  rgb.Attach(&trueColour);
  trueColour.Serve(rgb, screen.DC(), GreyRow({104, 110}), 6, 0, 1);
  EXPECT_EQ(Bytes(rgb.m_imageRow, rgb.m_imageRow + 2), Bytes({kGrey121, kGrey102}));
  // Carried into the next row: E[0] = -7, E[1] = (-17 >> 2) + (3 * (110 - 102)) >> 3 = -5 + 3.
  EXPECT_EQ(ChannelErrors(rgb, twdisplay::kRedError, 3)[0], -7);
  EXPECT_EQ(ChannelErrors(rgb, twdisplay::kGreenError, 3)[1], -2);
  EXPECT_EQ(ChannelErrors(rgb, twdisplay::kBlueError, 3)[2], 2);  // (110 - 102) >> 2

  CTWImage indexed(screen.DC(), CRect(0, 0, 2, 1), -1, 0);
  CRowServer server(2, 8);
  server.SetTable({{104, 104, 104}, {110, 110, 110}});
  indexed.Attach(&server);
  server.Serve(indexed, screen.DC(), {0, 1}, 2, 0, 1);
  EXPECT_EQ(Bytes(indexed.m_imageRow, indexed.m_imageRow + 2), Bytes({kGrey121, kGrey121}));
}

TEST(PaletteDiffusion, ErrorsReachTheRowBelowAndBelowRight) {
  CScreenScope screen(ScreenFormat::Bits8);
  CTWImage::CreateITable(screen.DC());
  CTWImage image(screen.DC(), CRect(0, 0, 2, 2), -1, 0);
  CRowServer server(2, 8);
  server.SetTable({{104, 104, 104}, {106, 106, 106}});
  image.Attach(&server);
  // Row 0, greys 104, 104:
  //   p0: v = 112 -> 235, e = -17: E[0] = -51/8 = -6, E[1] = -17/4 = -4, carry -6.
  //   p1: v = 104 - 6 + 8 = 106 -> 96, e = 2: E[1] += 0, E[2] = 0.
  // Row 1, greys 104, 106:
  //   p0: above E[0] = -6: v = 104 - 6 + 8 = 106 -> 96 (235 without it), e = 2, carry 0.
  //   p1: above E[1] = -4 (1/4 from above-left): v = 106 - 4 + 8 = 110 -> 96 (235 without it).
  server.Serve(image, screen.DC(), {0, 0, 0, 1}, 2, 0, 2);
  EXPECT_EQ(LineOf(image, 2, ScreenFormat::Bits8, 0), Bytes({kGrey121, kGrey102}));
  EXPECT_EQ(LineOf(image, 2, ScreenFormat::Bits8, 1), Bytes({kGrey102, kGrey102}));
}

TEST(PaletteDiffusion, TransparentPixelKeepsTheLoadedAboveTermAndDropsTheNext) {
  CScreenScope screen(ScreenFormat::Bits8);
  CTWImage::CreateITable(screen.DC());
  CTWImage image(screen.DC(), CRect(0, 0, 3, 2), 3, 0);
  CRowServer server(3, 8);
  server.SetTable({{104, 104, 104}, {110, 110, 110}, {106, 106, 106}, {0, 0, 0}});
  image.Attach(&server);
  // Row 0, greys 104, 110, 104:
  //   p0: 235, e = -17: E[0] = -6, E[1] = -4, carry -6.
  //   p1: v = 110 - 6 + 8 = 112 -> 235, e = -11: E[1] = -4 + -33/8 = -8, E[2] = -2, carry -4.
  //   p2: v = 104 - 4 + 8 = 108 -> 96, e = 2: E[2] += 0, E[3] = 0.
  // Row 1, grey 104, transparent, grey 106:
  //   p0: above -6: v = 106 -> 96, carry 0; the next above term, E[1] = -8, is loaded.
  //   p1: black index 0 in the image, white 255 in the mask; E[2] = 0, carry 0.
  //   p2: given column 1's -8 instead of its own -2: v = 106 - 8 + 8 = 106 -> 96 (235 with -2).
  server.Serve(image, screen.DC(), {0, 1, 0, 0, 3, 2}, 3, 0, 2);
  EXPECT_EQ(LineOf(image, 3, ScreenFormat::Bits8, 0), Bytes({kGrey121, kGrey121, kGrey102, 0}));
  EXPECT_EQ(LineOf(image, 3, ScreenFormat::Bits8, 1), Bytes({kGrey102, 0, kGrey102, 0}));
  EXPECT_EQ(Bytes(image.m_maskRow, image.m_maskRow + 3), Bytes({kGrey102, 255, kGrey102}));
}

// The 16-colour palette: 15 white, 0 black, 9 full red, 7 grey 192.
TEST(PaletteLayouts, PackedAndPlanarRowsOfOddWidth) {
  const Bytes whiteBlackRed = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF};
  const struct {
    ScreenFormat format;
    int planar;
    Bytes first;   // white, black, red
    Bytes second;  // after an all-white row: black, black, black
  } cases[] = {
      {ScreenFormat::Bits4, 0, {0xF0, 0x90}, {0x00, 0x00}},
      // Planes of 2 bytes: 15 sets pixel 0 in all four, 9 = 1001b pixel 2 in planes 0 and 3.
      {ScreenFormat::Bits4Planar, 1, {0xA0, 0, 0x80, 0, 0x80, 0, 0xA0, 0}, Bytes(8, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ScreenFormatName(c.format));
    CScreenScope screen(c.format);
    CTWImage::CreateITable(screen.DC());
    CTWImage image(screen.DC(), CRect(0, 0, 3, 3), -1, 0);
    EXPECT_EQ(image.m_displayBits, 4);
    EXPECT_EQ(image.m_planar, c.planar);
    CRowServer server(3, 24);
    image.Attach(&server);
    server.Serve(image, screen.DC(), whiteBlackRed, 9, 0, 1);
    EXPECT_EQ(Bytes(image.m_imageRow, image.m_imageRow + c.first.size()), c.first);
    EXPECT_EQ(LineOf(image, 3, c.format, 0), c.first);
    server.Serve(image, screen.DC(), GreyRow({255, 255, 255}), 9, 1, 1);
    server.Serve(image, screen.DC(), GreyRow({0, 0, 0}), 9, 2, 1);
    EXPECT_EQ(Bytes(image.m_imageRow, image.m_imageRow + c.second.size()), c.second);
  }
}

// Grey 50 on the 16-colour palette: level 3 (cell 51) is nearest black, level 4 (cell 68) nearest
// grey 128 (index 8). Errors are divided toward zero: 3 * 50 / 8 = 18, 50 / 4 = 12,
// 3 * -78 / 8 = -29, -78 / 4 = -19.
//   Row 0: p0 v = 58 -> 0, e = 50: E = [18, 12], carry 18.
//          p1 v = 50 + 18 + 8 = 76 -> 8, e = -78: E[1] = 12 - 29 = -17, E[2] = -19, carry -29.
//          p2 v = 50 - 29 + 8 = 29 -> 0, e = 50: E[2] = -19 + 18 = -1, E[3] = 12.
//   Row 1: p0 above 18: v = 76 -> 8, e = -78: E[0] = -29, E[1] = -19, carry -29.
//          p1 above -17: v = 50 - 29 - 17 + 8 = 12 -> 0, e = 50: E[1] = -1, E[2] = 12.
//          p2 above -1: v = 50 + 18 - 1 + 8 = 75 -> 8, e = -78: E[2] = -17, E[3] = -19.
TEST(PaletteLayouts, FourBitDiffusionByHand) {
  const struct {
    ScreenFormat format;
    Bytes first, second;  // indices 0 8 0, then 8 0 8
  } cases[] = {
      {ScreenFormat::Bits4, {0x08, 0x00}, {0x80, 0x80}},
      // Index 8 is bit 3 only: plane 3, pixel 1 (0x40), then pixels 0 and 2 (0xA0).
      {ScreenFormat::Bits4Planar, {0, 0, 0, 0, 0, 0, 0x40, 0}, {0, 0, 0, 0, 0, 0, 0xA0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ScreenFormatName(c.format));
    CScreenScope screen(c.format);
    CTWImage::CreateITable(screen.DC());
    CTWImage image(screen.DC(), CRect(0, 0, 3, 2), -1, 0);
    CRowServer server(3, 24);
    image.Attach(&server);
    const Bytes row = GreyRow({50, 50, 50});
    Bytes rows = row;
    rows.insert(rows.end(), row.begin(), row.end());
    server.Serve(image, screen.DC(), rows, 9, 0, 2);
    EXPECT_EQ(LineOf(image, 3, c.format, 0), c.first);
    EXPECT_EQ(LineOf(image, 3, c.format, 1), c.second);
    EXPECT_EQ(Bytes(image.m_imageRow, image.m_imageRow + c.second.size()), c.second);
    EXPECT_EQ(ChannelErrors(image, twdisplay::kRedError, 4), std::vector<int>({-29, -1, -17, -19}));
  }
}

TEST(PaletteLayouts, TransparentAndOneBitPixelsTakeBlackAndWhiteIndices) {
  const struct {
    ScreenFormat format;
    int nearestWhite;  // what white colours map to
    int allOnes;       // what the mask holds where the source is transparent
  } screens[] = {{ScreenFormat::Bits8, kCubeWhite, 255},
                 {ScreenFormat::Bits4, 15, 15},
                 {ScreenFormat::Bits4Planar, 15, 15}};
  for (const auto& s : screens) {
    SCOPED_TRACE(ScreenFormatName(s.format));
    CScreenScope screen(s.format);
    CTWImage::CreateITable(screen.DC());
    EXPECT_EQ(CTWImage::s_greyIndex[0], 0);
    EXPECT_EQ(CTWImage::s_greyIndex[4], s.nearestWhite);
    // Index 1 transparent beside white (entry 0) in an indexed row.
    CTWImage image(screen.DC(), CRect(0, 0, 10, 2), 1, 0);
    CRowServer server(10, 8);
    server.SetTable({{255, 255, 255}, {1, 2, 3}});
    image.Attach(&server);
    server.Serve(image, screen.DC(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 10, 0, 1);
    const Bytes imageBits = BitmapBytes(image.m_pImageBitmap);
    const Bytes maskBits = BitmapBytes(image.m_pMaskBitmap);
    for (int x = 0; x < 10; ++x) {
      const bool transparent = x == 0 || x == 9;
      EXPECT_EQ(PaletteIndexAt(imageBits, s.format, 10, x, 0), transparent ? 0 : s.nearestWhite)
          << x;
      EXPECT_EQ(PaletteIndexAt(maskBits, s.format, 10, x, 0),
                transparent ? s.allOnes : s.nearestWhite)
          << x;
    }
    // A one-bit row, width 10 in 2 bytes: set bits black, clear ones white, no diffusion.
    CTWImage mono(screen.DC(), CRect(0, 0, 10, 1), -1, 0);
    CRowServer bits(10, 1);
    mono.Attach(&bits);
    bits.Serve(mono, screen.DC(), {0x81, 0x02}, 2, 0, 1);
    const Bytes monoBits = BitmapBytes(mono.m_pImageBitmap);
    for (int x = 0; x < 10; ++x) {
      const bool set = x == 0 || x == 7 || x == 9;
      EXPECT_EQ(PaletteIndexAt(monoBits, s.format, 10, x, 0), set ? 0 : s.nearestWhite) << x;
    }
    EXPECT_EQ(ChannelErrors(mono, twdisplay::kRedError, 2)[1], 0);
  }
}

TEST(PaletteDiffusion, SolidBlackAndWhiteStaySolidAndBrightChannelsClamp) {
  CScreenScope screen(ScreenFormat::Bits8);
  CTWImage::CreateITable(screen.DC());
  CTWImage image(screen.DC(), CRect(0, 0, 4, 3), -1, 0);
  CRowServer server(4, 24);
  image.Attach(&server);
  // Black looks up cell 0 and white (clamped to 255) cell 0xFFF; both are exact palette colours.
  server.Serve(image, screen.DC(), GreyRow({0, 255, 0, 255}), 12, 0, 1);
  server.Serve(image, screen.DC(), GreyRow({255, 0, 255, 0}), 12, 1, 1);
  EXPECT_EQ(LineOf(image, 4, ScreenFormat::Bits8, 0), Bytes({0, kCubeWhite, 0, kCubeWhite}));
  EXPECT_EQ(LineOf(image, 4, ScreenFormat::Bits8, 1), Bytes({kCubeWhite, 0, kCubeWhite, 0}));
  EXPECT_EQ(ChannelErrors(image, twdisplay::kGreenError, 5), std::vector<int>(5, 0));
  // Every channel at 248 or more clamps to 255 and takes white, the error staying small.
  server.Serve(image, screen.DC(), {248, 250, 252, 255, 249, 248, 251, 251, 251, 248, 248, 248}, 12,
               2, 1);
  EXPECT_EQ(LineOf(image, 4, ScreenFormat::Bits8, 2), Bytes(4, kCubeWhite));
}

TEST(PaletteDiffusion, DitherMethodChangesNoPixel) {
  CScreenScope screen(ScreenFormat::Bits8);
  CTWImage::CreateITable(screen.DC());
  Bytes results[3];
  for (int method = 0; method < 3; ++method) {
    CTWImage image(screen.DC(), CRect(0, 0, 5, 1), -1, 0);
    CRowServer server(5, 24);
    image.Attach(&server);
    image.SetDitherMethod(CTWImage::DitherMethod(method));
    server.Serve(image, screen.DC(), GreyRow({10, 70, 130, 190, 250}), 15, 0, 1);
    results[method] = LineOf(image, 5, ScreenFormat::Bits8, 0);
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
}

// Whole images against the reference model.

enum class SourceKind { kTrueColour, kIndexed, kTransparent };

struct ModelCase {
  const char* name;
  ScreenFormat format;
  SourceKind kind;
  int repeat;  // lines each source row fills, as interlaced pictures do
};

constexpr int kWidth = 29, kRows = 17;
constexpr int kTransparentIndex = 5;

ModelColor SourceColour(int x, int y) {
  return {(x * 29 + y * 7) % 256, (x * 5 + y * 23 + x * y) % 256, (x * 37 + y * 11) % 256};
}

std::vector<std::vector<int>> SourceTable() {
  std::vector<std::vector<int>> rgb;
  for (int k = 0; k < 40; ++k)
    rgb.push_back({(k * 67) % 256, (k * 131 + 40) % 256, (k * 29) % 256});
  return rgb;
}

int SourceIndex(int x, int y, bool withTransparency) {
  if (withTransparency && (x / 3 + y) % 5 == 0) return kTransparentIndex;
  const int index = (x * 7 + y * 3) % 40;
  return withTransparency && index == kTransparentIndex ? 6 : index;
}

class WholeImages : public testing::TestWithParam<ModelCase> {};

TEST_P(WholeImages, MatchTheReferenceModel) {
  const ModelCase& c = GetParam();
  CScreenScope screen(c.format);
  CTWImage::CreateITable(screen.DC());
  const bool transparent = c.kind == SourceKind::kTransparent;
  const int height = kRows * c.repeat;
  CTWImage image(screen.DC(), CRect(0, 0, kWidth, height), transparent ? kTransparentIndex : -1, 0);
  CRowServer server(kWidth, c.kind == SourceKind::kTrueColour ? 24 : 8);
  const std::vector<std::vector<int>> table = SourceTable();
  server.SetTable(table);
  image.Attach(&server);

  // Source rows and what the model sees, each source row once per line it fills.
  const int stride = c.kind == SourceKind::kTrueColour ? 3 * kWidth + 1 : kWidth + 3;
  Bytes rows(size_t(stride) * kRows, 0xEE);
  std::vector<std::vector<ModelPixel>> lines;
  for (int y = 0; y < kRows; ++y) {
    std::vector<ModelPixel> line;
    for (int x = 0; x < kWidth; ++x) {
      BYTE* p = rows.data() + size_t(stride) * y;
      if (c.kind == SourceKind::kTrueColour) {
        const ModelColor colour = SourceColour(x, y);
        p[3 * x] = BYTE(colour.b);
        p[3 * x + 1] = BYTE(colour.g);
        p[3 * x + 2] = BYTE(colour.r);
        line.push_back({false, colour});
      } else {
        const int index = SourceIndex(x, y, transparent);
        p[x] = BYTE(index);
        const std::vector<int>& rgb = table[index];
        line.push_back({transparent && index == kTransparentIndex, {rgb[2], rgb[1], rgb[0]}});
      }
    }
    for (int k = 0; k < c.repeat; ++k) lines.push_back(line);
  }
  // Batches of 1, 2, 3, ... rows, as a banded decoder would hand them over.
  for (int first = 0, batch = 1; first < kRows; first += batch, ++batch) {
    const int count = std::min(batch, kRows - first);
    const Bytes part(rows.begin() + size_t(stride) * first,
                     rows.begin() + size_t(stride) * (first + count));
    server.Serve(image, screen.DC(), part, stride, first * c.repeat, count, c.repeat);
  }

  ModelPalette palette;
  const PALETTEENTRY* entries =
      c.format == ScreenFormat::Bits8 ? g_systemPalette256 : g_systemPalette16;
  const int count = c.format == ScreenFormat::Bits8 ? 256 : 16;
  for (int k = 0; k < count; ++k)
    palette.entries.push_back({entries[k].peBlue, entries[k].peGreen, entries[k].peRed});
  const bool shifts = c.kind == SourceKind::kTrueColour && c.format == ScreenFormat::Bits8;
  const ModelResult model =
      DitherModel(lines, palette, shifts ? ModelRounding::kFloor : ModelRounding::kTowardZero);

  const Bytes imageBits = BitmapBytes(image.m_pImageBitmap);
  const Bytes maskBits = transparent ? BitmapBytes(image.m_pMaskBitmap) : Bytes();
  int mismatches = 0;
  for (int y = 0; y < height && mismatches < 5; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int got = PaletteIndexAt(imageBits, c.format, kWidth, x, y);
      if (got != model.image[y][x]) {
        ADD_FAILURE() << "image pixel " << x << "," << y << ": " << got << " model "
                      << model.image[y][x];
        ++mismatches;
      }
      if (transparent) {
        const int mask = PaletteIndexAt(maskBits, c.format, kWidth, x, y);
        if (mask != model.mask[y][x]) {
          ADD_FAILURE() << "mask pixel " << x << "," << y << ": " << mask << " model "
                        << model.mask[y][x];
          ++mismatches;
        }
      }
    }
  }
}

const ModelCase kModelCases[] = {
    {"TrueColourOn8", ScreenFormat::Bits8, SourceKind::kTrueColour, 1},
    {"IndexedOn8", ScreenFormat::Bits8, SourceKind::kIndexed, 1},
    {"TransparentOn8", ScreenFormat::Bits8, SourceKind::kTransparent, 1},
    {"TransparentOn8Repeated", ScreenFormat::Bits8, SourceKind::kTransparent, 2},
    {"TrueColourOn4", ScreenFormat::Bits4, SourceKind::kTrueColour, 1},
    {"IndexedOn4", ScreenFormat::Bits4, SourceKind::kIndexed, 1},
    {"TransparentOn4", ScreenFormat::Bits4, SourceKind::kTransparent, 1},
    {"TrueColourOnPlanar", ScreenFormat::Bits4Planar, SourceKind::kTrueColour, 1},
    {"IndexedOnPlanar", ScreenFormat::Bits4Planar, SourceKind::kIndexed, 1},
    {"TransparentOnPlanar", ScreenFormat::Bits4Planar, SourceKind::kTransparent, 1},
    {"TrueColourOnPlanarRepeated", ScreenFormat::Bits4Planar, SourceKind::kTrueColour, 3},
};

INSTANTIATE_TEST_SUITE_P(Screens, WholeImages, testing::ValuesIn(kModelCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
