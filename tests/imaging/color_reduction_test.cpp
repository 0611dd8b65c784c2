// Colour resolution: nearest colour against error diffusion, the caller's palette, the optimised
// palette and the fixed ones, and the direct depths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gdi/system_palette.h"
#include "tests/imaging/test_pictures.h"

namespace {

// Eight greys from black to white, 255 * i / 7 rounded.
std::vector<COLORREF> GreyRamp() {
  std::vector<COLORREF> out;
  // Adding 3 before dividing by 7 rounds to the nearest instead of down, giving 0, 36, 73, 109,
  // 146, 182, 219 and 255. The expected colours in the tests below depend on these exact values.
  for (int i = 0; i < 8; ++i) out.push_back(Grey((i * 255 + 3) / 7));
  return out;
}

const COLORREF K = Grey(0), W = Grey(255), M = Grey(128);

struct ReductionCase {
  const char* name;
  int bits;
  UINT flags;
  std::vector<RGBQUAD> palette;  // given entries, empty for none
  UINT count;
  std::vector<COLORREF> expected;
};

// After the fourth pixel turns white at about 148, its error of -107 takes 47 from the next: 146
// falls to 99 and becomes black, which is why white is followed by black again. With the three
// given greys, the limits lie halfway between entries, near 64 and 191, so 73 and 182 both go to
// the middle grey.
const ReductionCase kRampCases[] = {
    {"1 bit, nearest: a threshold at the middle",
     1,
     L_CRF_NEAREST,
     {},
     0,
     {K, K, K, K, W, W, W, W}},
    // 36 and 73 carry 7/16 of their error right until 109 + 38 reaches white, and so on.
    {"1 bit, error diffusion", 1, L_CRF_DIFFUSION, {}, 0, {K, K, K, W, K, W, W, W}},
    {"1 bit, no method named diffuses", 1, 0, {}, 0, {K, K, K, W, K, W, W, W}},
    {"4 bits, the given three greys, nearest",
     4,
     L_CRF_USER_PALETTE | L_CRF_NEAREST,
     {{0, 0, 0, 0}, {128, 128, 128, 0}, {255, 255, 255, 0}},
     3,
     {K, K, M, M, M, M, W, W}},
    {"the given palette outranks the optimised one",
     4,
     L_CRF_OPTIMIZED | L_CRF_USER_PALETTE | L_CRF_NEAREST,
     {{0, 0, 0, 0}, {128, 128, 128, 0}, {255, 255, 255, 0}},
     3,
     {K, K, M, M, M, M, W, W}},
    {"8 bits of a grey picture: 256 greys, exact", 8, L_CRF_DIFFUSION, {}, 0, GreyRamp()},
    {"24 bits keep the colours", 24, 0, {}, 0, GreyRamp()},
};

TEST(ColorResTest, AGreyRampReducesAsEachMethodSays) {
  for (const ReductionCase& c : kRampCases) {
    CTestPicture picture(8, 1, 24, GreyRamp());
    // The copy keeps the shared case table out of the call's reach. An empty palette is passed as
    // null, not as a pointer to no entries.
    std::vector<RGBQUAD> entries = c.palette;
    // Source and destination are the same handle here, so the engine has to convert in place,
    // replacing depth, palette and pixels together.
    ASSERT_EQ(L_ColorResBitmap(picture.get(), picture.get(), c.bits, c.flags,
                               entries.empty() ? nullptr : entries.data(), c.count, nullptr, 0),
              L_SUCCESS)
        << c.name;
    EXPECT_EQ(picture.handle().BitsPerPixel, c.bits) << c.name;
    EXPECT_EQ(picture.Colors(), c.expected) << c.name;
    // A given palette keeps its own length: nColors is 3 here although 4 bits have room for 16
    // entries.
    if (!c.palette.empty()) {
      EXPECT_EQ(picture.handle().nColors, LONG(c.count)) << c.name;
    }
  }
}

TEST(ColorResTest, AGivenPaletteWithoutACountFillsTheDepth) {
  // White first: the indices follow the given order.
  RGBQUAD entries[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  CTestPicture picture(8, 1, 24, GreyRamp());
  ASSERT_EQ(L_ColorResBitmap(picture.get(), picture.get(), 1, L_CRF_USER_PALETTE | L_CRF_NEAREST,
                             entries, 0, nullptr, 0),
            L_SUCCESS);
  // With a count of 0 the depth decides how many entries are read, two at 1 bit, so the caller's
  // array must be at least that long. White is entry 0, so the four dark greys get index 1.
  EXPECT_EQ(picture.handle().nColors, 2);
  EXPECT_EQ(picture.Raw(), (std::vector<DWORD>{1, 1, 1, 1, 0, 0, 0, 0}));
}

// Grey 100 at 1 bit, by hand in sixteenths: the first pixel's error 100 sends 43 right (the
// second becomes white), 5/16 below and 1/16 below-right; the second's -112 sends 3/16 below-left.
// The bottom row starts 100 + (500 - 336) / 16 = 110: black; its middle reaches 128: white.
TEST(ColorResTest, DiffusionSendsSevenRightThreeBelowLeftFiveBelowOneBelowRight) {
  // The remaining pixels follow the same way: the top right one gets 7/16 of -112 and falls to 51,
  // black. The bottom right one gets shares from both white pixels and ends near 53, black as
  // well.
  CTestPicture picture(3, 2, 24, std::vector<COLORREF>(6, Grey(100)));
  ASSERT_EQ(
      L_ColorResBitmap(picture.get(), picture.get(), 1, L_CRF_DIFFUSION, nullptr, 0, nullptr, 0),
      L_SUCCESS);
  EXPECT_EQ(picture.Colors(), (std::vector<COLORREF>{K, W, K, K, W, K}));
}

TEST(ColorResTest, DiffusionKeepsTheMeanOfFlatGreysAndNearestDoesNot) {
  // The four shares carry the whole error on, so the share of white pixels follows the grey; only
  // what falls off the edges is lost, under a pixel a row.
  for (int grey : {32, 64, 128, 200}) {
    // For grey 32 about 514 of the 4096 pixels should be white, for 128 about 2056. The tolerance
    // of 64 is one pixel for each of the 64 rows.
    CTestPicture picture(64, 64, 24, std::vector<COLORREF>(64 * 64, Grey(grey)));
    ASSERT_EQ(
        L_ColorResBitmap(picture.get(), picture.get(), 1, L_CRF_DIFFUSION, nullptr, 0, nullptr, 0),
        L_SUCCESS);
    int white = 0;
    for (COLORREF c : picture.Colors()) white += c == W;
    EXPECT_NEAR(white, 64 * 64 * grey / 255.0, 64) << grey;
  }
  // Without diffusion every pixel is decided alone: 128 is 127 away from white and 128 away from
  // black, so the whole area turns white and its mean is lost.
  CTestPicture nearest(16, 16, 24, std::vector<COLORREF>(256, Grey(128)));
  ASSERT_EQ(
      L_ColorResBitmap(nearest.get(), nearest.get(), 1, L_CRF_NEAREST, nullptr, 0, nullptr, 0),
      L_SUCCESS);
  EXPECT_EQ(nearest.Colors(), std::vector<COLORREF>(256, W));
}

TEST(ColorResTest, TheFixedColourPalettesAreTheSystemPalettes) {
  const std::vector<COLORREF> colors = {RGB(255, 0, 0), RGB(0, 51, 102), RGB(128, 0, 0),
                                        RGB(192, 192, 192)};
  for (int bits : {4, 8}) {
    CTestPicture picture(4, 1, 24, colors);
    ASSERT_EQ(
        L_ColorResBitmap(picture.get(), picture.get(), bits, L_CRF_NEAREST, nullptr, 0, nullptr, 0),
        L_SUCCESS);
    // The comparison covers order as well as content, as entry i must match entry i. RGBQUAD and
    // PALETTEENTRY store their channels in different orders, so both go through RGB. ASSERT stops
    // at the first wrong entry instead of reporting up to 256.
    const PALETTEENTRY* system = bits == 4 ? g_systemPalette16 : g_systemPalette256;
    ASSERT_EQ(picture.handle().nColors, 1 << bits);
    for (int i = 0; i < (1 << bits); ++i) {
      const RGBQUAD& q = picture.handle().Palette[i];
      ASSERT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue),
                RGB(system[i].peRed, system[i].peGreen, system[i].peBlue));
    }
    // Each colour is in both palettes except the cube colour (0, 51, 102) at 4 bits.
    EXPECT_EQ(picture.ColorAt(0, 0), RGB(255, 0, 0)) << bits;
    EXPECT_EQ(picture.ColorAt(2, 0), RGB(128, 0, 0)) << bits;
    EXPECT_EQ(picture.ColorAt(3, 0), RGB(192, 192, 192)) << bits;
    if (bits == 8) {
      EXPECT_EQ(picture.ColorAt(1, 0), RGB(0, 51, 102));
    }
  }
}

