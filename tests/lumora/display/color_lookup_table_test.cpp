/*
 * Checks the tables that CTWImage::CreateITable builds for palette screens: the system entries, a
 * nearest index for each of 4096 colours, and five grey indices. They are statics that outlive a
 * screen, so each test first fills them from a known screen. Direct-colour screens must leave them
 * untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lumora/display/display_image.h"
#include "platform/gdi/system_palette.h"
#include "tests/lumora/display/display_test_support.h"

namespace {

// A copy of the three tables as bytes; the defaulted comparison is equal only if all three match.
struct Statics {
  std::vector<BYTE> entries, greys, table;
  static Statics Now() {
    const BYTE* e = reinterpret_cast<const BYTE*>(CTWImage::s_systemEntries);
    return {std::vector<BYTE>(e, e + sizeof(CTWImage::s_systemEntries)),
            std::vector<BYTE>(CTWImage::s_greyIndex, CTWImage::s_greyIndex + 5),
            std::vector<BYTE>(CTWImage::s_ITable, CTWImage::s_ITable + 4096)};
  }
  bool operator==(const Statics&) const = default;
};

TEST(ColourLookupTable, DirectColourScreensLeaveTheStaticsAlone) {
  {
    CScreenScope screen(ScreenFormat::Bits4);
    CTWImage::CreateITable(screen.DC());
  }
  const Statics before = Statics::Now();
  for (ScreenFormat format :
       {ScreenFormat::Bits32, ScreenFormat::Bits24, ScreenFormat::Rgb565, ScreenFormat::Rgb555}) {
    CScreenScope screen(format);
    CTWImage::CreateITable(screen.DC());
    EXPECT_TRUE(Statics::Now() == before) << ScreenFormatName(format);
  }
}

TEST(ColourLookupTable, EveryCellHoldsTheNearestSystemIndex) {
  const struct {
    ScreenFormat format;
    const PALETTEENTRY* entries;
    UINT count;
  } cases[] = {{ScreenFormat::Bits8, g_systemPalette256, 256},
               {ScreenFormat::Bits4, g_systemPalette16, 16},
               {ScreenFormat::Bits4Planar, g_systemPalette16, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ScreenFormatName(c.format));
    // Leftovers of a larger palette beyond the 16 entries stay as they were.
    {
      // Fills all 256 entries first, so that a 16-colour screen has old entries 16 to 255 to leave
      // in place.
      CScreenScope eight(ScreenFormat::Bits8);
      CTWImage::CreateITable(eight.DC());
    }
    CScreenScope screen(c.format);
    CTWImage::CreateITable(screen.DC());
    EXPECT_EQ(std::memcmp(CTWImage::s_systemEntries, c.entries, c.count * sizeof(PALETTEENTRY)), 0);
    EXPECT_EQ(std::memcmp(CTWImage::s_systemEntries + 16, g_systemPalette256 + 16,
                          240 * sizeof(PALETTEENTRY)),
              0);
    for (int r = 0; r < 16; ++r) {
      for (int g = 0; g < 16; ++g) {
        for (int b = 0; b < 16; ++b) {
          // The factor 17 spreads levels 0 to 15 over the full range, as 17 * 15 = 255.
          const UINT want = NearestPaletteIndex(c.entries, c.count, RGB(17 * r, 17 * g, 17 * b));
          // Four bits a channel, red highest: levels 1, 2, 3 are cell 0x123.
          ASSERT_EQ(CTWImage::s_ITable[r << 8 | g << 4 | b], want) << r << "," << g << "," << b;
        }
      }
    }
    // 0x40 is 64, between levels 3 (51) and 4 (68), so this grey has no cell of its own in the
    // large table.
    const COLORREF greys[5] = {0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFFFFFF};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(CTWImage::s_greyIndex[k], NearestPaletteIndex(c.entries, c.count, greys[k])) << k;
    }
    // Black and white are exact cells, the first and the last, so both tables must agree on them.
    EXPECT_EQ(CTWImage::s_ITable[0], CTWImage::s_greyIndex[0]);
    EXPECT_EQ(CTWImage::s_ITable[4095], CTWImage::s_greyIndex[4]);
  }
}

}  // namespace
