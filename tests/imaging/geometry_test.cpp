// Rotation, mirroring and rectangle copies: exact pixels on small pictures at every depth.
#include <gtest/gtest.h>

#include <string>

#include "tests/imaging/test_pictures.h"

namespace {

// The 4- and 8-bit pictures can show just these colours, so the list includes the white that fills
// uncovered canvas and the 200, 100, 50 of the diamond test.
const std::initializer_list<COLORREF> kLetterPalette = {
    RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),     RGB(255, 255, 0),
    RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 255), RGB(200, 100, 50)};

// One turn of the picture: width and height are the size expected afterwards, and expected lists
// the shown rows from the top, separated by spaces.
struct RotateCase {
  int angle;
  int resize;
  int width, height;
  const char* expected;
};

// The 3 x 2 picture "ABC DEF"; angles count counter-clockwise.
const RotateCase kRotateCases[] = {
    {90, 1, 2, 3, "CF BE AD"},
    {180, 1, 3, 2, "FED CBA"},
    {270, 1, 2, 3, "DA EB FC"},
    {-90, 1, 2, 3, "DA EB FC"},
    {450, 1, 2, 3, "CF BE AD"},
    {-270, 1, 2, 3, "CF BE AD"},
    {0, 1, 3, 2, "ABC DEF"},
    {360, 0, 3, 2, "ABC DEF"},
    {180, 0, 3, 2, "FED CBA"},
    // Without resizing the turned 2 x 3 picture is centred on the 3 x 2 canvas, half a pixel up
    // and left as the sides differ by one; the cut rows go, the uncovered column is white.
    {90, 0, 3, 2, "BEW ADW"},
    {270, 0, 3, 2, "EBW FCW"},
};

// The parameter is the bit depth. Depth 1 is left to the bitonal tests, as two colours cannot tell
// six letters apart.
class RotateTest : public ::testing::TestWithParam<int> {};

TEST_P(RotateTest, QuarterTurnsAreExactAtEveryDepth) {
  for (const RotateCase& c : kRotateCases) {
    // The turn works in place, so each case starts from a fresh picture. For 90 degrees the right
    // column C, F becomes the top row, then B, E, then A, D, giving "CF BE AD".
    CTestPicture picture(3, 2, GetParam(), Letters("ABC DEF"), kLetterPalette);
    ASSERT_EQ(L_RotateBitmap(picture.get(), c.angle, c.resize), L_SUCCESS) << c.angle;
    EXPECT_EQ(picture.width(), c.width) << c.angle << " resize " << c.resize;
    EXPECT_EQ(picture.height(), c.height) << c.angle << " resize " << c.resize;
    EXPECT_EQ(picture.Colors(), Letters(c.expected)) << c.angle << " resize " << c.resize;
  }
}

TEST_P(RotateTest, FortyFiveDegreesWithResizeGrowsTheCanvasToAFullDiamond) {
  // Pixel centres within the turned 3 x 3 square are those with |dx| + |dy| <= 2 from the centre.
  CTestPicture picture(3, 3, GetParam(), Letters("XXX XXX XXX"), kLetterPalette);
  // The diagonal of a 3 x 3 square is 3 * 1.414 = 4.24, so the canvas becomes 5 x 5. Of its 25
  // pixels 13 lie in the diamond, in rows of 1, 3, 5, 3 and 1, and the rest are white.
  ASSERT_EQ(L_RotateBitmap(picture.get(), 45, 1), L_SUCCESS);
  EXPECT_EQ(picture.width(), 5);
  EXPECT_EQ(picture.height(), 5);
  if (GetParam() == 16) return;  // 200, 100, 50 is not a 5-5-5 colour; the shape is checked above
  EXPECT_EQ(picture.Colors(), Letters("WWXWW WXXXW XXXXX WXXXW WWXWW"));
}

// The turned square reaches 2.12 from the centre along each axis, and the corners of the 3 x 3
// canvas have |dx| + |dy| = 2. They are still covered, so no white appears. Pure red is exact in
// 5-5-5 as well, so no depth needs an exception.
TEST_P(RotateTest, FortyFiveDegreesWithoutResizeKeepsTheCanvas) {
  CTestPicture picture(3, 3, GetParam(), Letters("AAA AAA AAA"), kLetterPalette);
  ASSERT_EQ(L_RotateBitmap(picture.get(), -45, 0), L_SUCCESS);
  EXPECT_EQ(picture.width(), 3);
  EXPECT_EQ(picture.height(), 3);
  EXPECT_EQ(picture.Colors(), Letters("AAA AAA AAA"));
}

struct MirrorCase {
  const char* name;
  int (*op)(pBITMAPHANDLE);
  const char* expected;
};

