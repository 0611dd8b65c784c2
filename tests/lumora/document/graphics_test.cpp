/*
 * Checks how CTWGraphics loads, describes, draws and releases a picture. Files take one of two
 * routes: kind 1 goes through the program's own stream decoders and kind 2 through the engine, and
 * a file that its own decoder refuses moves from the first to the second. The tests tell the
 * routes apart by the description and by the engine's call log. They also hold the document to
 * keeping its earlier file when a later load fails, and to leaving no bitmap alive after its
 * destruction.
 */
#include "lumora/document/graphics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarnwick/lead50n.h>
#include <unistd.h>

#include <cstring>

#include "lumora/document/lead_bridge.h"
#include "platform/gdi/screen.h"
#include "tests/lumora/document/test_engine.h"
#include "tests/support/test_files.h"
#include "tools/lumora/window_picture.h"

namespace {

// The message number handed to LoadFile, which CCountingWindow picks out of its traffic.
constexpr UINT kLoaded = WM_USER + 3;

// Counts the loaded messages and keeps the last wParam; other messages go on to CWnd, so the
// window otherwise behaves normally.
class CCountingWindow : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kLoaded) {
      ++messages;
      lastValue = wParam;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int messages = 0;
  WPARAM lastValue = 0;
};

struct GraphicsFixture : testing::Test {
  // Some tests switch to an 8-bit screen, so the format is set afresh before every test.
  void SetUp() override { SetScreenFormat("32"); }
  CTestEngine engine;
  CTestFolder folder;
};

TEST_F(GraphicsFixture, FormatCodesChooseTheLoader) {
  const struct {
    int format, type;
  } cases[] = {{10, 1}, {11, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {2, 2}, {6, 3},
               {14, 4}, {3, 5},  {15, 0}, {0, 0},  {-1, 0}, {12, 0}, {99, 0}};
  for (auto c : cases) EXPECT_EQ(CTWGraphics::FormatToDecoderType(c.format), c.type) << c.format;

  CTWGraphics document;
  // The mapping alone does not decide the route. Formats 6 and 3 map to types 3 and 5 above, yet
  // their descriptions say kind 2 and type 0, whereas 2, 14 and 21 keep their mapped type with
  // kind 1.
  const struct {
    int format, kind, decoderType;
  } loaders[] = {{6, 2, 0}, {3, 2, 0}, {15, 2, 0}, {2, 1, 2}, {14, 1, 4}, {21, 1, 1}};
  for (auto c : loaders) {
    TWFileDescription d{};
    std::string path = WriteTestPicture(folder, "f.test", c.format, 5, 4, 8, 2);
    ASSERT_EQ(CTWGraphics::FillDescription(path.c_str(), &d, 0), 0);
    EXPECT_EQ(d.kind, c.kind) << c.format;
    EXPECT_EQ(d.decoderType, c.decoderType) << c.format;
    EXPECT_EQ(d.orientation, 2);
    EXPECT_EQ(d.totalPages, 2);
    EXPECT_EQ(d.currentPage, 1);
    EXPECT_EQ(d.width, 5);
    // The picture file is one short line of text, so 1234 can only be the size the engine reports,
    // not the size on disk.
    EXPECT_EQ(d.fileSize, 1234u);
  }
}

TEST_F(GraphicsFixture, EngineFileLoadsPageOneAtTheFileDepthWithoutAWindow) {
  std::string path = WriteTestPicture(folder, "three.test", 3, 6, 4, 8, 3);
  CTWGraphics document;
  // The log is read through the bound library, so this has to follow the document's constructor.
  engine.Clear();
  ASSERT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, nullptr), 0);
  // The TIFF page option is engine state that later calls read: 9999 is in force for FileInfo and
  // must be replaced by 1 before the load. With no context given, the bitmap is made at the file's
  // own 8 bits.
  const std::vector<std::string> expected = {
      "SetTIFFOption 9999", "FileInfo " + path + " page=9999", "SetTIFFOption 1",
      "InitBitmap 6x4 bits=8", "LoadBitmap " + path + " page=1 bits=8 order=1"};
  EXPECT_EQ(engine.Log(), expected);
  EXPECT_EQ(document.m_pDescription->kind, 2);
  EXPECT_EQ(document.GetImageType(), 3);
  EXPECT_EQ(document.GetTotalPages(), 3);
  EXPECT_EQ(document.GetCurrentPage(), 1);
  EXPECT_EQ(document.GetFileSize(), 1234u);
  EXPECT_EQ(document.GetColorDepth(1), 8);
  int size[2];
  EXPECT_EQ(document.GetImageSize(size), 1);
  EXPECT_EQ(size[0], 6);
  EXPECT_EQ(size[1], 4);
}

