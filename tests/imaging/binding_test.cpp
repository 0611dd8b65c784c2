// The engine as the graphics document meets it: loaded at run time by its Windows name, the 27
// entry points and the engine's own GIF functions found by name; the handle and pixel entry
// points on every depth.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/module.h"
#include "tests/imaging/engine_test_support.h"

namespace {

// The names list holds the 27 entry points and then two GIF functions, L_GetGIFPageDelay and
// L_GetGIFLoopCount. A name must match the exported spelling exactly, so renaming an export in the
// engine fails here even if the code behind it still works.
TEST(Binding, LoadLibraryFindsEveryEntryPoint) {
  const char* names[] = {"L_AccessBitmap",
                         "L_ChangeBitmapContrast",
                         "L_ChangeBitmapHue",
                         "L_ChangeBitmapIntensity",
                         "L_ChangeBitmapSaturation",
                         "L_ColorResBitmap",
                         "L_ConvertFromDDB",
                         "L_ConvertToDDB",
                         "L_ConvertToDIB",
                         "L_CopyBitmapRect",
                         "L_CreatePaintPalette",
                         "L_FileInfo",
                         "L_FlipBitmap",
                         "L_FreeBitmap",
                         "L_GammaCorrectBitmap",
                         "L_GetPixelColor",
                         "L_InitBitmap",
                         "L_InvertBitmap",
                         "L_LoadBitmap",
                         "L_PaintDC",
                         "L_PrintBitmapExt",
                         "L_PutPixelColor",
                         "L_ReleaseBitmap",
                         "L_ReverseBitmap",
                         "L_RotateBitmap",
                         "L_SaveBitmap",
                         "L_SetTIFFOption",
                         "L_GetGIFPageDelay",
                         "L_GetGIFLoopCount"};
  HINSTANCE module = LoadLibrary("LEAD50N.DLL");
  // ASSERT ends the test here, since the lookups below mean nothing without the module. They use
  // EXPECT instead, so one run names every entry point that is missing.
  ASSERT_NE(module, nullptr);
  for (const char* name : names) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  // The engine's own classes stay inside it.
  EXPECT_EQ(GetProcAddress(module, "_ZN15CTWEngineBitmap8AllocateEP13LBITMAPHANDLEiii"), nullptr);
  FreeLibrary(module);
}

TEST(Handle, InitPreparesWithoutImageMemoryWhateverTheBlockHeld) {
  LBITMAPHANDLE block;
  // The block starts as garbage, not zeros, so a field that L_InitBitmap forgot to set would show:
  // pData, for instance, would not be null.
  std::memset(&block, 0xA5, sizeof(block));
  ASSERT_EQ(L_InitBitmap(&block, 20, 10, 24), L_SUCCESS);
  EXPECT_EQ(block.Width, 20);
  EXPECT_EQ(block.Height, 10);
  EXPECT_EQ(block.BitsPerPixel, 24);
  EXPECT_FALSE(block.Flags & L_BITMAP_ALLOCATED);
  EXPECT_EQ(block.pData, nullptr);
  EXPECT_EQ(L_InitBitmap(nullptr, 1, 1, 1), L_ERROR_NO_BITMAP);
  // Reading has no status to return, so a handle without pixels gives 0, the same value as black.
  // Only the writing call tells the caller that there is no bitmap.
  EXPECT_EQ(L_GetPixelColor(&block, 0, 0), 0u);
  EXPECT_EQ(L_PutPixelColor(&block, 0, 0, 0), L_ERROR_NO_BITMAP);
}

TEST(Handle, PixelsRoundTripAtEveryDepth) {
  struct {
    int bits;
    COLORREF put, expected;
  } cases[] = {
      {1, RGB(250, 250, 240), RGB(255, 255, 255)},  // nearest of black and white
      {4, RGB(255, 0, 0), RGB(255, 0, 0)},          // the 16-colour palette holds pure red
      {8, RGB(0, 102, 204), RGB(0, 102, 204)},      // a colour of the 6x6x6 cube
      {16, RGB(255, 128, 7), RGB(255, 132, 0)},     // 5 bits a channel
      {24, RGB(1, 2, 3), RGB(1, 2, 3)},
      {32, RGB(9, 8, 7), RGB(9, 8, 7)},
  };
  // The 16-bit case shows the rounding: green 128 keeps its top five bits, 16 of 31, which widen
  // back to 132, while blue 7 drops to 0 and red 255 stays 255.
  for (auto& c : cases) {
    SCOPED_TRACE(c.bits);
    CTestBitmap bitmap;
    ASSERT_EQ(LoadPage(ImagingFixture("rgb8.png"), 1, c.bits, bitmap.Get()), L_SUCCESS);
    ASSERT_EQ(bitmap->BitsPerPixel, c.bits);
    // The access count must go from 0 to 1 and back to 0, so each L_AccessBitmap needs its own
    // L_ReleaseBitmap.
    L_AccessBitmap(bitmap.Get());
    EXPECT_EQ(bitmap->nAccessCount, 1);
    ASSERT_EQ(L_PutPixelColor(bitmap.Get(), 3, 5, c.put), L_SUCCESS);
    EXPECT_EQ(L_GetPixelColor(bitmap.Get(), 3, 5), c.expected);
    L_ReleaseBitmap(bitmap.Get());
    EXPECT_EQ(bitmap->nAccessCount, 0);
    // The pixel functions take the row first, then the column. Rows run from 0 to Height - 1, so
    // Height is the first row outside. A bad position gives an error on writing and 0 on reading.
    EXPECT_EQ(L_PutPixelColor(bitmap.Get(), bitmap->Height, 0, 0), L_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_GetPixelColor(bitmap.Get(), 0, -1), 0u);
  }
}

TEST(Handle, StoredRowZeroIsTheBottomOfThePicture) {
  TWRefImage ref;
  ASSERT_TRUE(ReadPpm(ImagingFixture("rgb8.png.ref.ppm"), ref));
  CTestBitmap bitmap;
  ASSERT_EQ(LoadPage(ImagingFixture("rgb8.png"), 1, 0, bitmap.Get()), L_SUCCESS);
  // The argument orders differ: L_GetPixelColor takes row then column, ref.At column then row.
  // Stored row 0 must equal the reference's last line, and the last stored row its first.
  EXPECT_EQ(L_GetPixelColor(bitmap.Get(), 0, 0), ref.At(0, ref.height - 1));
  EXPECT_EQ(L_GetPixelColor(bitmap.Get(), ref.height - 1, 0), ref.At(0, 0));
}

// The flag has to come from loading alone, as no operation runs in between. The black-and-white
// XBM counts as grey too.
TEST(Handle, GreyFlagFollowsThePicture) {
  for (auto [file, grey] : {std::pair{"grey8.png", true}, std::pair{"rgb8.png", false},
                            std::pair{"woman.xbm", true}, std::pair{"grey.jpg", true}}) {
    SCOPED_TRACE(file);
    CTestBitmap bitmap;
    ASSERT_EQ(LoadPage(ImagingFixture(file), 1, 0, bitmap.Get()), L_SUCCESS);
    EXPECT_EQ((bitmap->Flags & L_BITMAP_GREY) != 0, grey);
  }
}

TEST(Handle, FreeReleasesTheImageMemory) {
  CTestBitmap bitmap;
  ASSERT_EQ(LoadPage(ImagingFixture("rgb8.png"), 1, 0, bitmap.Get()), L_SUCCESS);
  L_FreeBitmap(bitmap.Get());
  // Freeing drops the pixels but not the handle block, whose flag and pointer then say that no
  // image is left.
  EXPECT_FALSE(bitmap->Flags & L_BITMAP_ALLOCATED);
  EXPECT_EQ(bitmap->pData, nullptr);
}

}  // namespace
