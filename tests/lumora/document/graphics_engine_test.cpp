// The graphics document with the real imaging engine: files loaded by the own decoders and by the
// engine, drawn into windows on the 32- and 8-bit screens, against ImageMagick's pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include "lumora/document/graphics.h"
#include "lumora/document/lead_bridge.h"
#include "platform/gdi/screen.h"
#include "platform/gdi/system_palette.h"
#include "tests/support/magick_picture.h"
#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"
#include "tools/lumora/window_picture.h"

namespace {

// Only tests that the library file can be read; loading it is left to the document.
bool HaveEngine() { return access(BinaryPath("lib/liblead50n.so").c_str(), R_OK) == 0; }

// What the document draws of its current page, at natural size.
CRgbPicture Drawn(CTWGraphics& document) {
  int size[2];
  document.GetImageSize(size);
  CWnd window;
  CRgbPicture picture;
  // Without a window the picture stays empty, and the comparison in the calling test has to
  // notice.
  if (!window.CreateOffscreen(size[0], size[1])) return picture;
  CDC* dc = window.GetDC();
  CRect all(0, 0, size[0], size[1]);
  // The same rectangle serves twice, so nothing is scaled and pixels can be compared one to one.
  EXPECT_EQ(document.Draw(dc, nullptr, all, all), 0);
  window.ReleaseDC(dc);
  ReadWindowPicture(window, picture);
  return picture;
}

// Looks each pixel up in the 256 system colours and stops at the first one that is missing. An
// empty picture passes.
bool AllSystemColours(const CRgbPicture& picture) {
  for (size_t i = 0; i < picture.rgb.size(); i += 3) {
    bool found = false;
    for (int k = 0; k < 256 && !found; ++k) {
      const PALETTEENTRY& e = g_systemPalette256[k];
      found = e.peRed == picture.rgb[i] && e.peGreen == picture.rgb[i + 1] &&
              e.peBlue == picture.rgb[i + 2];
    }
    if (!found) return false;
  }
  return true;
}

// One file with the loader expected to take it and the tolerances for both screens. The limits
// differ because decoding and dithering lose a different amount in each picture.
struct EngineCase {
  const char* file;
  int kind;           // the loader the description names
  int maxDifference;  // per channel on the 32-bit screen; -1: judged by PSNR
  double psnr8;       // at least this against ImageMagick on the 8-bit screen (dithered)
};

const EngineCase kCases[] = {
    {"samples/photo-420.jpg", TW_KIND_STREAM, -1, 21},
    {"samples/plain.gif", TW_KIND_STREAM, 0, 22},
    {"samples/ring.xbm", TW_KIND_STREAM, 0, 99},
    {"samples/rgb24.bmp", TW_KIND_ENGINE, 0, 21},
    {"tests/data/document/picture.png", TW_KIND_ENGINE, 0, 23},
    {"tests/data/document/pages.tif", TW_KIND_ENGINE, 0, 25},
    // A local colour table and no global one: the own GIF decoder reads it.
    {"tests/data/document/local-colour.gif", TW_KIND_STREAM, 0, 38},
    // Refused by the own decoders, so loaded by the engine.
    {"tests/data/jpeg/arithmetic.jpg", TW_KIND_ENGINE, 1, 21},
};

// The parameter is the screen format. A skip in SetUp also keeps the test body from running.
class GraphicsWithEngine : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!HaveEngine()) GTEST_SKIP() << "the imaging engine is not built";
    if (!HaveProgram("convert")) GTEST_SKIP() << "needs ImageMagick";
    // Stays unset for the tests that run later in this process.
    unsetenv("TARNWICK_LEAD_LIBRARY");
  }
};

