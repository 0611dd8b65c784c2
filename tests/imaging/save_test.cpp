// Round trips: every format at every depth it writes is read back by the engine and by
// ImageMagick with the same pixels (JPEG within a PSNR); TIFF pages append; saving is atomic.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "tests/imaging/engine_test_support.h"

namespace {

// The format decides what L_SaveBitmap writes; the extension goes into the file's name and,
// together with the depth, into the test's name.
struct TWSaveCase {
  int format;
  const char* extension;
  int bits;
};

// A pair belongs here only if the format keeps every pixel at that depth, since SaveTest allows no
// difference at all. Extension and depth together must be unique, as they name the test.
const TWSaveCase kLossless[] = {
    {L_FMT_BMP, "bmp", 1},   {L_FMT_BMP, "bmp", 4},   {L_FMT_BMP, "bmp", 8},
    {L_FMT_BMP, "bmp", 24},  {L_FMT_PNG, "png", 1},   {L_FMT_PNG, "png", 4},
    {L_FMT_PNG, "png", 8},   {L_FMT_PNG, "png", 24},  {L_FMT_GIF, "gif", 8},
    {L_FMT_TIFF, "tif", 1},  {L_FMT_TIFF, "tif", 4},  {L_FMT_TIFF, "tif", 8},
    {L_FMT_TIFF, "tif", 16}, {L_FMT_TIFF, "tif", 24}, {L_FMT_XBM, "xbm", 1},
};

// The shown pixels of a bitmap as a reference picture.
TWRefImage Pixels(LBITMAPHANDLE* bitmap) {
  TWRefImage image;
  image.width = bitmap->Width;
  image.height = bitmap->Height;
  // Rows run from the shown top and pixels from the left, the order of a PPM, so rgb can be
  // compared directly with a picture from ReadPpm.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      COLORREF c = ShownPixel(bitmap, x, y);
      image.rgb.insert(image.rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  return image;
}

// ImageMagick's reading of a file, as 8-bit RGB.
bool ReadWithImageMagick(const std::string& path, const CTestFolder& folder, TWRefImage& image) {
  // Written into the test's own folder, so a test that counts the files there has to count this
  // one too.
  std::string out = folder.Path("magick.ppm");
  std::string command = "convert '" + path + "' -depth 8 'ppm:" + out + "' 2>/dev/null";
  // A failed command, for instance where convert is not installed, gives false before the output
  // is read.
  return std::system(command.c_str()) == 0 && ReadPpm(out, image);
}

// The peak signal-to-noise ratio in decibels, 10 log10(255² / mean squared error): a mean squared
// error of about 65 gives 30 dB, one of about 6.5 gives 40. Equal pictures would divide by zero
// and give 99 instead. The loop indexes b by a's length, so both must have the same size.
double Psnr(const TWRefImage& a, const TWRefImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::pow(double(a.rgb[i]) - b.rgb[i], 2);
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.rgb.size()) / sum);
}

class SaveTest : public ::testing::TestWithParam<TWSaveCase> {};

// The expected pixels come from the bitmap after it was loaded at the case's depth. The loss from
// bringing 24 bits down to 8, 4 or 1 thus happens before the save and is not held against it.
TEST_P(SaveTest, ReadsBackExactly) {
  const TWSaveCase& c = GetParam();
  CTestFolder folder;
  CTestBitmap source;
  ASSERT_EQ(LoadPage(ImagingFixture("rgb8.png"), 1, c.bits, source.Get()), L_SUCCESS);
  ASSERT_EQ(source->BitsPerPixel, c.bits);
  TWRefImage expected = Pixels(source.Get());
  std::string path = folder.Path(std::string("out.") + c.extension);
  // Saving goes by the page set beforehand, and a TIFF page above one appends, so a page left over
  // from another test must not remain.
  SetPage(1);
  ASSERT_EQ(L_SaveBitmap(path.c_str(), source.Get(), c.format, 0, 0), L_SUCCESS);
  CTestBitmap back;
  // Read back twice: here at the depth the engine chooses, with only the pixels compared, and
  // below at the saved depth, which must then match as well.
  ASSERT_EQ(LoadPage(path, 1, 0, back.Get()), L_SUCCESS);
  EXPECT_EQ(MaxDifference(back.Get(), expected), 0);
  CTestBitmap same;
  ASSERT_EQ(LoadPage(path, 1, c.bits, same.Get()), L_SUCCESS);
  EXPECT_EQ(same->BitsPerPixel, c.bits);
  EXPECT_EQ(MaxDifference(same.Get(), expected), 0);
  TWRefImage magick;
  // The engine's reader could share a mistake with its writer and hide it, so a second decoder has
  // to agree.
  ASSERT_TRUE(ReadWithImageMagick(path, folder, magick));
  ASSERT_EQ(magick.width, expected.width);
  EXPECT_EQ(magick.rgb, expected.rgb);
  // The two files are the saved picture and magick.ppm. A third would be something the save left
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveTest, ::testing::ValuesIn(kLossless),
                         [](const ::testing::TestParamInfo<TWSaveCase>& param) {
                           return std::string(param.param.extension) +
                                  std::to_string(param.param.bits);
                         });

