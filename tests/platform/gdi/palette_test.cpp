/*
 * Checks the two fixed system palettes, the search for the nearest colour, and logical palettes as
 * they are created, resized, selected and realized. The table tests come first because later ones
 * take those tables as their reference, both for the entries a screen reports and for the search.
 * Where the result depends on the screen, a test runs through AllScreens under a ScopedScreen, and
 * sizePalette, 0 on true-colour screens, decides what to expect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/cdc.h"
#include "platform/gdi/cpalette.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

TEST(SystemPalette, TablesHoldTheStaticColoursCubeAndGreys) {
  struct EntryCase {
    int index;
    BYTE r, g, b;
  };
  // The samples cover the static colours at both ends, the cube and the greys. Cube entries sit at
  // 10 + 36r + 6g + b with levels 0 to 5 in steps of 51: 61 is 10 + 36 + 12 + 3, so (51, 102,
  // 153).
  const EntryCase entries256[] = {
      {0, 0, 0, 0},         {1, 128, 0, 0},       {6, 0, 128, 128},     {7, 192, 192, 192},
      {8, 192, 220, 192},   {9, 166, 202, 240},   {10, 0, 0, 0},        {11, 0, 0, 51},
      {16, 0, 51, 0},       {46, 51, 0, 0},       {61, 51, 102, 153},   {225, 255, 255, 255},
      {226, 12, 12, 12},    {235, 121, 121, 121}, {245, 243, 243, 243}, {246, 255, 251, 240},
      {247, 160, 160, 164}, {248, 128, 128, 128}, {249, 255, 0, 0},     {254, 0, 255, 255},
      {255, 255, 255, 255},
  };
  for (const EntryCase& e : entries256) {
    const PALETTEENTRY& p = g_systemPalette256[e.index];
    // Compared as int vectors so that a failure prints all four values; the flags must be 0.
    EXPECT_EQ(std::vector<int>({p.peRed, p.peGreen, p.peBlue, p.peFlags}),
              std::vector<int>({e.r, e.g, e.b, 0}))
        << e.index;
  }
  const EntryCase entries16[] = {{0, 0, 0, 0},       {3, 128, 128, 0}, {7, 192, 192, 192},
                                 {8, 128, 128, 128}, {12, 0, 0, 255},  {15, 255, 255, 255}};
  for (const EntryCase& e : entries16) {
    const PALETTEENTRY& p = g_systemPalette16[e.index];
    EXPECT_EQ(std::vector<int>({p.peRed, p.peGreen, p.peBlue}), std::vector<int>({e.r, e.g, e.b}))
        << e.index;
  }
}

TEST(SystemPalette, GetSystemPaletteEntriesPerScreen) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    HDC dc = CreateCompatibleDC(nullptr);
    PALETTEENTRY entries[256] = {};
    // Without a buffer the call returns the size of the palette, which is 0 on a true-colour
    // screen.
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, nullptr), UINT(s.sizePalette)) << s.name;
    UINT n = GetSystemPaletteEntries(dc, 0, 256, entries);
    EXPECT_EQ(n, UINT(s.sizePalette)) << s.name;
    if (n) {
      const PALETTEENTRY* table = n == 256 ? g_systemPalette256 : g_systemPalette16;
      EXPECT_EQ(0, std::memcmp(entries, table, n * sizeof(PALETTEENTRY)));
      // Ten entries are asked for but only the last two exist, so the count is cut to 2. They land
      // at the start of the buffer, and entries[1] is then the final white.
      EXPECT_EQ(GetSystemPaletteEntries(dc, n - 2, 10, entries), 2u);
      EXPECT_EQ(entries[1].peRed, 255);
      // A start just past the end yields nothing.
      EXPECT_EQ(GetSystemPaletteEntries(dc, n, 1, entries), 0u);
    }
    DeleteDC(dc);
  }
}

TEST(Palette, NearestIndexIsTheLeastSquaredDistanceAndTheLowestOnTies) {
  struct NearCase {
    const PALETTEENTRY* table;
    int count;
    COLORREF colour;
    UINT index;
  };
  // Several colours are chosen for ties, where the lower index must win: (64, 0, 0) is 64 from
  // both black and (128, 0, 0), so the answer is 0. A search that accepted equal distances later
  // on would return 1.
  const NearCase cases[] = {
      {g_systemPalette256, 256, RGB(0, 0, 0), 0},          // 0 and 10 are both black
      {g_systemPalette256, 256, RGB(255, 255, 255), 225},  // 225 and 255 are both white
      {g_systemPalette256, 256, RGB(255, 0, 0), 190},      // the cube's red before 249
      {g_systemPalette256, 256, RGB(128, 0, 0), 1},
      {g_systemPalette256, 256, RGB(160, 160, 163), 247},
      {g_systemPalette256, 256, RGB(30, 30, 30), 227},  // 6 from the greys 24 and 36
      {g_systemPalette16, 16, RGB(64, 0, 0), 0},        // equally far from 0 and 1
      {g_systemPalette16, 16, RGB(0, 0, 192), 12},      // 63 from 255, 64 from 128
      {g_systemPalette16, 16, RGB(160, 160, 160), 7},   // 32 from grey 192 (7) and 128 (8)
      {g_systemPalette16, 16, RGB(255, 255, 100), 11},
  };
  for (const NearCase& c : cases) {
    // LOGPALETTE ends in an array declared with one entry, so the storage is sized by hand for
    // c.count entries behind the header.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + c.count * sizeof(PALETTEENTRY));
    LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(c.count);
    std::memcpy(lp->palPalEntry, c.table, c.count * sizeof(PALETTEENTRY));
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(lp));
    EXPECT_EQ(palette.GetNearestPaletteIndex(c.colour), c.index) << std::hex << c.colour;
    // The palette object and the plain table search must agree, since both are given the same
    // entries.
    EXPECT_EQ(NearestPaletteIndex(c.table, UINT(c.count), c.colour), c.index);
  }
}

TEST(Palette, CreateResizeSetAndGetEntries) {
  LOGPALETTE one{0x300, 1, {{10, 20, 30, 0}}};
  CPalette palette;
  ASSERT_TRUE(palette.CreatePalette(&one));
  EXPECT_EQ(palette.GetEntryCount(), 1);
  ASSERT_TRUE(palette.ResizePalette(4));
  EXPECT_EQ(palette.GetEntryCount(), 4);
  PALETTEENTRY got[4] = {};
  EXPECT_EQ(palette.GetPaletteEntries(0, 4, got), 4u);
  EXPECT_EQ(got[0].peGreen, 20);
  EXPECT_EQ(got[3].peRed, 0);  // new entries are black
  PALETTEENTRY two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  // The palette has 4 entries, so writing two from index 3 stores the first and drops the second.
  EXPECT_EQ(palette.SetPaletteEntries(3, 2, two), 1u);  // only room for one
  // Asks for 9 entries from index 3 and gets one, written to got[0] and not to got[3].
  EXPECT_EQ(palette.GetPaletteEntries(3, 9, got), 1u);
  EXPECT_EQ(got[0].peBlue, 3);
  EXPECT_EQ(palette.GetPaletteEntries(4, 1, got), 0u);
  // Entry 3 is (1, 2, 3), a squared distance of 1 away; the black entries are 1 + 4 + 16 = 21
  // away.
  EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(1, 2, 4)), 3u);
  ASSERT_TRUE(palette.ResizePalette(0));
  // An empty palette has no nearest entry, so the search reports CLR_INVALID and not index 0.
  EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(1, 2, 3)), CLR_INVALID);

  // Differs from an accepted palette in its version, 0x200 where 0x300 is required.
  LOGPALETTE wrongVersion{0x200, 1, {{0, 0, 0, 0}}};
  CPalette refused;
  EXPECT_FALSE(refused.CreatePalette(&wrongVersion));
  EXPECT_FALSE(refused.CreatePalette(nullptr));
  EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), CLR_INVALID);
}

TEST(Palette, SelectAndRealize) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    LOGPALETTE lp{0x300, 1, {{10, 20, 30, 0}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&lp));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CPalette* old = dc.SelectPalette(&palette, TRUE);
    // A new context already holds the stock default palette, so the first selection returns a
    // wrapper for it, kept to restore later.
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_hObject, GetStockObject(DEFAULT_PALETTE));
    // The palette has one entry, so realizing it counts 1 on a palette screen and 0 on the others.
    EXPECT_EQ(dc.RealizePalette(), s.sizePalette ? 1u : 0u) << s.name;
    EXPECT_EQ(dc.SelectPalette(old, FALSE), &palette);
    // Deleting a palette while selected is safe: the context keeps it until it lets go.
    CPalette* second = new CPalette;
    ASSERT_TRUE(second->CreatePalette(&lp));
    dc.SelectPalette(second, FALSE);
    delete second;
    // Still counts the entry although the CPalette is gone, which shows that the context kept the
    // palette's data.
    EXPECT_EQ(dc.RealizePalette(), s.sizePalette ? 1u : 0u);
    // The deleted object can't be handed back, so the previous palette is reported as null and not
    // as a dangling pointer.
    EXPECT_EQ(dc.SelectPalette(old, FALSE), nullptr);
  }
}

}  // namespace