TEST_P(GraphicsWithEngine, DrawsWhatImageMagickShows) {
  SetScreenFormat(GetParam());
  // On the 8-bit screen dithering rules out an exact comparison, so the test asks for system
  // colours only and a minimum PSNR.
  bool bPalette = std::string(GetParam()) == "8";
  for (const EngineCase& c : kCases) {
    SCOPED_TRACE(c.file);
    CWnd window;
    ASSERT_TRUE(window.CreateOffscreen(8, 8));
    // Each file gets a new document, so nothing carries over from the one before.
    CTWGraphics document;
    std::string path = SourcePath(c.file);
    ASSERT_EQ(document.LoadFile(path.c_str(), &window, 0, 1, 0, nullptr), 0);
    EXPECT_EQ(document.m_pDescription->kind, c.kind);
    EXPECT_EQ(document.m_pDescription->orientation, 2);
    for (int page = 1; page <= document.GetTotalPages(); ++page) {
      SCOPED_TRACE(page);
      // LoadFile has already brought in page 1.
      if (page > 1) {
        ASSERT_EQ(document.GotoPage(page, 0, nullptr), 0);
      }
      CRgbPicture want, got = Drawn(document);
      // ImageMagick counts frames from 0 and the document counts pages from 1, so page 2 is
      // compared with frame [1].
      ASSERT_TRUE(MagickPicture(path + "[" + std::to_string(page - 1) + "]", want));
      if (bPalette) {
        EXPECT_TRUE(AllSystemColours(got));
        EXPECT_GE(PicturePsnr(got, want), c.psnr8) << "PSNR " << PicturePsnr(got, want);
      } else if (c.maxDifference < 0) {
        EXPECT_GE(PicturePsnr(got, want), 24.0);  // the own JPEG decoder's distance
      } else {
        EXPECT_LE(PictureMaxDifference(got, want), c.maxDifference);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, GraphicsWithEngine, testing::Values("32", "8"));

TEST(GraphicsEngine, ColourDepthOfAJpegOnAnEightBitScreen) {
  if (!HaveEngine()) GTEST_SKIP() << "the imaging engine is not built";
  SetScreenFormat("8");
  CWnd window;
  ASSERT_TRUE(window.CreateOffscreen(8, 8));
  CTWGraphics document;
  ASSERT_EQ(
      document.LoadFile(SourcePath("samples/photo-420.jpg").c_str(), &window, 0, 1, 0, nullptr), 0);
  // An argument of 1 asks for the depth the picture was loaded at, 8 on this screen; 0 asks for
  // the file's own 24 bits.
  EXPECT_EQ(document.GetColorDepth(1), 8);
  EXPECT_EQ(document.GetColorDepth(0), 24);
  // The screen format is shared by the whole process, so it is put back for later tests.
  SetScreenFormat("32");
}

TEST(GraphicsEngine, SaveFileKeepsThePagesOfATiff) {
  if (!HaveEngine() || !HaveProgram("convert")) GTEST_SKIP() << "needs the engine, ImageMagick";
  SetScreenFormat("32");
  CTestFolder folder;
  std::string source = SourcePath("tests/data/document/pages.tif");
  CTWGraphics document;
  ASSERT_EQ(document.LoadFile(source.c_str(), nullptr, 0, 0, 0, nullptr), 0);
  // Page 2 is made current so that a save starting from the current page differs from one starting
  // at page 1.
  ASSERT_EQ(document.GotoPage(2, 0, nullptr), 0);
  CString all(folder.File("all.tif").c_str()), two(folder.File("two.tif").c_str());
  // First page 1 with last page 0 saves the whole file, although page 2 is current.
  EXPECT_EQ(document.SaveFile(all, -1, -1, 0, 1, 0, nullptr), 0);
  // First page -1 starts at the current page and 99 is cut to the last one, so pages 2 and 3 are
  // written.
  EXPECT_EQ(document.SaveFile(two, -1, -1, 0, -1, 99, nullptr), 0);
  EXPECT_EQ(RunCommand("identify " + ShellQuote(folder.File("all.tif"))).output.size() > 0, true);
  for (int page = 0; page < 3; ++page) {
    CRgbPicture want, got;
    ASSERT_TRUE(MagickPicture(source + "[" + std::to_string(page) + "]", want));
    ASSERT_TRUE(MagickPicture(folder.File("all.tif") + "[" + std::to_string(page) + "]", got));
    EXPECT_EQ(PictureMaxDifference(got, want), 0) << page;
    // The second file lacks the first page, so its frames lie one lower: source frame 2 is its
    // frame 1.
    if (page == 0) continue;
    ASSERT_TRUE(MagickPicture(folder.File("two.tif") + "[" + std::to_string(page - 1) + "]", got));
    EXPECT_EQ(PictureMaxDifference(got, want), 0) << page;
  }
  CTWGraphics saved;
  ASSERT_EQ(saved.LoadFile(all, nullptr, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(saved.GetTotalPages(), 3);
  // Loading over an open document must replace its page count, here 3 by 2.
  ASSERT_EQ(saved.LoadFile(two, nullptr, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(saved.GetTotalPages(), 2);
}

}  // namespace