TEST(ColorResTest, AnOptimisedPaletteHoldsAFewColoursExactly) {
  const std::vector<COLORREF> colors = {RGB(200, 30, 40), RGB(20, 180, 90), RGB(40, 60, 220),
                                        RGB(250, 250, 240)};
  std::vector<COLORREF> pixels;
  // The pattern 0, 1, 2, 3, 0, 1, 2 gives the last colour 9 pixels and the others 18 or 19, so the
  // palette must keep a rarer colour too. A period of 7 in rows of 8 also shifts the pattern from
  // row to row.
  for (int i = 0; i < 64; ++i) pixels.push_back(colors[size_t(i % 7 % 4)]);
  for (UINT method : {UINT(L_CRF_NEAREST), UINT(L_CRF_DIFFUSION)}) {
    CTestPicture picture(8, 8, 24, pixels);
    ASSERT_EQ(L_ColorResBitmap(picture.get(), picture.get(), 4, L_CRF_OPTIMIZED | method, nullptr,
                               0, nullptr, 0),
              L_SUCCESS);
    EXPECT_EQ(picture.handle().BitsPerPixel, 4);
    // The depth sets an upper limit only; a picture of four colours need not fill all 16 entries.
    EXPECT_LE(picture.handle().nColors, 16);
    const std::vector<COLORREF> out = picture.Colors();
    for (size_t i = 0; i < out.size(); ++i) {
      // libimagequant works in its own gamma; a channel may move by a step.
      EXPECT_LE(std::abs(GetRValue(out[i]) - GetRValue(pixels[i])), 1) << i;
      EXPECT_LE(std::abs(GetGValue(out[i]) - GetGValue(pixels[i])), 1) << i;
      EXPECT_LE(std::abs(GetBValue(out[i]) - GetBValue(pixels[i])), 1) << i;
    }
  }
}