TEST(SaveJpeg, EveryKindIsWithinItsPsnrAndReportsItsCode) {
  // Quality 90 keeps a smooth picture above 30 dB in every sampling.
  const int codes[] = {L_FMT_JPEG_420,      L_FMT_JPEG_444,      L_FMT_JPEG_422,
                       L_FMT_JPEG_PROG_420, L_FMT_JPEG_PROG_444, L_FMT_JPEG_PROG_422};
  CTestFolder folder;
  CTestBitmap source;
  ASSERT_EQ(LoadPage(ImagingFixture("smooth.png"), 1, 0, source.Get()), L_SUCCESS);
  TWRefImage original = Pixels(source.Get());
  for (int code : codes) {
    SCOPED_TRACE(code);
    // The same name for every code, so each save also has to replace the file of the one before.
    std::string path = folder.Path("out.jpg");
    ASSERT_EQ(L_SaveBitmap(path.c_str(), source.Get(), code, 24, 90), L_SUCCESS);
    SetPage(0);
    LFILEINFO info{};
    ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
    // The code tells sampling and progressive coding apart, so both must have reached the file.
    EXPECT_EQ(info.Format, code);
    CTestBitmap back;
    ASSERT_EQ(LoadPage(path, 1, 0, back.Get()), L_SUCCESS);
    TWRefImage decoded = Pixels(back.Get());
    EXPECT_GT(Psnr(original, decoded), 30.0);
    TWRefImage magick;
    ASSERT_TRUE(ReadWithImageMagick(path, folder, magick));
    // Here two decoders read the same file. The loss from compression cancels out and only their
    // arithmetic differs, hence the tighter bound.
    EXPECT_GT(Psnr(decoded, magick), 40.0);
  }
}

TEST(SaveJpeg, QualityFollowsLibjpegsScale) {
  CTestFolder folder;
  CTestBitmap source;
  ASSERT_EQ(LoadPage(ImagingFixture("rgb8.png"), 1, 0, source.Get()), L_SUCCESS);
  size_t last = 0;
  for (int quality : {5, 50, 100}) {
    std::string path = folder.Path("q" + std::to_string(quality) + ".jpg");
    ASSERT_EQ(L_SaveBitmap(path.c_str(), source.Get(), L_FMT_JPEG_444, 24, quality), L_SUCCESS);
    size_t size = ReadBytes(path).size();
    // Sizes must rise strictly from quality 5 to 50 to 100. Starting from 0 also rejects an empty
    // first file.
    EXPECT_GT(size, last);
    last = size;
  }
}

TEST(SaveJpeg, GreyBitmapsBecomeGreyscaleFiles) {
  CTestFolder folder;
  CTestBitmap source;
  ASSERT_EQ(LoadPage(ImagingFixture("grey8.png"), 1, 0, source.Get()), L_SUCCESS);
  std::string path = folder.Path("grey.jpg");
  ASSERT_EQ(L_SaveBitmap(path.c_str(), source.Get(), L_FMT_JPEG_420, 0, 95), L_SUCCESS);
  SetPage(0);
  LFILEINFO info{};
  ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
  EXPECT_EQ(info.BitsPerPixel, 8);
  // The code passed to the save names 4:2:0, but a single grey channel has no chroma to sample, so
  // one sample per pixel is expected.
  EXPECT_EQ(info.SamplesPerPixel, 1);
}

TEST(SaveXbm, DeeperBitmapsAreDiffusedToBlackAndWhite) {
  CTestFolder folder;
  CTestBitmap source;
  // Loaded at 24 bits although the file is grey, so that the save itself has to bring it down to 1
  // bit.
  ASSERT_EQ(LoadPage(ImagingFixture("grey8.png"), 1, 24, source.Get()), L_SUCCESS);
  std::string path = folder.Path("out.xbm");
  ASSERT_EQ(L_SaveBitmap(path.c_str(), source.Get(), L_FMT_XBM, 24, 0), L_SUCCESS);
  CTestBitmap back;
  ASSERT_EQ(LoadPage(path, 1, 0, back.Get()), L_SUCCESS);
  ASSERT_EQ(back->BitsPerPixel, 1);
  // The average brightness survives the diffusion within a few levels.
  double before = 0, after = 0;
  TWRefImage a = Pixels(source.Get()), b = Pixels(back.Get());
  for (size_t i = 0; i < a.rgb.size(); ++i) before += a.rgb[i], after += b.rgb[i];
  // Diffusion keeps the mean by mixing: a flat grey of 100 turns about 39% of its pixels white. A
  // plain threshold would make them all black and move the mean by 100.
  EXPECT_NEAR(before / double(a.rgb.size()), after / double(b.rgb.size()), 8.0);
}

