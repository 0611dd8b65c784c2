// The colour operations: exact colours for each unit and range end, identity values, statuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/imaging/test_pictures.h"

namespace {

using Operation = std::function<int(pBITMAPHANDLE)>;

// Binds the angle into a callable that takes just the handle, so that operations with different
// parameters fit one table. The value is captured by copy and outlives this call. Angles wrap, so
// 480 acts as 120 and no angle is out of range.
Operation Hue(int v) {
  return [v](pBITMAPHANDLE p) { return L_ChangeBitmapHue(p, v); };
}
// From -1000 to 1000, scaling each channel's distance from the luma. For (100, 150, 200) the luma
// is 141; at 1000 the distances double, giving 59, 159 and 259, which is clamped to 255.
Operation Saturation(int v) {
  return [v](pBITMAPHANDLE p) { return L_ChangeBitmapSaturation(p, v); };
}
// From -1000 to 1000, spreading values about the middle, 127.5. At 500 the spread doubles: 100
// becomes 127.5 - 55 = 72.5, rounded to 73, and 200 passes 255 and is clamped.
Operation Contrast(int v) {
  return [v](pBITMAPHANDLE p) { return L_ChangeBitmapContrast(p, v); };
}
// From -1000 to 1000. Positive values move a channel toward white by that share of its headroom:
// at 500, 100 becomes 100 + 155 / 2, rounded to 178. Negative ones scale it toward black.
Operation Intensity(int v) {
  return [v](pBITMAPHANDLE p) { return L_ChangeBitmapIntensity(p, v); };
}
// In hundredths, so 100 is neutral. At 200 the exponent is 1/2: 255 * sqrt(64 / 255) gives 128; at
// 50 it is 2, which takes 128 back to 64.
Operation Gamma(UINT v) {
  return [v](pBITMAPHANDLE p) { return L_GammaCorrectBitmap(p, v); };
}
// Inversion takes no value, so the engine function already has the signature of an Operation and
// needs no lambda.
Operation Invert() { return L_InvertBitmap; }

struct ColorCase {
  const char* name;
  Operation op;
  COLORREF before;
  COLORREF after;
};

// Hue turns keep a colour's largest and smallest channel values and move only where they sit. (50,
// 200, 100) has hue 140; 60 more makes 200, between cyan and blue, so blue takes 200, red stays at
// 50 and green lands on 150. The luma weights are 0.299, 0.587 and 0.114, hence 76 for pure red.
const ColorCase kColorCases[] = {
    {"hue 180 of red is cyan", Hue(180), RGB(255, 0, 0), RGB(0, 255, 255)},
    {"hue 180 of green is magenta", Hue(180), RGB(0, 255, 0), RGB(255, 0, 255)},
    {"hue 120 of red is green", Hue(120), RGB(255, 0, 0), RGB(0, 255, 0)},
    {"hue -120 of red is blue", Hue(-120), RGB(255, 0, 0), RGB(0, 0, 255)},
    {"hue 480 is hue 120", Hue(480), RGB(255, 0, 0), RGB(0, 255, 0)},
    {"hue 60 of red is yellow", Hue(60), RGB(255, 0, 0), RGB(255, 255, 0)},
    {"hue 60 of a green-led colour", Hue(60), RGB(50, 200, 100), RGB(50, 150, 200)},
    {"hue 60 of a blue-led colour", Hue(60), RGB(100, 50, 200), RGB(200, 50, 150)},
    {"hue keeps a grey", Hue(90), Grey(90), Grey(90)},
    {"hue keeps lightest and darkest channels", Hue(180), RGB(200, 100, 50), RGB(50, 150, 200)},
    {"saturation -1000 of red is its luma", Saturation(-1000), RGB(255, 0, 0), Grey(76)},
    {"saturation -1000 of a green", Saturation(-1000), RGB(10, 200, 30), Grey(124)},
    {"saturation 1000 doubles the distance from luma", Saturation(1000), RGB(100, 150, 200),
     RGB(59, 159, 255)},
    {"invert", Invert(), RGB(10, 20, 30), RGB(245, 235, 225)},
    {"intensity 1000 is white", Intensity(1000), RGB(10, 20, 30), Grey(255)},
    {"intensity -1000 is black", Intensity(-1000), RGB(10, 20, 30), Grey(0)},
    {"intensity 500 halves the headroom", Intensity(500), Grey(100), Grey(178)},
    {"intensity -500 halves the value", Intensity(-500), Grey(100), Grey(50)},
    {"contrast -1000 is flat grey", Contrast(-1000), RGB(10, 200, 30), Grey(128)},
    {"contrast 1000 thresholds below", Contrast(1000), RGB(127, 128, 0), RGB(0, 255, 0)},
    {"contrast 500 doubles the spread", Contrast(500), RGB(100, 200, 128), RGB(73, 255, 129)},
    {"gamma 200 brightens", Gamma(200), Grey(64), Grey(128)},
    {"gamma 50 darkens", Gamma(50), Grey(128), Grey(64)},
};

TEST(ColorAdjustTest, EachOperationGivesTheExpectedColour) {
  for (const ColorCase& c : kColorCases) {
    // One pixel at 24 bits stores each channel exactly, so a difference can only come from the
    // operation and not from a palette or a rounded depth.
    CTestPicture picture(1, 1, 24, std::vector<COLORREF>{c.before});
    ASSERT_EQ(c.op(picture.get()), L_SUCCESS) << c.name;
    EXPECT_EQ(picture.ColorAt(0, 0), c.after) << c.name;
  }
}

struct IdentityCase {
  const char* name;
  Operation op;
};

TEST(ColorAdjustTest, TheNeutralValuesChangeNothing) {
  const IdentityCase cases[] = {
      {"gamma 100", Gamma(100)},       {"contrast 0", Contrast(0)}, {"intensity 0", Intensity(0)},
      {"saturation 0", Saturation(0)}, {"hue 0", Hue(0)},           {"hue 360", Hue(360)},
      {"hue -720", Hue(-720)}};
  std::vector<COLORREF> colors;
  for (int i = 0; i < 64; ++i) colors.push_back(RGB(i * 4, 255 - i * 3, (i * 37) & 255));
  for (const IdentityCase& c : cases) {
    for (int bits : {8, 16, 24, 32}) {
      CTestPicture picture(8, 8, bits, colors);
      // The baseline is read back from the picture, not taken from the input list, because 16 bits
      // and the 8-bit palette may already have changed the colours on storing.
      const std::vector<DWORD> before = picture.Raw();
      ASSERT_EQ(c.op(picture.get()), L_SUCCESS) << c.name << " at " << bits;
      EXPECT_EQ(picture.Raw(), before) << c.name << " at " << bits;
    }
  }
}

TEST(ColorAdjustTest, InvertTwiceRestoresEveryDepth) {
  std::vector<COLORREF> colors;
  for (int i = 0; i < 12; ++i) colors.push_back(RGB(i * 20, 255 - i * 20, i * 7));
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    CTestPicture picture(4, 3, bits, colors);
    const std::vector<COLORREF> before = picture.Colors();
    ASSERT_EQ(L_InvertBitmap(picture.get()), L_SUCCESS);
    // Only 24 and 32 bits hold the input exactly, so the exact inverse is checked there alone:
    // pixel 1 is (20, 235, 7) and becomes (235, 20, 248). Lower depths must merely come back to
    // what they stored.
    if (bits >= 24) {
      EXPECT_EQ(picture.ColorAt(1, 0), RGB(235, 20, 248)) << bits;
    }
    ASSERT_EQ(L_InvertBitmap(picture.get()), L_SUCCESS);
    EXPECT_EQ(picture.Colors(), before) << bits;
  }
}

