/*
 * Checks the table of engine functions that the documents share: when it is bound, when it is
 * dropped and what its wrappers answer while it is empty. Constructing a CTWGraphics adds a
 * reference and destroying it takes one away, with the library unmapped at the last. Binding is
 * all or nothing, so one absent entry point leaves every wrapper answering as if there were no
 * engine. The engine is chosen by an environment variable, which must be set before the first
 * document is made.
 */
#include "lumora/document/lead_bridge.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "lumora/document/graphics.h"
#include "tests/lumora/document/test_engine.h"
#include "tests/support/test_files.h"

namespace {

bool EngineMapped(const std::string& variant) {
  // RTLD_NOLOAD finds the library only if it is already mapped, but a hit still adds a reference.
  // The dlclose gives it back, or the check itself would keep the library mapped.
  void* dl = dlopen(CTestEngine::LibraryPath(variant).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (dl) dlclose(dl);
  return dl != nullptr;
}

TEST(LeadBridge, TwoDocumentsShareOneBinding) {
  CTestEngine engine;
  // The counts below hold only from zero, so a document left alive by an earlier test is caught
  // here.
  ASSERT_EQ(LeadLibraryReferences(), 0);
  auto first = std::make_unique<CTWGraphics>();
  HINSTANCE bound = LeadLibraryHandle();
  ASSERT_NE(bound, nullptr);
  // These are the 24 functions with a result in the table of the next test plus AccessBitmap,
  // ReleaseBitmap and FreeBitmap.
  EXPECT_EQ(LeadEntriesResolved(), 27);
  auto second = std::make_unique<CTWGraphics>();
  EXPECT_EQ(LeadLibraryReferences(), 2);
  EXPECT_EQ(LeadLibraryHandle(), bound);

  // Dropping one of two documents must leave the binding whole for the other.
  first.reset();
  EXPECT_EQ(LeadLibraryReferences(), 1);
  EXPECT_EQ(LeadLibraryHandle(), bound);
  EXPECT_EQ(LeadEntriesResolved(), 27);
  EXPECT_TRUE(EngineMapped("full"));

  second.reset();
  EXPECT_EQ(LeadLibraryReferences(), 0);
  EXPECT_EQ(LeadLibraryHandle(), nullptr);
  EXPECT_EQ(LeadEntriesResolved(), 0);
  EXPECT_FALSE(EngineMapped("full"));
}

TEST(LeadBridge, EngineWithoutOneEntryPointLeavesTheTableEmpty) {
  CTestEngine engine("nosave");
  CTWGraphics document;
  EXPECT_EQ(LeadLibraryHandle(), nullptr);
  // The document counts as a reference even though binding failed, so its destruction still has
  // one to take away.
  EXPECT_EQ(LeadLibraryReferences(), 1);
  EXPECT_EQ(LeadEntriesResolved(), 0);
  EXPECT_FALSE(EngineMapped("nosave"));

  TWLeadBitmap bitmap{};
  TWLeadFileInfo info{};
  TWLeadTiffOption option{};
  RECT rect{0, 0, 1, 1};
  struct Case {
    const char* name;
    long long answer;
    long long missing;
  };
  // The wrappers are called while this table is being built. Those with a status answer -2012, and
  // those returning a handle or a colour answer 0, the handles being compared with null first.
  const Case cases[] = {
      {"ChangeBitmapContrast", LeadChangeBitmapContrast(&bitmap, 1), -2012},
      {"ChangeBitmapHue", LeadChangeBitmapHue(&bitmap, 1), -2012},
      {"ChangeBitmapIntensity", LeadChangeBitmapIntensity(&bitmap, 1), -2012},
      {"ChangeBitmapSaturation", LeadChangeBitmapSaturation(&bitmap, 1), -2012},
      {"ColorResBitmap", LeadColorResBitmap(&bitmap, &bitmap, 8, 2, nullptr, 0, nullptr, 0), -2012},
      {"ConvertFromDDB", LeadConvertFromDDB(nullptr, &bitmap, nullptr, nullptr), -2012},
      {"ConvertToDDB", LeadConvertToDDB(nullptr, &bitmap) != nullptr, 0},
      {"ConvertToDIB", LeadConvertToDIB(&bitmap) != nullptr, 0},
      {"CopyBitmapRect", LeadCopyBitmapRect(&bitmap, &bitmap, 0, 0, 1, 1), -2012},
      {"CreatePaintPalette", LeadCreatePaintPalette(nullptr, &bitmap) != nullptr, 0},
      {"FileInfo", LeadFileInfo("x", &info), -2012},
      {"FlipBitmap", LeadFlipBitmap(&bitmap), -2012},
      {"GammaCorrectBitmap", LeadGammaCorrectBitmap(&bitmap, 100), -2012},
      {"GetPixelColor", LeadGetPixelColor(&bitmap, 0, 0), 0},
      {"InitBitmap", LeadInitBitmap(&bitmap, 1, 1, 24), -2012},
      {"InvertBitmap", LeadInvertBitmap(&bitmap), -2012},
      {"LoadBitmap", LeadLoadBitmap("x", &bitmap, 24, 1), -2012},
      {"PaintDC", LeadPaintDC(nullptr, &bitmap, &rect, nullptr, &rect, nullptr, SRCCOPY), -2012},
      {"PrintBitmapExt", LeadPrintBitmapExt(nullptr, &bitmap, 1, 1, 1, 1, 1) != nullptr, 0},
      {"PutPixelColor", LeadPutPixelColor(&bitmap, 0, 0, 0), -2012},
      {"ReverseBitmap", LeadReverseBitmap(&bitmap), -2012},
      {"RotateBitmap", LeadRotateBitmap(&bitmap, 90, 1), -2012},
      {"SaveBitmap", LeadSaveBitmap("x", &bitmap, 6, 24, 0), -2012},
      {"SetTIFFOption", LeadSetTIFFOption(&option), -2012},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.missing) << c.name;
  // The functions without a result do nothing.
  LeadAccessBitmap(&bitmap);
  LeadReleaseBitmap(&bitmap);
  LeadFreeBitmap(&bitmap);
  // The bitmap began as zeros, so a byte changed by any wrapper above would show.
  for (BYTE b : bitmap.bytes) ASSERT_EQ(b, 0);
}

TEST(LeadBridge, WithoutTheEngineEveryFileAnswersUnavailable) {
  // No CTestEngine is used here, so the variable is set by hand before the document is constructed
  // and removed at the end.
  setenv("TARNWICK_LEAD_LIBRARY", "/nonexistent/liblead50n.so", 1);
  CTWGraphics document;
  // JPEG and GIF have decoders of their own, yet they fail as well, because a file is described by
  // the engine before its route is chosen.
  for (const char* file : {"samples/photo-420.jpg", "samples/plain.gif", "samples/rgb24.bmp"}) {
    EXPECT_EQ(document.LoadFile(SourcePath(file).c_str(), nullptr, 0, 1, 0, nullptr), -2012)
        << file;
  }
  // The sevens prove that the failing call clears both values.
  int size[2] = {7, 7};
  EXPECT_EQ(document.GetImageSize(size), 0);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  EXPECT_EQ(document.m_pDescription, nullptr);
  EXPECT_EQ(document.m_pBitmap, nullptr);
  EXPECT_EQ(document.GetImageType(), -1);
  EXPECT_EQ(document.GetTotalPages(), -1);
  EXPECT_EQ(document.GetColorDepth(1), -1);
  unsetenv("TARNWICK_LEAD_LIBRARY");
}

TEST(LeadBridge, MapLeadStatus) {
  const struct {
    // Success 1 becomes 0, failure 0 becomes -1 and -2012 passes unchanged. Other codes have 1000
    // subtracted, so 2 gives -998 and -6 gives -1006.
    int status, result;
  } cases[] = {{1, 0}, {0, -1}, {-2012, -2012}, {-1, -1001}, {2, -998}, {-6, -1006}};
  for (auto c : cases) EXPECT_EQ(MapLeadStatus(c.status), c.result) << c.status;
}

}  // namespace