TEST(SaveTiff, PagesAboveOneAppend) {
  CTestFolder folder;
  std::string path = folder.Path("pages.tif");
  const char* sources[] = {"rgb8.png", "grey4.png", "palette8.png"};
  for (int page = 1; page <= 3; ++page) {
    CTestBitmap bitmap;
    ASSERT_EQ(LoadPage(ImagingFixture(sources[page - 1]), 1, 0, bitmap.Get()), L_SUCCESS);
    // Page 1 starts the file and pages 2 and 3 append, so the pages have to be saved in this
    // order. They are 24, 4 and 8 bits deep.
    SetPage(page);
    ASSERT_EQ(L_SaveBitmap(path.c_str(), bitmap.Get(), L_FMT_TIFF, 0, 0), L_SUCCESS);
  }
  SetPage(L_PAGE_COUNT);
  LFILEINFO info{};
  ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
  EXPECT_EQ(info.TotalPages, 3);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    TWRefImage ref;
    // Each source is a single-page fixture, so its reference name carries no page number, unlike
    // the page being read back.
    ASSERT_TRUE(ReadPpm(ImagingFixture(std::string(sources[page - 1]) + ".ref.ppm"), ref));
    CTestBitmap back;
    ASSERT_EQ(LoadPage(path, page, 0, back.Get()), L_SUCCESS);
    EXPECT_EQ(MaxDifference(back.Get(), ref), 0);
  }
  // Page 1 (and the page-count value) replace the file.
  CTestBitmap bitmap;
  ASSERT_EQ(LoadPage(ImagingFixture("rgb8.png"), 1, 0, bitmap.Get()), L_SUCCESS);
  SetPage(1);
  ASSERT_EQ(L_SaveBitmap(path.c_str(), bitmap.Get(), L_FMT_TIFF, 0, 0), L_SUCCESS);
  SetPage(L_PAGE_COUNT);
  ASSERT_EQ(L_FileInfo(path.c_str(), &info), L_SUCCESS);
  EXPECT_EQ(info.TotalPages, 1);
}

TEST(SaveAtomic, AFailedWriteLeavesTheOldFileAndNoOther) {
  CTestFolder folder;
  std::string path = folder.Path("keep.bmp");
  std::vector<BYTE> old = ReadBytes(ImagingFixture("win-24.bmp"));
  WriteBytes(path, old.data(), old.size());
  CTestBitmap bitmap;
  ASSERT_EQ(LoadPage(ImagingFixture("rgb8.png"), 1, 0, bitmap.Get()), L_SUCCESS);
  // A file size limit below the picture makes the write fail part way.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // Only the soft limit is lowered, because a process without privileges could not raise the hard
  // limit again. 100 bytes let a write begin but not finish.
  small.rlim_cur = 100;
  // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal ignored
  // the write fails with an error that the save can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  // The status is checked only after limit and signal are restored, since the limit would also hit
  // a test log written to a file.
  int status = L_SaveBitmap(path.c_str(), bitmap.Get(), L_FMT_BMP, 24, 0);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(status, L_ERROR_FILE_WRITE);
  EXPECT_EQ(ReadBytes(path), old);
  // Only keep.bmp may be there: the broken write must not leave a partial file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
  EXPECT_EQ(L_SaveBitmap(folder.Path("no/such/dir.bmp").c_str(), bitmap.Get(), L_FMT_BMP, 24, 0),
            L_ERROR_FILE_WRITE);
}

TEST(SaveArguments, AreChecked) {
  CTestFolder folder;
  CTestBitmap empty;
  std::string path = folder.Path("x.bmp");
  EXPECT_EQ(L_SaveBitmap(path.c_str(), empty.Get(), L_FMT_BMP, 0, 0), L_ERROR_NO_BITMAP);
  CTestBitmap bitmap;
  ASSERT_EQ(LoadPage(ImagingFixture("rgb8.png"), 1, 0, bitmap.Get()), L_SUCCESS);
  EXPECT_EQ(L_SaveBitmap(path.c_str(), bitmap.Get(), 99, 0, 0), L_ERROR_FILE_FORMAT);
  EXPECT_EQ(L_SaveBitmap(path.c_str(), bitmap.Get(), L_FMT_BMP, 7, 0), L_ERROR_BITS_PER_PIXEL);
  // None of the refused calls may have created the file, so the arguments have to be checked
  // before anything is written.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