TEST(ColorAdjustTest, APalettePictureChangesItsPaletteAndKeepsItsIndices) {
  CTestPicture picture(2, 1, 8, std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0)},
                       {RGB(255, 0, 0), RGB(0, 255, 0)});
  const std::vector<DWORD> indices = picture.Raw();
  ASSERT_EQ(L_ChangeBitmapHue(picture.get(), 180), L_SUCCESS);
  // Unchanged indices with changed colours prove that the operation rewrote the palette entries
  // and left the pixels alone.
  EXPECT_EQ(picture.Raw(), indices);
  EXPECT_EQ(picture.Colors(), (std::vector<COLORREF>{RGB(0, 255, 255), RGB(255, 0, 255)}));
}

TEST(ColorAdjustTest, DesaturatingMakesThePictureGrey) {
  CTestPicture picture(2, 1, 24, std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255)});
  EXPECT_FALSE(picture.handle().Flags & L_BITMAP_GREY);
  ASSERT_EQ(L_ChangeBitmapSaturation(picture.get(), -1000), L_SUCCESS);
  // The operation has to bring the grey flag up to date itself: red and blue have become greys of
  // different lightness, and no reload would set the flag.
  EXPECT_TRUE(picture.handle().Flags & L_BITMAP_GREY);
}

struct RefusedCase {
  const char* name;
  Operation op;
};

// Hue has no row here because its angles wrap. The other values lie outside their ranges and must
// be refused before any pixel is written, not clamped to the nearest limit.
TEST(ColorAdjustTest, ValuesOutOfRangeAreRefusedAndChangeNothing) {
  const RefusedCase cases[] = {{"contrast 1001", Contrast(1001)},
                               {"contrast -1001", Contrast(-1001)},
                               {"intensity 1001", Intensity(1001)},
                               {"saturation -2000", Saturation(-2000)},
                               {"gamma 0", Gamma(0)}};
  for (const RefusedCase& c : cases) {
    CTestPicture picture(1, 1, 24, std::vector<COLORREF>{RGB(1, 2, 3)});
    EXPECT_EQ(c.op(picture.get()), L_ERROR_INV_PARAMETER) << c.name;
    EXPECT_EQ(picture.ColorAt(0, 0), RGB(1, 2, 3)) << c.name;
  }
}

TEST(ColorAdjustTest, AHandleWithoutPixelsIsRefused) {
  const Operation ops[] = {Hue(10),       Saturation(10), Contrast(10),
                           Intensity(10), Gamma(120),     Invert()};
  LBITMAPHANDLE empty;
  // This handle has a size and a depth but no pixel memory. The operations get values within their
  // ranges, so the refusal can only be due to the handle; null must give the same status.
  L_InitBitmap(&empty, 2, 2, 24);
  for (const Operation& op : ops) {
    EXPECT_EQ(op(&empty), L_ERROR_NO_BITMAP);
    EXPECT_EQ(op(nullptr), L_ERROR_NO_BITMAP);
  }
}

}  // namespace
