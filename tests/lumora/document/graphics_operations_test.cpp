/*
 * Runs the document's picture operations on the logging test engine and compares engine calls,
 * returned codes and resulting pixels. A test loads a generated picture through the fixture, which
 * then clears the log, so that only the operation's own calls remain. Coordinates given to the
 * document count from the top, while the engine's rows count from the bottom, and many of the
 * expected numbers come from that conversion. Engine status 1 becomes 0; failures are produced by
 * forcing a status.
 */
#include <gtest/gtest.h>
#include <tarnwick/lead50n.h>

#include <cstring>

#include "lumora/document/graphics.h"
#include "lumora/document/lead_bridge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/global_memory.h"
#include "tests/lumora/document/test_engine.h"

namespace {

// Documents are locals of the tests, so they are destroyed before the engine and folder held here.
struct OperationsFixture : testing::Test {
  void SetUp() override { SetScreenFormat("32"); }
  // Loads a test picture of the engine's (colour of the pixel shown at (x, y): RGB(x, y, 40)).
  void Load(CTWGraphics& document, int width, int height, int bits = 24) {
    // The counter gives every picture its own file name, so a second Load does not overwrite the
    // first file.
    std::string path = WriteTestPicture(folder, "p" + std::to_string(++m_nFiles) + ".test", 6,
                                        width, height, bits, 1);
    ASSERT_EQ(document.LoadFile(path.c_str(), nullptr, 0, 1, 0, nullptr), 0);
    // Also removes forced statuses, so Force has to come after Load.
    engine.Clear();
  }
  // The colour shown at (x, y) of a bottom-up document.
  static COLORREF Shown(CTWGraphics& document, int x, int y) {
    // In a picture 4 high, the top row y = 0 is stored row 3.
    return LeadGetPixelColor(document.m_pBitmap, document.m_pDescription->height - 1 - y, x);
  }
  CTestEngine engine;
  CTestFolder folder;
  int m_nFiles = 0;
};

// Missing bitmaps give -9 from the engine operations, but -1 or null from merging and conversion.
// SetColor returns nothing and must simply survive the call.
TEST_F(OperationsFixture, WithoutABitmapOperationsAnswerMinus9) {
  CTWGraphics document;
  for (int result :
       {document.OpInvert(), document.OpFlip(), document.OpReverse(), document.OpRotate(90, 1),
        document.OpGamma(120), document.OpContrast(5), document.OpIntensity(5), document.OpHue(5),
        document.OpSaturation(5), document.OpDither(8, 0, nullptr)}) {
    EXPECT_EQ(result, -9);
  }
  EXPECT_EQ(document.MergeImage(&document, nullptr, nullptr), -1);
  EXPECT_EQ(document.GetDIB(), nullptr);
  EXPECT_EQ(document.CreatePalette(nullptr), nullptr);
  EXPECT_EQ(document.FromDIB(nullptr), -1);
  document.SetColor(RGB(1, 2, 3));
}

TEST_F(OperationsFixture, SimpleOperationsPassTheValueAndMapTheStatus) {
  CTWGraphics document;
  Load(document, 4, 3);
  EXPECT_EQ(document.OpInvert(), 0);
  EXPECT_EQ(document.OpFlip(), 0);
  EXPECT_EQ(document.OpReverse(), 0);
  EXPECT_EQ(document.OpGamma(250), 0);
  EXPECT_EQ(document.OpContrast(-300), 0);
  EXPECT_EQ(document.OpIntensity(7), 0);
  EXPECT_EQ(document.OpHue(-45), 0);
  EXPECT_EQ(document.OpSaturation(1000), 0);
  const std::vector<std::string> expected = {"InvertBitmap",
                                             "FlipBitmap",
                                             "ReverseBitmap",
                                             "GammaCorrectBitmap 250",
                                             "ChangeBitmapContrast -300",
                                             "ChangeBitmapIntensity 7",
                                             "ChangeBitmapHue -45",
                                             "ChangeBitmapSaturation 1000"};
  EXPECT_EQ(engine.Log(), expected);
  engine.Force("InvertBitmap", L_ERROR_NOT_SUPPORTED);
  // A negative engine status is passed on less 1000, which keeps it apart from the document's own
  // small codes such as -9.
  EXPECT_EQ(document.OpInvert(), L_ERROR_NOT_SUPPORTED - 1000);
}

TEST_F(OperationsFixture, RotateExchangesTheSidesOnlyForAQuarterTurnThatResizes) {
  const struct {
    int angle, resize, forced, width, height;
  } cases[] = {{90, 1, 1, 100, 200},
               {-90, 1, 1, 100, 200},
               {270, 1, 1, 100, 200},
               {90, 0, 1, 200, 100},
               {45, 1, 1, 200, 100},
               {180, 1, 1, 200, 100},
               {90, 1, L_ERROR_NO_MEMORY, 200, 100}};
  for (auto c : cases) {
    // A new document each time, because an earlier turn would have changed the starting size.
    CTWGraphics document;
    Load(document, 200, 100);
    engine.Force("RotateBitmap", c.forced);
    document.OpRotate(c.angle, c.resize);
    EXPECT_EQ(document.m_pDescription->width, c.width) << c.angle << " " << c.resize;
    EXPECT_EQ(document.m_pDescription->height, c.height) << c.angle << " " << c.resize;
    // Removes the forced status before the next picture is loaded.
    engine.Clear();
  }
}

TEST_F(OperationsFixture, DitherChoosesItsFlags) {
  CTWGraphics document;
  Load(document, 4, 3, 24);
  struct Case {
    int bits;
    const char* call;
    int depth;
  };
  // The cases share one document. Depth 0 therefore means the file's 24 bits and not the current
  // depth, which the case before has set to 2. At 2 bits the flags ask for the nearest colour.
  const Case cases[] = {
      {8, "ColorResBitmap same=1 bits=8 flags=0x2 colours=0 first=000000", 8},
      {2, "ColorResBitmap same=1 bits=2 flags=0x1 colours=0 first=000000", 2},
      {0, "ColorResBitmap same=1 bits=24 flags=0x2 colours=0 first=000000", 24},
  };
  for (const Case& c : cases) {
    engine.Clear();
    EXPECT_EQ(document.OpDither(c.bits, 99, nullptr), 0);
    EXPECT_EQ(engine.Log(), std::vector<std::string>{c.call});
    EXPECT_EQ(document.GetColorDepth(1), c.depth);
  }
  // A grey or bitonal picture always takes the nearest colour.
  CTWGraphics bitonal;
  Load(bitonal, 4, 3, 1);
  EXPECT_EQ(bitonal.OpDither(8, 0, nullptr), 0);
  EXPECT_EQ(engine.Log(), std::vector<std::string>{
                              "ColorResBitmap same=1 bits=8 flags=0x1 colours=0 first=000000"});

  // A given palette goes over as blue, green, red.
  CPalette palette;
  // LOGPALETTE already contains one entry, so three colours need room for two more of 4 bytes
  // each.
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(operator new(sizeof(LOGPALETTE) + 2 * 4));
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  PALETTEENTRY entries[3] = {{0x11, 0x22, 0x33, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};
  std::memcpy(lp->palPalEntry, entries, sizeof entries);
  ASSERT_TRUE(palette.CreatePalette(lp));
  // CreatePalette has copied the entries, so the block can go before the palette is used.
  operator delete(lp);
  engine.Clear();
  EXPECT_EQ(document.OpDither(8, 0, &palette), 0);
  // The entry 11, 22, 33 in red, green, blue arrives as 332211.
  EXPECT_EQ(engine.Log(), std::vector<std::string>{
                              "ColorResBitmap same=1 bits=8 flags=0x10010 colours=3 first=332211"});
  // Status 0 is a failure without a code of its own and gives -1. The depth stays at the 8 of the
  // last success, not the 4 asked for.
  engine.Force("ColorResBitmap", 0);
  EXPECT_EQ(document.OpDither(4, 0, nullptr), -1);
  EXPECT_EQ(document.GetColorDepth(1), 8);
}

TEST_F(OperationsFixture, SetColorAddressesStoredRows) {
  CTWGraphics document;
  Load(document, 5, 4);
  document.SetColor(0, 0, 1, 1, RGB(9, 9, 9));
  // The top row of a picture 4 high is stored row 3. The write must lie between access and
  // release.
  EXPECT_EQ(engine.Log(),
            (std::vector<std::string>{"access", "PutPixel row=3 col=0 090909", "release"}));
  EXPECT_EQ(Shown(document, 0, 0), RGB(9, 9, 9));

  // Rectangles over the right and bottom edges fill only the part inside.
  const struct {
    int x, y, w, h;
    // Pixels left after clipping to 5 x 4: x = 3 with width 10 keeps columns 3 and 4, and the 3 x
    // 2 rectangle at (-2, -1) keeps only (0, 0). One that starts at x = 7 writes nothing.
    size_t pixels;
  } cases[] = {{3, 0, 10, 1, 2}, {0, 2, 1, 10, 2},  {3, 2, 10, 10, 4},
               {0, 0, 5, 4, 20}, {-2, -1, 3, 2, 1}, {7, 0, 2, 2, 0}};
  for (auto c : cases) {
    engine.Clear();
    document.SetColor(c.x, c.y, c.w, c.h, RGB(1, 1, 1));
    EXPECT_EQ(engine.Calls("PutPixel").size(), c.pixels) << c.x << "," << c.y;
  }
  engine.Clear();
  document.SetColor(RGB(7, 7, 7));
  EXPECT_EQ(engine.Calls("PutPixel").size(), 20u);
  EXPECT_EQ(Shown(document, 4, 3), RGB(7, 7, 7));
  // A failing write ends the fill.
  engine.Clear();
  // The first of 20 writes fails, so exactly one call may appear.
  engine.Force("PutPixelColor", 0);
  document.SetColor(RGB(2, 2, 2));
  EXPECT_EQ(engine.Calls("PutPixel").size(), 1u);
}

TEST_F(OperationsFixture, MergeImageClipsANegativeDestinationPoint) {
  CTWGraphics source, dest;
  Load(source, 30, 20);
  Load(dest, 40, 30);
  // Loaded pixels all have blue 40, so black marks those the merge did not touch.
  dest.SetColor(RGB(0, 0, 0));
  POINT at{-10, -5};
  ASSERT_EQ(dest.MergeImage(&source, nullptr, &at), 0);
  // Source column 10 and row 5 land at the destination's top left corner.
  EXPECT_EQ(Shown(dest, 0, 0), RGB(10, 5, 40));
  // The 30 x 20 source loses 10 columns and 5 rows and covers 20 x 15. Its last pixel (29, 19)
  // lands at (19, 14); the next column and row stay black.
  EXPECT_EQ(Shown(dest, 19, 14), RGB(29, 19, 40));
  EXPECT_EQ(Shown(dest, 20, 0), RGB(0, 0, 0));
  EXPECT_EQ(Shown(dest, 0, 15), RGB(0, 0, 0));

  // A source rectangle at a point near the far corner is cut to the destination.
  dest.SetColor(RGB(0, 0, 0));
  RECT part{2, 3, 12, 13};
  // From (35, 25) only 5 x 5 pixels remain in the 40 x 30 destination, so the 10 x 10 part ends at
  // source pixel (6, 7).
  POINT corner{35, 25};
  ASSERT_EQ(dest.MergeImage(&source, &part, &corner), 0);
  EXPECT_EQ(Shown(dest, 35, 25), RGB(2, 3, 40));
  EXPECT_EQ(Shown(dest, 39, 29), RGB(6, 7, 40));
  EXPECT_EQ(Shown(dest, 34, 25), RGB(0, 0, 0));
  EXPECT_EQ(dest.MergeImage(nullptr, nullptr, nullptr), -1);
}

TEST_F(OperationsFixture, GetDibTakesARectangleAtTheFileDepth) {
  CTWGraphics document;
  Load(document, 50, 40, 8);
  // The engine's row is counted from the bottom: 40 - 10 - 20 = 10.
  HGLOBAL dib = document.GetDIB(10, 10, 20, 20);
  ASSERT_NE(dib, nullptr);
  // The part is copied into a temporary bitmap, converted and released again; the document's own
  // picture is not changed.
  const std::vector<std::string> expected = {"InitBitmap 20x20 bits=8",
                                             "CopyBitmapRect col=10 row=10 20x20 into 20x20 bits=8",
                                             "ConvertToDIB 20x20 bits=8", "FreeBitmap"};
  EXPECT_EQ(engine.Log(), expected);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(header->biWidth, 20);
  EXPECT_EQ(header->biHeight, 20);
  EXPECT_EQ(header->biBitCount, 8);
  GlobalUnlock(dib);
  GlobalFree(dib);

  engine.Clear();
  CDC screen;
  ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
  HBITMAP ddb = document.GetDDB(&screen);
  ASSERT_NE(ddb, nullptr);
  // The device bitmap goes through a copy of the whole picture, at the file's depth.
  EXPECT_EQ(engine.Calls("CopyBitmapRect"),
            std::vector<std::string>{"CopyBitmapRect col=0 row=0 50x40 into 50x40 bits=8"});
  DeleteObject(ddb);
  EXPECT_EQ(document.GetDDB(nullptr), nullptr);
}

TEST_F(OperationsFixture, FromDdbReplacesThePictureAndTheDescription) {
  CTWGraphics document;
  Load(document, 5, 4);
  CDC screen;
  ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  // Four planes of one bit count as 4 bits per pixel in the description.
  ASSERT_TRUE(bitmap.CreateBitmap(7, 3, 4, 1, nullptr));  // planar 4-bit
  EXPECT_EQ(document.FromDDB(nullptr, &bitmap, nullptr), -1);
  EXPECT_EQ(document.FromDDB(&screen, nullptr, nullptr), -1);
  ASSERT_EQ(document.FromDDB(&screen, &bitmap, nullptr), 0);
  const TWFileDescription& d = *document.m_pDescription;
  EXPECT_EQ(d.width, 7);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.bitsPerPixel, 4);
  EXPECT_EQ(d.orientation, 2);
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(document.GetColorDepth(1), 24);  // the depth it was loaded at stays
  // The pixels of the loaded picture must have been freed when the new ones came in.
  EXPECT_EQ(engine.LiveBitmaps(), 1);
  engine.Force("ConvertFromDDB", L_ERROR_NO_MEMORY);
  EXPECT_EQ(document.FromDDB(&screen, &bitmap, nullptr), -1001);
  // After a failed conversion the document still holds exactly one bitmap.
  EXPECT_EQ(engine.LiveBitmaps(), 1);
}

}  // namespace