TEST_F(GraphicsFixture, EngineFileTakesTheDepthOfTheGivenContext) {
  // This must come before the context is created, because a context compatible with the screen
  // takes its depth from it.
  SetScreenFormat("8");
  std::string path = WriteTestPicture(folder, "rgb.test", 6, 6, 4, 24, 1);
  CTWGraphics document;
  CDC screen;
  ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
  ASSERT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, &screen), 0);
  // Argument 1 asks for the depth of the bitmap in memory and 0 for that of the file: the 24-bit
  // file is held at 8 bits.
  EXPECT_EQ(document.GetColorDepth(1), 8);
  EXPECT_EQ(document.GetColorDepth(0), 24);
}

TEST_F(GraphicsFixture, OwnDecoderFileIsPaintedWhileItArrivesAndHeldBottomUp) {
  SetScreenFormat("8");
  CCountingWindow window;
  ASSERT_TRUE(window.CreateOffscreen(40, 30));
  CDC* dc = window.GetDC();
  // On a black window any pixel with a non-zero byte must come from the picture.
  dc->FillSolidRect(0, 0, 40, 30, RGB(0, 0, 0));
  window.ReleaseDC(dc);
  CTWGraphics document;
  engine.Clear();
  std::string path = SourcePath("tests/data/jpeg/size33x9_440.jpg");
  ASSERT_EQ(document.LoadFile(path.c_str(), &window, kLoaded, 1, 77, nullptr), 0);
  EXPECT_EQ(window.messages, 1);
  EXPECT_EQ(window.lastValue, 77u);
  // The finished picture is handed to the engine by a single conversion from a device bitmap. The
  // engine's own loader stays unused.
  EXPECT_EQ(engine.Calls("ConvertFromDDB"), std::vector<std::string>{"ConvertFromDDB 33x9 dc=1"});
  EXPECT_TRUE(engine.Calls("LoadBitmap").empty());
  const TWFileDescription& d = *document.m_pDescription;
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.decoderType, 1);
  EXPECT_EQ(d.orientation, 2);
  EXPECT_EQ(document.GetColorDepth(1), 8);
  EXPECT_EQ(document.GetColorDepth(0), 24);
  // The stream painted the picture into the window.
  CRgbPicture picture;
  ASSERT_TRUE(ReadWindowPicture(window, picture));
  int painted = 0;
  // The bitwise or binds tighter than the conditional, so a pixel counts once if either of its
  // first two bytes is set. More than 148 of the 297 pixels must qualify.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 33; ++x) painted += picture.Pixel(x, y)[0] | picture.Pixel(x, y)[1] ? 1 : 0;
  EXPECT_GT(painted, 33 * 9 / 2);
  EXPECT_EQ(document.m_pWnd, &window);
}

TEST_F(GraphicsFixture, OwnDecoderFileWithoutAWindowIsDecodedAllTheSame) {
  CTWGraphics document;
  std::string gif = SourcePath("tests/data/gif/im-w45-h12-c6-transparent.gif");
  ASSERT_EQ(document.LoadFile(gif.c_str(), nullptr, kLoaded, 1, 0, nullptr), 0);
  ASSERT_NE(document.m_pBitmap, nullptr);
  EXPECT_EQ(document.m_pDescription->kind, 1);
  // With neither window nor context the bitmap gets the depth of the 32-bit screen.
  EXPECT_EQ(document.GetColorDepth(1), 32);
  EXPECT_EQ(document.m_pWnd, nullptr);
  // A document moves on to a file of another own decoder.
  std::string xbm = SourcePath("samples/ring.xbm");
  // A CTWImageStream that has begun one type answers -3 to another, but a document must accept the
  // change and report the new type.
  ASSERT_EQ(document.LoadFile(xbm.c_str(), nullptr, 0, 1, 0, nullptr), 0);
  EXPECT_EQ(document.m_pDescription->decoderType, 4);
  EXPECT_EQ(document.m_strMimeType, CString("image/xbm"));
}

TEST_F(GraphicsFixture, FileTheOwnDecoderRefusesIsLoadedByTheEngine) {
  // A GIF whose screen descriptor is sound and whose data is not.
  std::string path = folder.File("broken.gif");
  // The length 13 covers the 6-byte signature and the 7-byte screen descriptor, and is needed
  // because the text holds zero bytes. The descriptor says 8 by 4 without a colour table.
  WriteText(path, std::string("GIF89a\x08\x00\x04\x00\x00\x00\x00", 13) + "\x07garbage!");
  CTWGraphics document;
  engine.Clear();
  ASSERT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, nullptr), 0);
  ASSERT_NE(document.m_pBitmap, nullptr);
  EXPECT_EQ(engine.Calls("LoadBitmap").size(), 1u);
  // The description is rewritten to the route that worked, while the image type still says GIF.
  EXPECT_EQ(document.m_pDescription->kind, 2);
  EXPECT_EQ(document.m_pDescription->decoderType, 0);
  EXPECT_EQ(document.GetImageType(), 2);
}

