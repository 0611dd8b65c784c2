// Painting into a memory context: source and destination rectangles, stretching, mirroring,
// clipping, raster operations, palette pictures on palette screens, and printing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/imaging/test_pictures.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

// The expected strings below spell out six rows of six letters, so changing this means rewriting
// them.
constexpr int kSide = 6;
constexpr COLORREF kBackground = RGB(128, 128, 128);

// A kSide x kSide 32-bit target filled with the background.
class CTarget {
 public:
  CTarget() : m_bitmap(kSide, kSide) {
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all{0, 0, kSide, kSide};
    FillRect(m_bitmap.dc(), &all, brush);
    DeleteObject(brush);
  }
  HDC dc() const { return m_bitmap.dc(); }
  // Reads the target from the top row down, the order in which Letters spells a picture.
  std::vector<COLORREF> Colors() const {
    std::vector<COLORREF> out;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) out.push_back(GetPixel(m_bitmap.dc(), x, y));
    return out;
  }

 private:
  ScreenBitmap m_bitmap;
};

// One call of L_PaintDC and the target it should leave. An empty rectangle is passed as a null
// pointer. Rectangles exclude their right and bottom edges, so {1, 1, 3, 3} covers 2 x 2 pixels,
// and swapped edges ask for mirroring.
struct PaintCase {
  const char* name;
  int width, height;
  const char* picture;
  std::optional<RECT> source;
  std::optional<RECT> sourceClip;
  std::optional<RECT> dest;
  std::optional<RECT> clip;
  const char* expected;  // the target, '.' for the background
};

// When halving, target pixels 0 and 1 have their centres at 0.5 and 1.5, which are 1 and 3 in the
// source; rows 1 and 3 of the picture therefore give F, K and C, A. A clip or a source clip hides
// pixels without changing the scale: limiting the source to its lower row leaves CCDD in rows 2
// and 3, where the full doubling would put it.
const PaintCase kPaintCases[] = {
    {"whole picture at its size", 2, 2, "AB CD", std::nullopt, std::nullopt, RECT{1, 1, 3, 3},
     std::nullopt, "...... .AB... .CD... ...... ...... ......"},
    {"no destination: where the source is", 2, 2, "AB CD", std::nullopt, std::nullopt, std::nullopt,
     std::nullopt, "AB.... CD.... ...... ...... ...... ......"},
    {"doubled", 2, 2, "AB CD", std::nullopt, std::nullopt, RECT{0, 0, 4, 4}, std::nullopt,
     "AABB.. AABB.. CCDD.. CCDD.. ...... ......"},
    {"tripled sideways", 2, 2, "AB CD", std::nullopt, std::nullopt, RECT{0, 1, 6, 3}, std::nullopt,
     "...... AAABBB CCCDDD ...... ...... ......"},
    {"halved takes the pixels under the centres", 4, 4, "ABCD EFWK KWFE DCBA", std::nullopt,
     std::nullopt, RECT{0, 0, 2, 2}, std::nullopt, "FK.... CA.... ...... ...... ...... ......"},
    {"a source rectangle", 2, 2, "AB CD", RECT{1, 0, 2, 2}, std::nullopt, RECT{2, 2, 5, 4},
     std::nullopt, "...... ...... ..BBB. ..DDD. ...... ......"},
    {"clipped", 2, 2, "AB CD", std::nullopt, std::nullopt, RECT{0, 0, 4, 4}, RECT{1, 1, 3, 5},
     "...... .AB... .CD... .CD... ...... ......"},
    {"mirrored left-right", 2, 2, "AB CD", std::nullopt, std::nullopt, RECT{4, 0, 0, 2},
     std::nullopt, "BBAA.. DDCC.. ...... ...... ...... ......"},
    {"mirrored top-bottom", 2, 2, "AB CD", RECT{0, 2, 2, 0}, std::nullopt, RECT{0, 0, 2, 2},
     std::nullopt, "CD.... AB.... ...... ...... ...... ......"},
    {"a source past the picture paints only the picture", 2, 2, "AB CD", RECT{-1, 0, 2, 2},
     std::nullopt, RECT{0, 0, 3, 2}, std::nullopt, ".AB... .CD... ...... ...... ...... ......"},
    {"the source clip limits the source", 2, 2, "AB CD", std::nullopt, RECT{0, 1, 2, 2},
     RECT{0, 0, 4, 4}, std::nullopt, "...... ...... CCDD.. CCDD.. ...... ......"},
    {"a destination outside the target", 2, 2, "AB CD", std::nullopt, std::nullopt,
     RECT{6, 0, 8, 2}, std::nullopt, "...... ...... ...... ...... ...... ......"},
};