TEST_P(RotateTest, FlipIsTopBottomAndReverseIsLeftRight) {
  // The rows have no symmetry, so swapping the two operations, or doing both at once, would give a
  // different string.
  const MirrorCase cases[] = {{"flip", L_FlipBitmap, "CEF ABD"},
                              {"reverse", L_ReverseBitmap, "DBA FEC"}};
  for (const MirrorCase& c : cases) {
    CTestPicture picture(3, 2, GetParam(), Letters("ABD CEF"), kLetterPalette);
    ASSERT_EQ(c.op(picture.get()), L_SUCCESS) << c.name;
    EXPECT_EQ(picture.Colors(), Letters(c.expected)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, RotateTest, ::testing::Values(4, 8, 16, 24, 32),
                         [](const auto& depth) { return std::to_string(depth.param) + "bits"; });

// At 1 bit pixels share bytes: a 9-pixel row spans two.
TEST(BitonalGeometryTest, ReverseAndHalfTurnCrossByteBoundaries) {
  // One value per pixel, top row first. The ninth pixel of each row sits alone in the second byte,
  // so reversing whole bytes without shifting would put it in the wrong place.
  const std::vector<DWORD> rows = {1, 1, 0, 1, 0, 0, 1, 0, 1,  //
                                   0, 0, 0, 0, 0, 0, 0, 0, 1};
  CTestPicture reversed(9, 2, 1);
  reversed.SetRaw(rows);
  ASSERT_EQ(L_ReverseBitmap(reversed.get()), L_SUCCESS);
  EXPECT_EQ(reversed.Raw(), (std::vector<DWORD>{1, 0, 1, 0, 0, 1, 0, 1, 1,  //
                                                1, 0, 0, 0, 0, 0, 0, 0, 0}));
  CTestPicture turned(9, 2, 1);
  turned.SetRaw(rows);
  ASSERT_EQ(L_RotateBitmap(turned.get(), 180, 0), L_SUCCESS);
  EXPECT_EQ(turned.Raw(), (std::vector<DWORD>{1, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                              1, 0, 1, 0, 0, 1, 0, 1, 1}));
  // The right column becomes the top row of a 2 x 9 picture: first 1, 1 from the two ninth pixels,
  // then 0, 0 and 1, 0, down to 1, 0 from the left column.
  CTestPicture quarter(9, 2, 1);
  quarter.SetRaw(rows);
  ASSERT_EQ(L_RotateBitmap(quarter.get(), 90, 1), L_SUCCESS);
  ASSERT_EQ(quarter.width(), 2);
  EXPECT_EQ(quarter.Raw(),
            (std::vector<DWORD>{1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}));
}

// Raw pixels that differ from their neighbours at every depth, for pictures of any size.
std::vector<DWORD> Pattern(int width, int height, int bits) {
  std::vector<DWORD> raw;
  // The mask keeps to bits that carry colour: 24 of the 32 at the top depth and 15 of the 16 in
  // 5-5-5, so the raw values can be compared exactly after a turn.
  const DWORD mask = bits >= 24 ? 0xFFFFFF : bits == 16 ? 0x7FFF : (1u << bits) - 1;
  unsigned x = 7;
  for (int i = 0; i < width * height; ++i) {
    // A congruential generator that wraps at 32 bits. Its lowest bits repeat after very few steps
    // (bit 0 merely alternates), so the value is taken from bit 8 up. The fixed seed gives the
    // same pixels on every run.
    x = x * 1103515245u + 12345u;
    raw.push_back((x >> 8) & mask);
  }
  return raw;
}

struct SizeCase {
  int width, height;
};

// Odd sizes for partly used bytes; 600 crosses the quarter turn's tiles of 512.
const SizeCase kTurnSizes[] = {{1, 1}, {9, 2}, {17, 5}, {600, 3}, {3, 600}};

TEST(QuarterTurnTest, TurnsComposeExactlyAtEverySizeAndDepth) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    for (const SizeCase& size : kTurnSizes) {
      const std::vector<DWORD> raw = Pattern(size.width, size.height, bits);
      CTestPicture quarters(size.width, size.height, bits);
      quarters.SetRaw(raw);
      // Resizing is on so that no turn cuts pixels away; 600 x 3 becomes 3 x 600 and back, twice,
      // and must end as it began.
      for (int i = 0; i < 4; ++i) ASSERT_EQ(L_RotateBitmap(quarters.get(), 90, 1), L_SUCCESS);
      EXPECT_EQ(quarters.Raw(), raw) << bits << " bits, " << size.width << " x " << size.height;

      CTestPicture half(size.width, size.height, bits), mirrored(size.width, size.height, bits);
      half.SetRaw(raw);
      mirrored.SetRaw(raw);
      // A half turn equals a flip followed by a reverse, so two separate operations check each
      // other without a table of expected pixels.
      ASSERT_EQ(L_RotateBitmap(half.get(), 180, 0), L_SUCCESS);
      ASSERT_EQ(L_FlipBitmap(mirrored.get()), L_SUCCESS);
      ASSERT_EQ(L_ReverseBitmap(mirrored.get()), L_SUCCESS);
      EXPECT_EQ(half.Raw(), mirrored.Raw())
          << bits << " bits, " << size.width << " x " << size.height;

      CTestPicture back(size.width, size.height, bits), forth(size.width, size.height, bits);
      back.SetRaw(raw);
      forth.SetRaw(raw);
      // A quarter turn clockwise must equal three counter-clockwise ones, which also checks how
      // negative angles are brought into range.
      ASSERT_EQ(L_RotateBitmap(back.get(), -90, 1), L_SUCCESS);
      for (int i = 0; i < 3; ++i) ASSERT_EQ(L_RotateBitmap(forth.get(), 90, 1), L_SUCCESS);
      EXPECT_EQ(back.Raw(), forth.Raw()) << bits << " bits, " << size.width << " x " << size.height;
    }
  }
}

