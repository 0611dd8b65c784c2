/*
 * Drives a three-page picture through page changes, saves, prints and write-depth queries, and
 * judges each by its return code or by the calls the test engine logged. The fixture writes the
 * picture, loads page 1 and clears the log, so a test finds only the lines its own calls caused.
 * Saved and printed pages are told apart by the pixel in the log line, which PagePixel predicts
 * and Saved turns back into a page number. Failures are provoked with engine.Force just before the
 * call that should meet them.
 */
#include <gtest/gtest.h>
#include <tarnwick/lead50n.h>

#include <cstdio>

#include "lumora/document/graphics.h"
#include "lumora/document/lead_bridge.h"
#include "platform/gdi/screen.h"
#include "tests/lumora/document/test_engine.h"

namespace {

// The test engine colours page p with blue 40 * p, so a saved or printed pixel names its page.
std::string PagePixel(int page) {
  char text[16];
  // COLORREF keeps blue in its high byte, so page 1 gives "280500", page 2 "500500" and page 3
  // "780500".
  std::snprintf(text, sizeof text, "%06x", unsigned(RGB(0, 5, 40 * page)));
  return text;
}

struct PagesFixture : testing::Test {
  void SetUp() override {
    SetScreenFormat("32");
    path = WriteTestPicture(folder, "three.test", 3, 8, 6, 8, 3);
    ASSERT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, nullptr), 0);
    engine.Clear();
  }
  // The page numbers of the pictures the engine saved, in order, with the page option each had.
  std::vector<std::string> Saved() const {
    std::vector<std::string> saved;
    for (const std::string& call : engine.Calls("SaveBitmap")) {
      int option = 0;
      char pixel[16] = {};
      // The option is the page number inside the target file, while the pixel tells the source
      // page. The two differ as soon as a range starts after page 1.
      std::sscanf(call.c_str() + call.find("page="), "page=%d", &option);
      std::sscanf(call.c_str() + call.find("pixel="), "pixel=%15s", pixel);
      // A pixel that matches none of the three pages adds no entry, so a wrong picture shows up as
      // a list that is too short.
      for (int page = 1; page <= 3; ++page)
        if (PagePixel(page) == pixel)
          saved.push_back(std::to_string(page) + "@" + std::to_string(option));
    }
    return saved;
  }
  // The order of these members matters. The engine must point the binding at its library before
  // the document is constructed, and the document, declared last, is destroyed first.
  CTestEngine engine;
  CTestFolder folder;
  std::string path;
  CTWGraphics document;
};

TEST_F(PagesFixture, GotoPage) {
  const struct {
    int page, force, result, current;
  } cases[] = {{1, 0, -1, 1},   {1, 1, 0, 1}, {0, 0, -10, 1}, {4, 0, -10, 1},
               {-1, 1, -10, 1}, {3, 0, 0, 3}, {2, 0, 0, 2}};
  // The cases run in order on one document. Asking for the page already shown answers -1 unless
  // forced, and a page outside 1 to 3 answers -10 even when forced, leaving the current page
  // alone.
  for (auto c : cases) {
    EXPECT_EQ(document.GotoPage(c.page, c.force, nullptr), c.result) << c.page;
    EXPECT_EQ(document.GetCurrentPage(), c.current) << c.page;
  }
  EXPECT_EQ(document.GetTotalPages(), 3);
  EXPECT_EQ(LeadGetPixelColor(document.m_pBitmap, 5, 0), RGB(0, 0, 80));
  // A failing load keeps the page.
  engine.Force("LoadBitmap", L_ERROR_PAGE_NOT_FOUND);
  // An engine error comes back with 1000 subtracted, here -8 - 1000.
  EXPECT_EQ(document.GotoPage(3, 0, nullptr), -1008);
  EXPECT_EQ(document.GetCurrentPage(), 2);
  // One live bitmap means the failed load left nothing behind and page 2 is still held.
  EXPECT_EQ(engine.LiveBitmaps(), 1);
}

TEST_F(PagesFixture, SaveFileRanges) {
  // Standing on page 2 makes -1, the current page, distinguishable from page 1.
  ASSERT_EQ(document.GotoPage(2, 0, nullptr), 0);
  const struct {
    int first, last, result;
    std::vector<std::string> saved;
  } cases[] = {
      {-1, -1, 0, {"2@1"}},
      {1, 0, 0, {"1@1", "2@2", "3@3"}},
      {2, 99, 0, {"2@1", "3@2"}},
      {-1, 0, 0, {"2@1", "3@2"}},
      {3, 2, -11, {}},
      {3, -1, -11, {}},
      {0, 2, -10, {}},
  };
  // A last page of 0 or beyond the end means page 3. With page 2 current, 3 to -1 is 3 to 2 and is
  // refused as reversed with -11, while a first page of 0 answers -10. Pages in the output are
  // numbered from 1, so 2 to 99 gives 2@1 and 3@2.
  for (const auto& c : cases) {
    engine.Clear();
    CString out(folder.File("out.tif").c_str());
    EXPECT_EQ(document.SaveFile(out, -1, -1, 75, c.first, c.last, nullptr), c.result) << c.first;
    EXPECT_EQ(Saved(), c.saved) << c.first << ".." << c.last;
  }
  // The file's own format and depth by default, or the ones asked for.
  engine.Clear();
  CString out(folder.File("out.bmp").c_str());
  EXPECT_EQ(document.SaveFile(out, 6, 24, 0, -1, -1, nullptr), 0);
  ASSERT_EQ(engine.Calls("SaveBitmap").size(), 1u);
  EXPECT_NE(engine.Calls("SaveBitmap")[0].find("format=6 bits=24 quality=0"), std::string::npos);
  engine.Clear();
  EXPECT_EQ(document.SaveFile(out, -1, -1, 0, -1, -1, nullptr), 0);
  EXPECT_NE(engine.Calls("SaveBitmap")[0].find("format=3 bits=8"), std::string::npos);
  // A failing save ends the range there.
  engine.Clear();
  engine.Force("SaveBitmap", L_ERROR_FILE_WRITE);
  EXPECT_EQ(document.SaveFile(out, -1, -1, 0, 1, 3, nullptr), -1007);
  // The refused save is itself logged, so one entry proves that pages 2 and 3 were not tried. The
  // current page stays 2 although page 1 was being saved.
  EXPECT_EQ(Saved(), std::vector<std::string>{"1@1"});
  EXPECT_EQ(document.GetCurrentPage(), 2);
  EXPECT_EQ(engine.LiveBitmaps(), 1);
}