// The pointer refers into the optional itself, so it is valid for as long as the case is.
const RECT* Pointer(const std::optional<RECT>& r) { return r ? &*r : nullptr; }

TEST(PaintDCTest, RectanglesStretchingMirroringAndClipping) {
  for (const PaintCase& c : kPaintCases) {
    CTestPicture picture(c.width, c.height, 24, Letters(c.picture));
    // A fresh target for each case, so that pixels painted by an earlier one cannot pass for
    // background.
    CTarget target;
    ASSERT_EQ(L_PaintDC(target.dc(), picture.get(), Pointer(c.source), Pointer(c.sourceClip),
                        Pointer(c.dest), Pointer(c.clip), SRCCOPY),
              L_SUCCESS)
        << c.name;
    EXPECT_EQ(target.Colors(), Letters(c.expected)) << c.name;
  }
}

TEST(PaintDCTest, TheContextsClipBoxHolds) {
  CTestPicture picture(2, 2, 24, Letters("AB CD"));
  CTarget target;
  // The doubled picture would cover 4 x 4 pixels, but the context lets just the first three of row
  // 0 through, hence AAB.
  IntersectClipRect(target.dc(), 0, 0, 3, 1);
  const RECT dest{0, 0, 4, 4};
  ASSERT_EQ(L_PaintDC(target.dc(), picture.get(), nullptr, nullptr, &dest, nullptr, SRCCOPY),
            L_SUCCESS);
  // GetPixel returns CLR_INVALID outside the clip region, so the region has to go before the whole
  // target is read.
  SelectClipRgn(target.dc(), nullptr);
  EXPECT_EQ(target.Colors(), Letters("AAB... ...... ...... ...... ...... ......"));
}

TEST(PaintDCTest, RasterOperationsOtherThanCopyApply) {
  CTestPicture picture(1, 1, 24, Letters("A"));
  CTarget target;
  const RECT white{0, 0, 1, 1};
  FillRect(target.dc(), &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Red XOR white is cyan, whereas a plain copy would leave red. With no rectangles given, the
  // pixel lands at (0, 0), on the white square.
  ASSERT_EQ(L_PaintDC(target.dc(), picture.get(), nullptr, nullptr, nullptr, nullptr, SRCINVERT),
            L_SUCCESS);
  EXPECT_EQ(GetPixel(target.dc(), 0, 0), RGB(0, 255, 255));
}

TEST(PaintDCTest, EveryDepthPaintsItsColours) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    // Black and white come first, so they are indices 0 and 1, the two a 1-bit picture can hold.
    // That depth paints K, W, K, which is why its third pixel is expected to be black instead of
    // C.
    const std::initializer_list<COLORREF> palette = {Letter('K'), Letter('W'), Letter('A'),
                                                     Letter('C')};
    CTestPicture picture(3, 1, bits, Letters(bits == 1 ? "KWK" : "AWC"), palette);
    CTarget target;
    const RECT dest{0, 0, 3, 1};
    ASSERT_EQ(L_PaintDC(target.dc(), picture.get(), nullptr, nullptr, &dest, nullptr, SRCCOPY),
              L_SUCCESS)
        << bits;
    EXPECT_EQ(target.Colors()[1], Letter('W')) << bits;
    EXPECT_EQ(target.Colors()[2], bits == 1 ? Letter('K') : Letter('C')) << bits;
  }
}