TEST(BilinearRotationTest, TheCentreOfATurnedCheckerboardIsTheMeanOfItsFour) {
  // 2 * 1.414 = 2.83 gives a 3 x 3 canvas, whose middle pixel falls on the corner shared by all
  // four source pixels. Two black and two white average 127.5, which rounds to 128.
  CTestPicture picture(2, 2, 24, Letters("KW WK"));
  ASSERT_EQ(L_RotateBitmap(picture.get(), 45, 1), L_SUCCESS);
  ASSERT_EQ(picture.width(), 3);
  EXPECT_EQ(picture.ColorAt(1, 1), Grey(128));
}

TEST(RotationStatusTest, AHandleWithoutPixelsIsRefused) {
  LBITMAPHANDLE empty;
  // This handle has a size and a depth but no pixels, so a check of the dimensions alone would let
  // it through.
  L_InitBitmap(&empty, 3, 2, 24);
  EXPECT_EQ(L_RotateBitmap(&empty, 90, 1), L_ERROR_NO_BITMAP);
  EXPECT_EQ(L_RotateBitmap(nullptr, 90, 1), L_ERROR_NO_BITMAP);
  EXPECT_EQ(L_FlipBitmap(&empty), L_ERROR_NO_BITMAP);
  EXPECT_EQ(L_ReverseBitmap(nullptr), L_ERROR_NO_BITMAP);
}

// A rectangle to copy and the picture it should give. Parts of the rectangle beyond the source
// come out black: column 2, row 1, 3 x 3 reaches one column and one row too far, so the top row is
// KKK and the last column is K.
struct CopyCase {
  const char* name;
  int col, row, width, height;  // stored coordinates: row 0 is the bottom row
  int preparedBits;             // 0: the source's depth
  const char* expected;         // as shown
};

// From the 4 x 3 picture "ABCD EFAB CDEF" (shown), whose stored row 0 is "CDEF".
const CopyCase kCopyCases[] = {
    {"inside", 1, 0, 2, 2, 0, "FA DE"},
    {"whole", 0, 0, 4, 3, 0, "ABCD EFAB CDEF"},
    {"past the right and top edges", 2, 1, 3, 3, 0, "KKK CDK ABK"},
    {"before the left edge", -1, 2, 2, 1, 0, "KA"},
    {"into a depth of its own", 0, 0, 2, 1, 8, "CD"},
};

TEST(CopyBitmapRectTest, CopiesTheStoredRectangle) {
  for (const CopyCase& c : kCopyCases) {
    CTestPicture source(4, 3, 24, Letters("ABCD EFAB CDEF"));
    LBITMAPHANDLE dest;
    // The depth given here decides the result: 0 takes over the source's 24 bits, while 8 makes
    // the copy convert its colours.
    L_InitBitmap(&dest, c.width, c.height, c.preparedBits);
    ASSERT_EQ(L_CopyBitmapRect(&dest, source.get(), c.col, c.row, c.width, c.height), L_SUCCESS)
        << c.name;
    EXPECT_EQ(dest.Width, c.width) << c.name;
    EXPECT_EQ(dest.Height, c.height) << c.name;
    EXPECT_EQ(dest.BitsPerPixel, c.preparedBits ? c.preparedBits : 24) << c.name;
    std::vector<COLORREF> shown;
    for (int y = 0; y < dest.Height; ++y)
      for (int x = 0; x < dest.Width; ++x)
        shown.push_back(L_GetPixelColor(&dest, dest.Height - 1 - y, x));
    EXPECT_EQ(shown, Letters(c.expected)) << c.name;
    L_FreeBitmap(&dest);
  }
}

TEST(CopyBitmapRectTest, ARectangleOutsideTheSourceIsRefusedAndChangesNothing) {
  CTestPicture source(4, 3, 24, Letters("ABCD EFAB CDEF"));
  LBITMAPHANDLE dest;
  L_InitBitmap(&dest, 2, 2, 0);
  // Column 4 is the first one past a 4-pixel row, so nothing overlaps; the partly overlapping
  // cases above succeed. The second call has no width. Neither may allocate, so there is nothing
  // to free here.
  EXPECT_EQ(L_CopyBitmapRect(&dest, source.get(), 4, 0, 2, 2), L_ERROR_INV_PARAMETER);
  EXPECT_EQ(L_CopyBitmapRect(&dest, source.get(), 0, 0, 0, 2), L_ERROR_INV_PARAMETER);
  EXPECT_FALSE(dest.Flags & L_BITMAP_ALLOCATED);
}

}  // namespace
