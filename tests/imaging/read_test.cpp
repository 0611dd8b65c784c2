// Every fixture read by the engine gives the pixels of an independent decoder (djpeg for JPEG,
// ImageMagick otherwise, or what the generator built the odd BMPs to show), at the file's own
// depth and at 24 bits, on every page; the description names format, size, depth and pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/imaging/engine_test_support.h"

namespace {

// One row feeds both parameterised tests below: the first holds format, bits and pages against
// L_FileInfo, the second loads the pages and holds their pixels to tolerance.
struct TWReadCase {
  const char* file;
  int format;
  // Not always the depth in the file: palette2.png and grey2.png come out at 4 bits, rgb16.png at
  // 24 and grey16.png at 8.
  int bits;  // depth of a load at bits 0
  int pages;
  int tolerance;  // largest channel difference allowed
};

// Alpha composed over white and CMYK to RGB are computed once here and once in ImageMagick's
// floating point, and ImageMagick rounds 16-bit TIFF colour maps to 8 bits its own way: one
// step apart at most.
const TWReadCase kCases[] = {
    {"baseline-420.jpg", L_FMT_JPEG_420, 24, 1, 0},
    {"baseline-444.jpg", L_FMT_JPEG_444, 24, 1, 0},
    {"baseline-422.jpg", L_FMT_JPEG_422, 24, 1, 0},
    {"progressive-420.jpg", L_FMT_JPEG_PROG_420, 24, 1, 0},
    {"progressive-444.jpg", L_FMT_JPEG_PROG_444, 24, 1, 0},
    {"arithmetic.jpg", L_FMT_JPEG_420, 24, 1, 0},
    {"arithmetic-progressive.jpg", L_FMT_JPEG_PROG_420, 24, 1, 0},
    {"restart.jpg", L_FMT_JPEG_420, 24, 1, 0},
    {"grey.jpg", L_FMT_JPEG_444, 8, 1, 0},
    {"sampling-411.jpg", L_FMT_JPEG_420, 24, 1, 0},
    {"odd-exif-orientation6.jpg", L_FMT_JPEG_420, 24, 1, 0},
    {"cmyk-adobe.jpg", L_FMT_JPEG_444, 24, 1, 1},
    {"rgb8.png", L_FMT_PNG, 24, 1, 0},
    {"rgb16.png", L_FMT_PNG, 24, 1, 0},
    {"rgba8.png", L_FMT_PNG, 24, 1, 1},
    {"rgba16.png", L_FMT_PNG, 24, 1, 1},
    {"palette8.png", L_FMT_PNG, 8, 1, 0},
    {"palette4.png", L_FMT_PNG, 4, 1, 0},
    {"palette2.png", L_FMT_PNG, 4, 1, 0},
    {"palette1.png", L_FMT_PNG, 1, 1, 0},
    {"grey1.png", L_FMT_PNG, 1, 1, 0},
    {"grey2.png", L_FMT_PNG, 4, 1, 0},
    {"grey4.png", L_FMT_PNG, 4, 1, 0},
    {"grey8.png", L_FMT_PNG, 8, 1, 0},
    {"grey16.png", L_FMT_PNG, 8, 1, 0},
    {"grey-alpha.png", L_FMT_PNG, 8, 1, 1},
    {"palette-trns.png", L_FMT_PNG, 8, 1, 1},
    {"interlaced.png", L_FMT_PNG, 24, 1, 0},
    {"interlaced-rgba16.png", L_FMT_PNG, 24, 1, 1},
    {"still.gif", L_FMT_GIF, 8, 1, 0},
    {"interlaced-still.gif", L_FMT_GIF, 8, 1, 0},
    {"animation.gif", L_FMT_GIF, 8, 6, 0},
    {"odd-transparent-local.gif", L_FMT_GIF, 8, 4, 0},
    {"rgb-none.tif", L_FMT_TIFF, 24, 1, 0},
    {"rgb-lzw.tif", L_FMT_TIFF, 24, 1, 0},
    {"rgb-packbits.tif", L_FMT_TIFF, 24, 1, 0},
    {"rgb-zip.tif", L_FMT_TIFF, 24, 1, 0},
    {"rgb-jpeg.tif", L_FMT_TIFF, 24, 1, 0},
    {"rgb-predictor.tif", L_FMT_TIFF, 24, 1, 0},
    {"rgb-tiles.tif", L_FMT_TIFF, 24, 1, 0},
    {"rgb-jpeg-tiles.tif", L_FMT_TIFF, 24, 1, 0},
    {"rgb16.tif", L_FMT_TIFF, 24, 1, 0},
    {"palette8.tif", L_FMT_TIFF, 8, 1, 1},
    {"palette4.tif", L_FMT_TIFF, 4, 1, 0},
    {"grey2.tif", L_FMT_TIFF, 4, 1, 0},
    {"grey4.tif", L_FMT_TIFF, 4, 1, 0},
    {"grey8.tif", L_FMT_TIFF, 8, 1, 0},
    {"grey16.tif", L_FMT_TIFF, 8, 1, 0},
    {"bilevel-g4.tif", L_FMT_TIFF, 1, 1, 0},
    {"bilevel-g3.tif", L_FMT_TIFF, 1, 1, 0},
    {"miniswhite.tif", L_FMT_TIFF, 8, 1, 0},
    {"cmyk.tif", L_FMT_TIFF, 24, 1, 1},
    {"rgba.tif", L_FMT_TIFF, 24, 1, 1},
    {"multipage.tif", L_FMT_TIFF, 8, 3, 1},
    {"win-1.bmp", L_FMT_BMP, 1, 1, 0},
    {"win-4.bmp", L_FMT_BMP, 4, 1, 0},
    {"win-8.bmp", L_FMT_BMP, 8, 1, 0},
    {"win-24.bmp", L_FMT_BMP, 24, 1, 0},
    {"v5-32.bmp", L_FMT_BMP, 24, 1, 0},
    {"win-rle8.bmp", L_FMT_BMP, 8, 1, 0},
    {"os2-24.bmp", L_FMT_BMP, 24, 1, 0},
    {"os2-8.bmp", L_FMT_BMP, 8, 1, 0},
    {"odd-rle8-delta.bmp", L_FMT_BMP, 8, 1, 0},
    {"odd-rle4-delta.bmp", L_FMT_BMP, 4, 1, 0},
    {"odd-topdown-24.bmp", L_FMT_BMP, 24, 1, 0},
    {"odd-topdown-8.bmp", L_FMT_BMP, 8, 1, 0},
    {"odd-bitfields-565.bmp", L_FMT_BMP, 24, 1, 0},
    {"odd-rgb-555.bmp", L_FMT_BMP, 24, 1, 0},
    {"odd-v4-bitfields-32.bmp", L_FMT_BMP, 24, 1, 0},
    {"odd-os2v2-8.bmp", L_FMT_BMP, 8, 1, 0},
    {"odd-core-4.bmp", L_FMT_BMP, 4, 1, 0},
    {"dither.xbm", L_FMT_XBM, 1, 1, 0},
    {"woman.xbm", L_FMT_XBM, 1, 1, 0},
};

// The page number goes into the name only when the case has several pages: rgb8.png gives
// rgb8.png.ref.ppm, and page 2 of animation.gif gives animation.gif.2.ref.ppm. A fixture that
// changes between one page and several therefore needs its references renamed.
std::string RefName(const TWReadCase& c, int page) {
  std::string name = std::string(c.file) + ".";
  return c.pages > 1 ? name + std::to_string(page) + ".ref.ppm" : name + "ref.ppm";
}

class ReadTest : public ::testing::TestWithParam<TWReadCase> {};

// Width and height are taken from the reference of page 1, so the case table need not list sizes.
TEST_P(ReadTest, DescribesTheFile) {
  const TWReadCase& c = GetParam();
  std::string path = ImagingFixture(c.file);
  TWRefImage ref;
  ASSERT_TRUE(ReadPpm(ImagingFixture(RefName(c, 1)), ref));
  // L_FileInfo takes no page argument and goes by the page set beforehand. Without this line the
  // result would depend on which test ran before.
  SetPage(L_PAGE_COUNT);
  LFILEINFO info{};
  ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
  EXPECT_EQ(info.Format, c.format);
  EXPECT_EQ(info.Width, ref.width);
  EXPECT_EQ(info.Height, ref.height);
  EXPECT_EQ(info.BitsPerPixel, c.bits);
  EXPECT_EQ(info.TotalPages, c.pages);
  EXPECT_EQ(info.ViewPerspective, L_VIEW_BOTTOM_UP);
  // SizeDisk is the length of the file itself, not of the decoded pixels.
  EXPECT_EQ(info.SizeDisk, ReadBytes(path).size());
}

// Each page is loaded three times, at the depth the engine chooses and at 24 and 32 bits, and each
// load is held to the same reference. A depth conversion that shifts colours fails here even when
// the plain load is right.
TEST_P(ReadTest, EveryPageGivesTheReferencePixels) {
  const TWReadCase& c = GetParam();
  std::string path = ImagingFixture(c.file);
  for (int page = 1; page <= c.pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    TWRefImage ref;
    ASSERT_TRUE(ReadPpm(ImagingFixture(RefName(c, page)), ref));
    for (int bits : {0, 24, 32}) {
      SCOPED_TRACE("bits " + std::to_string(bits));
      // A fresh bitmap for each depth, so that the flags and pixels of one load cannot stand in
      // for those of the next.
      CTestBitmap bitmap;
      ASSERT_EQ(LoadPage(path, page, bits, bitmap.Get()), L_SUCCESS);
      EXPECT_TRUE(bitmap->Flags & L_BITMAP_ALLOCATED);
      EXPECT_EQ(bitmap->ViewPerspective, L_VIEW_BOTTOM_UP);
      // Pages of one file may differ in depth, and the table has a single value: multipage.tif is
      // listed at 8 bits while its page 2 has 1. The depth is therefore compared for single-page
      // files alone.
      if (bits == 0 && c.pages == 1) {
        EXPECT_EQ(bitmap->BitsPerPixel, c.bits);
      }
      // The largest difference counts, not the average, so a single wrong pixel is enough to fail.
      EXPECT_LE(MaxDifference(bitmap.Get(), ref), c.tolerance);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReadTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TWReadCase>& param) {
                           std::string name = param.param.file;
                           // gtest accepts letters, digits and underscores in these names, so
                           // rgb-lzw.tif becomes rgb_lzw_tif. The results must stay unique: two
                           // files that differ in punctuation alone would clash. The cast is
                           // needed because isalnum is undefined for negative char values.
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(ReadDetails, ExifOrientationIsReportedNotApplied) {
  std::string path = ImagingFixture("odd-exif-orientation6.jpg");
  SetPage(0);
  LFILEINFO info{};
  ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
  EXPECT_EQ(info.ExifOrientation, 6);
  CTestBitmap bitmap;
  ASSERT_EQ(LoadPage(path, 1, 0, bitmap.Get()), L_SUCCESS);
  EXPECT_EQ(bitmap->nExifOrientation, 6);
  // Orientation 6 is a quarter turn, so applying it would swap width and height. The check works
  // because the picture is not square.
  EXPECT_EQ(bitmap->Width, 35);  // not turned
}

TEST(ReadDetails, GifDelaysAndLoopCount) {
  std::string path = ImagingFixture("animation.gif");
  for (int page = 1; page <= 6; ++page) {
    // Starts at a value no page has, so a call that succeeds without writing the delay is noticed.
    int delay = -1;
    ASSERT_EQ(L_GetGIFPageDelay(path.c_str(), page, &delay), L_SUCCESS);
    // The delays rise by 10 from 5: page 1 has 5, page 4 has 35, page 6 has 55. As no two are
    // alike, an answer taken from the wrong page cannot pass.
    EXPECT_EQ(delay, (page - 1) * 10 + 5);
    CTestBitmap bitmap;
    ASSERT_EQ(LoadPage(path, page, 0, bitmap.Get()), L_SUCCESS);
    EXPECT_EQ(bitmap->nDelay, delay);
  }
  int delay = 0;
  EXPECT_EQ(L_GetGIFPageDelay(path.c_str(), 7, &delay), L_ERROR_PAGE_NOT_FOUND);
  int loops = 0;
  ASSERT_EQ(L_GetGIFLoopCount(path.c_str(), &loops), L_SUCCESS);
  EXPECT_EQ(loops, 2);  // the count as stored: ImageMagick stores -loop 3 as 2 repetitions
  ASSERT_EQ(L_GetGIFLoopCount(ImagingFixture("still.gif").c_str(), &loops), L_SUCCESS);
  // loops still holds 2 from the call above, so -1 has to be written by this call for the still
  // picture.
  EXPECT_EQ(loops, -1);
}

// Page 9 lies past the end of every file here, the longest being animation.gif with 6 pages.
// Loading takes the page as an argument and the file info uses the page set beforehand, so both
// routes are tried.
TEST(ReadDetails, PagesBeyondTheLastAreNotFound) {
  for (const char* file : {"multipage.tif", "animation.gif", "rgb8.png", "win-24.bmp"}) {
    SCOPED_TRACE(file);
    CTestBitmap bitmap;
    EXPECT_EQ(LoadPage(ImagingFixture(file), 9, 0, bitmap.Get()), L_ERROR_PAGE_NOT_FOUND);
    EXPECT_FALSE(bitmap->Flags & L_BITMAP_ALLOCATED);
    SetPage(9);
    LFILEINFO info{};
    EXPECT_EQ(L_FileInfo(ImagingFixture(file).c_str(), &info), L_ERROR_PAGE_NOT_FOUND);
  }
}

TEST(ReadDetails, InfoDescribesTheChosenPage) {
  std::string path = ImagingFixture("multipage.tif");
  SetPage(2);
  LFILEINFO info{};
  ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
  EXPECT_EQ(info.PageNumber, 2);
  // The case table lists this file at 8 bits, so a depth of 1 shows that page 2 was described,
  // while TotalPages still counts the whole file.
  EXPECT_EQ(info.BitsPerPixel, 1);
  EXPECT_EQ(info.TotalPages, 3);
}

TEST(ReadDetails, FormatComesFromTheBytesNotTheName) {
  CTestFolder folder;
  std::vector<BYTE> png = ReadBytes(ImagingFixture("rgb8.png"));
  std::string path = folder.Path("picture.jpg");
  WriteBytes(path, png.data(), png.size());
  SetPage(0);
  LFILEINFO info{};
  ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
  EXPECT_EQ(info.Format, L_FMT_PNG);
  // Replaces the PNG bytes under the same name. 13 is the length of the text without its closing
  // zero.
  WriteBytes(path, reinterpret_cast<const BYTE*>("not a picture"), 13);
  EXPECT_EQ(L_FileInfo(path.c_str(), &info), L_ERROR_FILE_FORMAT);
  EXPECT_EQ(L_FileInfo(folder.Path("missing.png").c_str(), &info), L_ERROR_FILE_OPEN);
  // The path of a directory: it exists, and on Linux opening it for reading can succeed with only
  // the read failing, so it needs a check apart from the missing file.
  EXPECT_EQ(L_FileInfo(folder.Path().c_str(), &info), L_ERROR_FILE_OPEN);
}

}  // namespace

namespace {

// Loads each file with and without TARNWICK_SCALAR in the environment and compares the whole
// buffers rather than the shown pixels, so even bytes that no pixel uses must agree.
TEST(ReadPaths, ScalarAndWiderPathsGiveTheSameBytes) {
  for (const char* file : {"rgb-none.tif", "rgb-lzw.tif"}) {
    SCOPED_TRACE(file);
    CTestBitmap wide, scalar;
    ASSERT_EQ(LoadPage(ImagingFixture(file), 1, 0, wide.Get()), L_SUCCESS);
    setenv("TARNWICK_SCALAR", "1", 1);
    // The status is kept and asserted after unsetenv. A failing ASSERT_EQ leaves the test at once
    // and would otherwise leave the variable set for the tests that follow.
    int status = LoadPage(ImagingFixture(file), 1, 0, scalar.Get());
    unsetenv("TARNWICK_SCALAR");
    ASSERT_EQ(status, L_SUCCESS);
    // memcmp reads uDataSize bytes from both buffers, so the sizes have to agree first.
    ASSERT_EQ(wide->uDataSize, scalar->uDataSize);
    EXPECT_EQ(std::memcmp(wide->pData, scalar->pData, wide->uDataSize), 0);
  }
}

}  // namespace