TEST(ColorResTest, AnOptimisedTwoColourPaletteSplitsARampIntoDarkAndLight) {
  CTestPicture picture(8, 1, 24, GreyRamp());
  ASSERT_EQ(L_ColorResBitmap(picture.get(), picture.get(), 1, L_CRF_OPTIMIZED | L_CRF_NEAREST,
                             nullptr, 0, nullptr, 0),
            L_SUCCESS);
  EXPECT_LE(picture.handle().nColors, 2);
  // Which two colours the optimiser picks is left open. Fixed are only the ends: the darkest pair
  // shares an entry below 128 and the lightest pair one above it, while the middle greys may fall
  // on either side.
  const std::vector<COLORREF> out = picture.Colors();
  EXPECT_LT(GetRValue(out[0]), 128);
  EXPECT_GT(GetRValue(out[7]), 128);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[6], out[7]);
}

TEST(ColorResTest, PalettePicturesExpandToDirectDepthsExactly) {
  // Every channel is 0 or 255, the values that even five bits a channel hold exactly, so the
  // 16-bit case can be compared without a tolerance.
  const std::vector<COLORREF> colors = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
  for (int bits : {16, 24, 32}) {
    CTestPicture picture(3, 1, 4, colors, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255)});
    ASSERT_EQ(L_ColorResBitmap(picture.get(), picture.get(), bits, 0, nullptr, 0, nullptr, 0),
              L_SUCCESS);
    EXPECT_EQ(picture.handle().BitsPerPixel, bits);
    EXPECT_EQ(picture.Colors(), colors) << bits;
  }
}

TEST(ColorResTest, ADifferentDestinationLeavesTheSourceAsItWas) {
  CTestPicture source(8, 1, 24, GreyRamp());
  LBITMAPHANDLE dest;
  // An initialised block without size or depth is enough as destination; the call gives it its
  // dimensions, depth and pixels. It is a plain block, so this test has to free it at the end.
  L_InitBitmap(&dest, 0, 0, 0);
  ASSERT_EQ(L_ColorResBitmap(source.get(), &dest, 1, L_CRF_NEAREST, nullptr, 0, nullptr, 0),
            L_SUCCESS);
  EXPECT_EQ(source.handle().BitsPerPixel, 24);
  EXPECT_EQ(source.Colors(), GreyRamp());
  EXPECT_EQ(dest.BitsPerPixel, 1);
  // Columns 3 and 4 of the ramp are 109 and 146, the two neighbours of the threshold, so they show
  // that the reduced picture really went to the destination.
  EXPECT_EQ(L_GetPixelColor(&dest, 0, 3), K);
  EXPECT_EQ(L_GetPixelColor(&dest, 0, 4), W);
  // A black-and-white palette counts as grey, so the conversion must set the flag on the new
  // picture.
  EXPECT_TRUE(dest.Flags & L_BITMAP_GREY);
  L_FreeBitmap(&dest);
}

TEST(ColorResTest, ADepthTheEngineLacksOrAMissingPictureIsRefused) {
  CTestPicture picture(8, 1, 24, GreyRamp());
  // The engine's depths here are 1, 4, 8, 16, 24 and 32. Asking for 2 must fail before the picture
  // is touched, which matters because source and destination are the same handle.
  EXPECT_EQ(L_ColorResBitmap(picture.get(), picture.get(), 2, 0, nullptr, 0, nullptr, 0),
            L_ERROR_BITS_PER_PIXEL);
  EXPECT_EQ(picture.Colors(), GreyRamp());
  LBITMAPHANDLE empty;
  L_InitBitmap(&empty, 1, 1, 24);
  EXPECT_EQ(L_ColorResBitmap(&empty, &empty, 8, 0, nullptr, 0, nullptr, 0), L_ERROR_NO_BITMAP);
  // A valid source does not help when the destination is null; the status is the same as for a
  // source without pixels.
  EXPECT_EQ(L_ColorResBitmap(picture.get(), nullptr, 8, 0, nullptr, 0, nullptr, 0),
            L_ERROR_NO_BITMAP);
}

}  // namespace