// A picture taken from an 8-bit device bitmap holds system palette indices, and painting it back
// onto an 8-bit device writes the same indices.
TEST(PaintDCTest, APalettePictureOnAPaletteScreenKeepsItsIndices) {
  // The screen must exist before the bitmaps, which take their format from it. Being declared
  // first, it is also destroyed after them.
  ScopedScreen screen("8");
  ScreenBitmap source(8, 3);  // even: no padding bytes for the pattern to fill
  source.SetBits(PatternBytes(source.Bits().size(), 5));
  LBITMAPHANDLE picture;
  L_InitBitmap(&picture, 0, 0, 0);
  ASSERT_EQ(L_ConvertFromDDB(source.dc(), &picture, source.bitmap(), nullptr), L_SUCCESS);
  ScreenBitmap target(8, 3);
  ASSERT_EQ(L_PaintDC(target.dc(), &picture, nullptr, nullptr, nullptr, nullptr, SRCCOPY),
            L_SUCCESS);
  // Compares the stored indices, not the colours: a colour comparison could not tell two palette
  // entries of the same colour apart.
  EXPECT_EQ(target.Bits(), source.Bits());
  // A plain handle has no destructor to release its pixels, unlike CTestPicture's.
  L_FreeBitmap(&picture);
}

// The two failures have different codes: a missing context is a bad parameter, while a handle that
// has a size but no pixels counts as no picture.
TEST(PaintDCTest, AMissingPictureOrContextIsRefused) {
  CTestPicture picture(1, 1, 24);
  LBITMAPHANDLE empty;
  L_InitBitmap(&empty, 1, 1, 24);
  CTarget target;
  EXPECT_EQ(L_PaintDC(nullptr, picture.get(), nullptr, nullptr, nullptr, nullptr, SRCCOPY),
            L_ERROR_INV_PARAMETER);
  EXPECT_EQ(L_PaintDC(target.dc(), &empty, nullptr, nullptr, nullptr, nullptr, SRCCOPY),
            L_ERROR_NO_BITMAP);
}

TEST(PrintBitmapExtTest, PrintsIntoTheRectangleWithTheRowFirst) {
  CTestPicture picture(2, 2, 24, Letters("AB CD"));
  CTarget target;
  // The numbers after the picture are row 1, then column 2. Swapped, the output would start at
  // column 1 of row 2. Success is reported by returning the context itself.
  EXPECT_EQ(L_PrintBitmapExt(target.dc(), picture.get(), 1, 2, 4, 4, 0), target.dc());
  EXPECT_EQ(target.Colors(), Letters("...... ..AABB ..AABB ..CCDD ..CCDD ......"));
}

TEST(PrintBitmapExtTest, FitPageScalesToTheDrawableAreaKeepingProportions) {
  CTestPicture picture(2, 1, 24, Letters("AB"));
  CTarget target;
  // 2 x 1 from (0, 1): the room is 6 x 5, so the width limits it to 6 x 3.
  EXPECT_EQ(L_PrintBitmapExt(target.dc(), picture.get(), 1, 0, 2, 1, L_PRINT_FIT_PAGE),
            target.dc());
  // Each source pixel becomes 3 x 3. Row 0 stays background because printing starts at row 1, and
  // the last two rows do because the width runs out before the height.
  EXPECT_EQ(target.Colors(), Letters("...... AAABBB AAABBB AAABBB ...... ......"));
}

// Here both failures give a null context, without the separate codes of L_PaintDC, so a caller
// cannot tell them apart by the result.
TEST(PrintBitmapExtTest, WithoutAContextOrPictureNothingIsPrinted) {
  CTestPicture picture(2, 1, 24);
  LBITMAPHANDLE empty;
  L_InitBitmap(&empty, 1, 1, 24);
  CTarget target;
  EXPECT_EQ(L_PrintBitmapExt(nullptr, picture.get(), 0, 0, 2, 1, 0), nullptr);
  EXPECT_EQ(L_PrintBitmapExt(target.dc(), &empty, 0, 0, 2, 1, 0), nullptr);
}

}  // namespace