TEST_F(PagesFixture, SavePage) {
  char out[256];
  std::snprintf(out, sizeof out, "%s", folder.File("one.bmp").c_str());
  // Page 0 means the current page here, and the zero after the format keeps the document's 8 bits.
  EXPECT_EQ(document.SavePage(out, 0, 6, 0, 0), 0);
  ASSERT_EQ(engine.Calls("SaveBitmap").size(), 1u);
  EXPECT_EQ(
      engine.Calls("SaveBitmap")[0],
      "SaveBitmap " + std::string(out) + " page=1 format=6 bits=8 quality=0 pixel=" + PagePixel(1));
  EXPECT_EQ(document.SavePage(out, 4, 0, 0, 0), -10);
  // Unlike in SaveFile, -1 does not select the current page.
  EXPECT_EQ(document.SavePage(out, -1, 0, 0, 0), -10);
  engine.Clear();
  // Without a name the page goes to the document's own file in its own format, and the page option
  // is the source page, 2. The rfind from position 0 tests for a prefix.
  EXPECT_EQ(document.SavePage(nullptr, 2, 0, 0, 0), 0);
  EXPECT_EQ(engine.Calls("SaveBitmap")[0].rfind("SaveBitmap " + path + " page=2 format=3", 0), 0u);

  // With no file loaded even page 0 is out of range for SavePage, while PrintPage has its own
  // code, -9.
  CTWGraphics empty;
  EXPECT_EQ(empty.SavePage(out, 0, 0, 0, 0), -10);
  EXPECT_EQ(empty.PrintPage(nullptr, CRect(0, 0, 10, 10)), -9);
}

TEST_F(PagesFixture, PrintFilePrintsEachPageOfTheRange) {
  CDC printer;
  ASSERT_TRUE(printer.CreateCompatibleDC(nullptr));
  EXPECT_EQ(document.PrintFile(&printer, 0, 1, 0), 0);
  const std::vector<std::string> printed = {"PrintBitmapExt 1,1 8x6 flags=1 pixel=" + PagePixel(1),
                                            "PrintBitmapExt 1,1 8x6 flags=1 pixel=" + PagePixel(2),
                                            "PrintBitmapExt 1,1 8x6 flags=1 pixel=" + PagePixel(3)};
  EXPECT_EQ(engine.Calls("PrintBitmapExt"), printed);
  EXPECT_EQ(document.PrintFile(&printer, 0, 3, 2), -11);
  EXPECT_EQ(document.GetCurrentPage(), 1);
  engine.Clear();
  // The log gives top before left and then the size: left 10, top 20, right 110, bottom 70 become
  // 20,10 and 100x50.
  EXPECT_EQ(document.PrintPage(&printer, CRect(10, 20, 110, 70)), 0);
  EXPECT_EQ(engine.Calls("PrintBitmapExt"),
            std::vector<std::string>{"PrintBitmapExt 20,10 100x50 flags=0 pixel=" + PagePixel(1)});
  engine.Clear();
  // Page 1 is already held and prints without a load. Loading page 2 fails and ends the range
  // after one print.
  engine.Force("LoadBitmap", L_ERROR_FILE_CORRUPT);
  EXPECT_EQ(document.PrintFile(&printer, 0, 1, 3), -1006);
  EXPECT_EQ(engine.Calls("PrintBitmapExt").size(), 1u);
}

TEST(WriteColorDepth, MasksByFormat) {
  CTWGraphics document;
  const struct {
    int format;
    long mask;
  } cases[] = {{1, 0x2D},  {6, 0x2D},  {14, 0x2D}, {2, 0x08},  {5, 0x08},  {16, 0x08}, {3, 0x3D},
               {4, 0x78},  {10, 0x20}, {24, 0x20}, {20, 0x20}, {15, 0x28}, {17, 0x39}, {25, 0x01},
               {29, 0x01}, {7, 0},     {12, 0},    {30, 0},    {0, 0},     {-3, 0},    {31, 0}};
  for (auto c : cases) {
    // Starting from -1 shows that a mask of 0 was really written. Unknown formats such as -3 and
    // 31 still answer 0 and differ only in their empty mask.
    long mask = -1;
    EXPECT_EQ(document.GetWriteColorDepth(c.format, &mask), 0);
    EXPECT_EQ(mask, c.mask) << c.format;
  }
  EXPECT_EQ(document.GetWriteColorDepth(2, nullptr), 0);
}

}  // namespace