TEST_F(GraphicsFixture, FailingSecondLoadKeepsTheFirstFile) {
  std::string first = WriteTestPicture(folder, "first.test", 6, 6, 4, 24, 1);
  CTWGraphics document;
  ASSERT_EQ(document.LoadFile(first.c_str(), nullptr, 0, 1, 0, nullptr), 0);
  // The pointer and the copy of the description are taken now to prove that neither failure below
  // touches them.
  TWLeadBitmap* bitmap = document.m_pBitmap;
  TWFileDescription before = *document.m_pDescription;

  EXPECT_EQ(document.LoadFile(folder.File("missing.test").c_str(), nullptr, 0, 1, 0, nullptr),
            L_ERROR_FILE_FORMAT - 1000);
  std::string second = WriteTestPicture(folder, "second.test", 3, 9, 9, 1, 2);
  // The missing file failed while being described. This one is described properly and fails at the
  // load, a later point at which the old file must still be intact.
  engine.Force("LoadBitmap", L_ERROR_FILE_CORRUPT);
  EXPECT_EQ(document.LoadFile(second.c_str(), nullptr, 0, 1, 0, nullptr), -1006);

  EXPECT_EQ(document.m_pBitmap, bitmap);
  EXPECT_EQ(std::memcmp(document.m_pDescription, &before, sizeof before), 0);
  EXPECT_EQ(document.m_strFileName, CString(first.c_str()));
  EXPECT_EQ(engine.LiveBitmaps(), 1);
}

TEST_F(GraphicsFixture, OwnDecoderFileThatCannotBeOpenedAnswersMinus7) {
  // Described by the engine, then unreadable for the stream.
  std::string path = folder.File("locked.gif");
  WriteText(path, std::string("GIF89a\x08\x00\x04\x00\x00\x00\x00", 13));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // A privileged user can read the file whatever its mode, so the open would not fail.
  if (access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "running as a user that reads anything";
  CTWGraphics document;
  // A file that cannot be opened is not passed on to the engine as the damaged GIF was, and the
  // document stays without a description.
  EXPECT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, nullptr), -7);
  EXPECT_EQ(document.m_pDescription, nullptr);
}

TEST_F(GraphicsFixture, DrawPassesTheClipBoxUnlessItIsEmpty) {
  std::string path = WriteTestPicture(folder, "p.test", 6, 6, 4, 24, 1);
  CTWGraphics document;
  CRect source(0, 0, 6, 4), dest(2, 2, 8, 6);
  CWnd window;
  ASSERT_TRUE(window.CreateOffscreen(20, 20));
  CDC* dc = window.GetDC();
  EXPECT_EQ(document.Draw(dc, nullptr, source, dest), -1);  // no bitmap yet
  ASSERT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, nullptr), 0);
  EXPECT_EQ(document.Draw(nullptr, nullptr, source, dest), -1);
  engine.Clear();
  EXPECT_EQ(document.Draw(dc, nullptr, source, dest), 0);
  // An empty rectangle leaves an empty clip region. Draw then passes no clip box, seen as clip=0,
  // and still answers 0.
  dc->IntersectClipRect(5, 5, 5, 5);
  EXPECT_EQ(document.Draw(dc, nullptr, source, dest), 0);
  const std::vector<std::string> expected = {"PaintDC src=0,0,6,4 dst=2,2,8,6 clip=1 rop=0xcc0020",
                                             "PaintDC src=0,0,6,4 dst=2,2,8,6 clip=0 rop=0xcc0020"};
  EXPECT_EQ(engine.Log(), expected);
  // The engine reports success as 1, so a status of 0 is a failure and becomes -1.
  engine.Force("PaintDC", 0);
  EXPECT_EQ(document.Draw(dc, nullptr, source, dest), -1);
  window.ReleaseDC(dc);
  // A CDC with no device context attached is not an error, unlike a null pointer.
  CDC empty;
  EXPECT_EQ(document.Draw(&empty, nullptr, source, dest), 0);
}

TEST_F(GraphicsFixture, DestructionReleasesTheBitmap) {
  std::string path = WriteTestPicture(folder, "p.test", 6, 6, 4, 24, 1);
  {
    CTWGraphics keeper;  // holds the binding while the document goes
    {
      CTWGraphics document;
      ASSERT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, nullptr), 0);
      // Loading again must free the bitmap of the first load, or two would be alive here.
      ASSERT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, nullptr), 0);
      EXPECT_EQ(engine.LiveBitmaps(), 1);
    }
    // Without the keeper the library would be unbound by now and LiveBitmaps would answer -1
    // instead of 0.
    EXPECT_EQ(engine.LiveBitmaps(), 0);
  }
}

}  // namespace
