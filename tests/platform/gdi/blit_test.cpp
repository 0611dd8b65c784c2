/*
 * Checks BitBlt, StretchBlt, clipping and fills by comparing stored pixels with a simple model
 * worked out pixel by pixel. Most tests load patterned bytes into bitmaps, keep those bytes, make
 * one drawing call, then read the bits back and look single pixels up through LayoutOf. The
 * expectation is computed from the kept bytes, never from the bitmap after drawing, so a wrong
 * read order or a stray write shows up. Raw values are compared while source and destination share
 * a format; where formats differ, mostly the shown colours are compared. The screen format is
 * global state that decides what ScreenBitmap(width, height) creates, so it must be set before the
 * bitmap is made and put back afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/cdc.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

// One raster operation together with a model of it on single bytes. The operations are purely
// bitwise, so the same byte function holds for packed, planar and multi-byte pixels.
struct RopCase {
  const char* name;
  DWORD rop;
  std::function<BYTE(BYTE s, BYTE d)> f;
};

// The table is built on the first call and lives until the program ends, so callers may keep
// references to its entries.
const std::vector<RopCase>& RopCases() {
  static const std::vector<RopCase> cases = {
      {"SRCCOPY", SRCCOPY, [](BYTE s, BYTE) { return s; }},
      {"SRCPAINT", SRCPAINT, [](BYTE s, BYTE d) { return BYTE(s | d); }},
      {"SRCAND", SRCAND, [](BYTE s, BYTE d) { return BYTE(s & d); }},
      {"SRCINVERT", SRCINVERT, [](BYTE s, BYTE d) { return BYTE(s ^ d); }},
      {"BLACKNESS", BLACKNESS, [](BYTE, BYTE) { return BYTE(0); }},
      {"WHITENESS", WHITENESS, [](BYTE, BYTE) { return BYTE(0xFF); }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](BYTE s, BYTE) { return BYTE(~s); }},
      {"DSTINVERT", DSTINVERT, [](BYTE, BYTE d) { return BYTE(~d); }},
      {"SRCERASE", SRCERASE, [](BYTE s, BYTE d) { return BYTE(s & ~d); }},
      {"MERGEPAINT", MERGEPAINT, [](BYTE s, BYTE d) { return BYTE(~s | d); }},
  };
  return cases;
}

// With no padding bits in a row, whole buffers can be compared here; no pixel addressing is
// needed, which keeps this test independent of LayoutOf.
TEST(RasterOps, ApplyToTheRawBitsOfEveryFormat) {
  // 16 pixels a row fill every byte of a row in every format, so all bytes follow the operation.
  for (const BitmapFormatCase& f : AllBitmapFormats()) {
    for (const RopCase& op : RopCases()) {
      ScreenBitmap src(MakeBitmap(f, 16, 3)), dst(MakeBitmap(f, 16, 3));
      // Different seeds give source and destination different patterns, so an operation that
      // ignores one of its operands is noticed.
      std::vector<BYTE> s = PatternBytes(src.Bits().size(), 1), d = PatternBytes(s.size(), 2);
      src.SetBits(s);
      dst.SetBits(d);
      ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 16, 3, src.dc(), 0, 0, op.rop));
      std::vector<BYTE> expected(d.size());
      for (size_t i = 0; i < d.size(); ++i) expected[i] = op.f(s[i], d[i]);
      EXPECT_EQ(dst.Bits(), expected) << f.name << " " << op.name;
    }
  }
}

TEST(RasterOps, UnalignedColumnsOfPackedAndPlanarFormats) {
  // Source and destination columns at different bit offsets within their bytes.
  for (const BitmapFormatCase& f : AllBitmapFormats()) {
    for (const RopCase& op : RopCases()) {
      // The widths differ too (21 and 23), so the two bitmaps need separate layouts and separate
      // pattern sizes.
      ScreenBitmap src(MakeBitmap(f, 21, 2)), dst(MakeBitmap(f, 23, 2));
      std::vector<BYTE> s = PatternBytes(src.Bits().size(), 3),
                        d = PatternBytes(dst.Bits().size(), 4);
      src.SetBits(s);
      dst.SetBits(d);
      // Draws 13 columns, 5 to 17, on row 1 only, reading columns 3 to 15 of source row 0. Neither
      // end falls on a byte boundary in the 1-bit formats, so the partial bytes at both ends must
      // keep their outside pixels.
      ASSERT_TRUE(BitBlt(dst.dc(), 5, 1, 13, 1, src.dc(), 3, 0, op.rop));
      RawLayout ls = LayoutOf(src.bitmap()), ld = LayoutOf(dst.bitmap());
      std::vector<BYTE> after = dst.Bits();
      // Mask of the bits one pixel holds, for example 0xFF for 8 bits. A planar pixel gathers one
      // bit from each of four planes, hence 15. The 32-bit case is separate because shifting a
      // 32-bit 1 by 32 is undefined.
      DWORD mask = ld.planes == 4 ? 15 : ld.bits == 32 ? 0xFFFFFFFF : (1u << ld.bits) - 1;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 23; ++x) {
          DWORD before = ld.Get(d, x, y), now = ld.Get(after, x, y);
          if (y == 1 && x >= 5 && x < 18) {
            // The model works on all four bytes of the DWORD, so operations with NOT also set bits
            // above the pixel. For a 4-bit source value 5, NOTSRCCOPY gives 0xFFFFFFFA, and the
            // mask leaves 0xA.
            DWORD sv = ls.Get(s, x - 5 + 3, 0), want = 0;
            for (int byte = 0; byte < 4; ++byte)
              want |= DWORD(op.f(BYTE(sv >> (8 * byte)), BYTE(before >> (8 * byte)))) << (8 * byte);
            EXPECT_EQ(now, want & mask) << f.name << " " << op.name << " x " << x;
          } else {
            EXPECT_EQ(now, before) << f.name << " " << op.name << " outside at " << x << "," << y;
          }
        }
    }
  }
}

// Works on raw bits, so it holds for palette indexes as well: a transparent pixel gives (d | 0) &
// all ones = d, and an opaque one gives (d | c) & c = c. With 4-bit values d = 6 and c = 9, the OR
// makes 15 and the AND brings back 9.
TEST(RasterOps, PaintThenAndWithMasksKeepsTheDestinationUnderWhite) {
  // The transparency combination: image (colour or black) OR, then mask (colour or white) AND.
  for (const BitmapFormatCase& f : AllBitmapFormats()) {
    const int w = 9, h = 2;
    ScreenBitmap image(MakeBitmap(f, w, h)), mask(MakeBitmap(f, w, h)), dst(MakeBitmap(f, w, h));
    std::vector<BYTE> d = PatternBytes(dst.Bits().size(), 5);
    dst.SetBits(d);
    ScreenBitmap colours(MakeBitmap(f, w, h));
    colours.SetBits(PatternBytes(d.size(), 6));
    // Start with everything transparent: the image all zero bits and the mask all one bits. The
    // loop below then copies the colour into both at each opaque pixel.
    PatBlt(image.dc(), 0, 0, w, h, BLACKNESS);
    PatBlt(mask.dc(), 0, 0, w, h, WHITENESS);
    // A diagonal pattern: columns 0, 3 and 6 are transparent on row 0, and columns 1, 4 and 7 on
    // row 1. Neighbours within one byte therefore differ in kind.
    auto opaque = [](int x, int y) { return (x + 2 * y) % 3 != 0; };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (opaque(x, y)) {
          BitBlt(image.dc(), x, y, 1, 1, colours.dc(), x, y, SRCCOPY);
          BitBlt(mask.dc(), x, y, 1, 1, colours.dc(), x, y, SRCCOPY);
        }
    BitBlt(dst.dc(), 0, 0, w, h, image.dc(), 0, 0, SRCPAINT);
    BitBlt(dst.dc(), 0, 0, w, h, mask.dc(), 0, 0, SRCAND);
    RawLayout l = LayoutOf(dst.bitmap());
    std::vector<BYTE> after = dst.Bits(), c = colours.Bits();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(l.Get(after, x, y), opaque(x, y) ? l.Get(c, x, y) : l.Get(d, x, y))
            << f.name << " " << x << "," << y;
  }
}

// Expected result of one BitBlt on raw pixels, computed pixel by pixel.
struct ClipCase {
  const char* name;
  // Destination position and size, then the source's top left corner. The test uses a 5 x 5 source
  // and a 10 x 8 destination, and the edge cases are chosen for those sizes.
  int x, y, w, h, xs, ys;
  RECT clip;  // in addition to the bitmap; {0,0,0,0} for none
};

TEST(Clipping, EveryEdgeOfBothBitmapsAndTheClipBox) {
  // A source start outside its bitmap moves the visible part instead of reading other memory. In
  // "source off its left and top", destination column 4 is the first to reach source column 0 (4 -
  // 2 - 2) and row 3 the first to reach source row 0 (3 - 2 - 1).
  const ClipCase cases[] = {
      {"inside", 3, 2, 4, 4, 0, 0, {}},
      {"off the left and top", -2, -3, 4, 4, 0, 0, {}},
      {"off the right and bottom", 8, 6, 4, 4, 0, 0, {}},
      {"off every edge", -1, -1, 12, 10, 0, 0, {}},
      {"source off its left and top", 2, 2, 4, 4, -2, -1, {}},
      {"source off its right and bottom", 2, 2, 4, 4, 3, 2, {}},
      {"clip box", 0, 0, 10, 8, 0, 0, {2, 1, 7, 5}},
      {"clip box and bitmap edge", 6, 4, 6, 6, 0, 0, {1, 1, 9, 7}},
      {"nothing visible", 12, 1, 4, 4, 0, 0, {}},
      {"empty clip", 0, 0, 4, 4, 0, 0, {5, 5, 5, 9}},
  };
  for (const BitmapFormatCase& f : AllBitmapFormats()) {
    for (const ClipCase& c : cases) {
      ScreenBitmap src(MakeBitmap(f, 5, 5)), dst(MakeBitmap(f, 10, 8));
      std::vector<BYTE> s = PatternBytes(src.Bits().size(), 8),
                        d = PatternBytes(dst.Bits().size(), 9);
      src.SetBits(s);
      dst.SetBits(d);
      // Only right and bottom are looked at, so {5, 5, 5, 9} still counts as a clip although it is
      // empty. An empty clip with both of these at zero would be taken as none.
      bool clipped = c.clip.right != 0 || c.clip.bottom != 0;
      if (clipped)
        IntersectClipRect(dst.dc(), c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
      // Read after the intersection, so the box already combines the clip with the bitmap's own
      // bounds, and the check below needs no separate destination bounds.
      RECT box;
      GetClipBox(dst.dc(), &box);
      // The call must succeed even when nothing is visible, as with x = 12 on a bitmap 10 wide.
      ASSERT_TRUE(BitBlt(dst.dc(), c.x, c.y, c.w, c.h, src.dc(), c.xs, c.ys, SRCCOPY));
      RawLayout ls = LayoutOf(src.bitmap()), ld = LayoutOf(dst.bitmap());
      std::vector<BYTE> after = dst.Bits();
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
          // Maps the destination pixel back to the source. It counts as drawn only if it lies in
          // the requested rectangle, in the source bitmap and in the clip box; otherwise the old
          // value must remain.
          int sx = x - c.x + c.xs, sy = y - c.y + c.ys;
          bool drawn = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx >= 0 &&
                       sx < 5 && sy >= 0 && sy < 5 && x >= box.left && x < box.right &&
                       y >= box.top && y < box.bottom;
          EXPECT_EQ(ld.Get(after, x, y), drawn ? ls.Get(s, sx, sy) : ld.Get(d, x, y))
              << f.name << " " << c.name << " at " << x << "," << y;
        }
    }
  }
}

TEST(Clipping, ClipBoxOfContexts) {
  ScreenBitmap b(MakeBitmap(AllBitmapFormats()[0], 10, 8));
  RECT box;
  EXPECT_EQ(GetClipBox(b.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(CRect(box), CRect(0, 0, 10, 8));
  // The request reaches past the bitmap on the left and bottom, and the resulting box is cut to
  // the bitmap.
  EXPECT_EQ(IntersectClipRect(b.dc(), -5, 2, 4, 20), SIMPLEREGION);
  GetClipBox(b.dc(), &box);
  EXPECT_EQ(CRect(box), CRect(0, 2, 4, 8));
  // Clips accumulate: columns 6 to 8 lie inside the bitmap but not inside the earlier 0 to 3, so
  // nothing is left.
  EXPECT_EQ(IntersectClipRect(b.dc(), 6, 0, 9, 9), NULLREGION);
  // The pixel is inside the bitmap, but reading obeys the clip as drawing does.
  EXPECT_EQ(GetPixel(b.dc(), 1, 3), CLR_INVALID);
  // A null region drops the accumulated clip and brings back the full bitmap.
  EXPECT_EQ(SelectClipRgn(b.dc(), nullptr), SIMPLEREGION);
  GetClipBox(b.dc(), &box);
  EXPECT_EQ(CRect(box), CRect(0, 0, 10, 8));
}

TEST(StretchBlt, DoublesShrinksAndMirrorsWithTheNearestPixel) {
  struct StretchCase {
    const char* name;
    int dw, dh, sw, sh;
    int x, y, xs, ys, sws, shs;          // the call's destination and source rectangles
    std::function<int(int)> mapX, mapY;  // source pixel of destination pixel
  };
  // The maps agree with sampling at the centre of the destination pixel. Shrinking by two, pixel 0
  // has its centre at 0.5, which scales to 1, so source column 1 is taken and not column 0.
  // Doubling, pixel 1 gives 1.5 / 2 = 0.75, so column 0.
  const StretchCase cases[] = {
      {"double", 6, 4, 3, 2, 0, 0, 0, 0, 3, 2, [](int x) { return x / 2; },
       [](int y) { return y / 2; }},
      {"shrink by two", 3, 2, 6, 4, 0, 0, 0, 0, 6, 4, [](int x) { return 2 * x + 1; },
       [](int y) { return 2 * y + 1; }},
      {"triple across, same height", 9, 2, 3, 2, 0, 0, 0, 0, 3, 2, [](int x) { return x / 3; },
       [](int y) { return y; }},
      {"mirror", 4, 2, 4, 2, 0, 0, 0, 0, -4, 2, [](int x) { return 3 - x; },
       [](int y) { return y; }},
  };
  for (const BitmapFormatCase& f : AllBitmapFormats()) {
    for (const StretchCase& c : cases) {
      ScreenBitmap src(MakeBitmap(f, c.sw, c.sh)), dst(MakeBitmap(f, c.dw, c.dh));
      std::vector<BYTE> s = PatternBytes(src.Bits().size(), 10);
      src.SetBits(s);
      // A negative width runs leftwards from an exclusive edge, so mirroring has to start at the
      // source width: from 4 with width -4 it covers columns 3 down to 0. The table's xs is not
      // used for such a case.
      int xs = c.sws < 0 ? c.sw : c.xs;
      ASSERT_TRUE(
          StretchBlt(dst.dc(), c.x, c.y, c.dw, c.dh, src.dc(), xs, c.ys, c.sws, c.shs, SRCCOPY));
      RawLayout ls = LayoutOf(src.bitmap()), ld = LayoutOf(dst.bitmap());
      std::vector<BYTE> after = dst.Bits();
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x)
          EXPECT_EQ(ld.Get(after, x, y), ls.Get(s, c.mapX(x), c.mapY(y)))
              << f.name << " " << c.name << " " << x << "," << y;
    }
  }
}

TEST(StretchBlt, ClipsAndKeepsTheRestAndAppliesRasterOps) {
  const BitmapFormatCase& f = AllBitmapFormats()[6];  // planar: bit addressing in four planes
  ScreenBitmap src(MakeBitmap(f, 4, 4)), dst(MakeBitmap(f, 8, 8));
  std::vector<BYTE> s = PatternBytes(src.Bits().size(), 11),
                    d = PatternBytes(dst.Bits().size(), 12);
  src.SetBits(s);
  dst.SetBits(d);
  // Column 5 lies inside a byte, so in each plane the clip has to cut through a byte that is
  // partly drawn.
  IntersectClipRect(dst.dc(), 0, 0, 5, 8);
  // 4 x 4 source doubled to 8 x 8 at (-2, 3), clipped at column 5: columns 0..4, rows 3..7.
  ASSERT_TRUE(StretchBlt(dst.dc(), -2, 3, 8, 8, src.dc(), 0, 0, 4, 4, SRCINVERT));
  RawLayout l = LayoutOf(dst.bitmap());
  std::vector<BYTE> after = dst.Bits();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool drawn = x < 5 && y >= 3;
      // The destination's layout also serves the source bytes: 4 and 8 one-bit pixels both take 2
      // bytes a row in each plane. A source wide enough to need longer rows would need its own
      // layout. The +2 accounts for the start at column -2, so column 0 takes source column 1 and
      // column 4 takes column 3.
      DWORD want = drawn ? l.Get(d, x, y) ^ l.Get(s, (x + 2) / 2, (y - 3) / 2) : l.Get(d, x, y);
      EXPECT_EQ(l.Get(after, x, y), want) << x << "," << y;
    }
  // Setting the mode answers the previous one, which is BLACKONWHITE on a fresh context. The
  // invalid mode 0 further down is refused with 0.
  EXPECT_EQ(SetStretchBltMode(dst.dc(), COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(dst.dc()), COLORONCOLOR);
  EXPECT_EQ(SetStretchBltMode(dst.dc(), 0), 0);
}

TEST(StretchBlt, OverlappingCopiesWithinOneBitmap) {
  for (const BitmapFormatCase& f : AllBitmapFormats()) {
    ScreenBitmap b(MakeBitmap(f, 12, 6));
    std::vector<BYTE> d = PatternBytes(b.Bits().size(), 13);
    b.SetBits(d);
    // The copy moves down and right within its own source, so a plain forward copy would read
    // pixels it had already replaced. Pixel (4, 2) must get the old (2, 1), which this same call
    // overwrites with the old (0, 0).
    ASSERT_TRUE(BitBlt(b.dc(), 2, 1, 9, 5, b.dc(), 0, 0, SRCCOPY));
    RawLayout l = LayoutOf(b.bitmap());
    std::vector<BYTE> after = b.Bits();
    for (int y = 1; y < 6; ++y)
      for (int x = 2; x < 11; ++x)
        EXPECT_EQ(l.Get(after, x, y), l.Get(d, x - 2, y - 1)) << f.name << " " << x << "," << y;
  }
}

TEST(StretchBlt, WithinOneBitmapAndWithPatterns) {
  for (const BitmapFormatCase& f : AllBitmapFormats()) {
    // Doubling the top-left 3 x 2 block onto an overlapping 6 x 4 area of the same bitmap.
    ScreenBitmap b(MakeBitmap(f, 8, 6));
    std::vector<BYTE> d = PatternBytes(b.Bits().size(), 14);
    b.SetBits(d);
    // Stretching must also read the old pixels: (3, 3) takes the old (1, 1), which this call
    // replaces with the old (0, 0).
    ASSERT_TRUE(StretchBlt(b.dc(), 1, 1, 6, 4, b.dc(), 0, 0, 3, 2, SRCCOPY));
    RawLayout l = LayoutOf(b.bitmap());
    std::vector<BYTE> after = b.Bits();
    for (int y = 1; y < 5; ++y)
      for (int x = 1; x < 7; ++x)
        EXPECT_EQ(l.Get(after, x, y), l.Get(d, (x - 1) / 2, (y - 1) / 2))
            << f.name << " " << x << "," << y;

    // MERGECOPY (pattern AND source) through the stretching path, with a black brush: all zero.
    ScreenBitmap src(MakeBitmap(f, 2, 2)), dst(MakeBitmap(f, 4, 4));
    src.SetBits(PatternBytes(src.Bits().size(), 15));
    dst.SetBits(PatternBytes(dst.Bits().size(), 16));
    // The pattern comes from the brush selected in the destination context. Both bitmaps hold
    // patterned bytes, so the zeros expected below can only come from the black brush.
    SelectObject(dst.dc(), GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, MERGECOPY));
    std::vector<BYTE> merged = dst.Bits();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(LayoutOf(dst.bitmap()).Get(merged, x, y), 0u) << f.name;
  }
}

TEST(CrossFormat, RasterOpsApplyAfterConversion) {
  // A 32-bit source XORed onto a 16-bit destination: the converted source word XOR the old word.
  ScopedScreen screen("565");
  ScreenBitmap dst(4, 1);
  // The old words are arbitrary bits, so the XOR shows whether the operation ran on stored words
  // or on colours.
  std::vector<BYTE> d = PatternBytes(dst.Bits().size(), 17);
  dst.SetBits(d);
  ScreenBitmap src(MakeBitmap(AllBitmapFormats()[0], 4, 1));
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(8, 4, 8), RGB(255, 255, 255)};
  for (int i = 0; i < 4; ++i) SetPixel(src.dc(), i, 0, colours[i]);
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, SRCINVERT));
  // The source colours as 5-6-5 words. RGB(8, 4, 8) is the smallest step in each channel: 8 >> 3 =
  // 1, 4 >> 2 = 1 and 8 >> 3 = 1 give 0x0800 + 0x0020 + 0x0001 = 0x0821.
  const WORD words[] = {0xF800, 0x07E0, 0x0821, 0xFFFF};
  std::vector<BYTE> after = dst.Bits();
  RawLayout l = LayoutOf(dst.bitmap());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l.Get(after, i, 0), l.Get(d, i, 0) ^ words[i]) << i;
}

TEST(CrossFormat, BlitsConvertThroughTheColoursEachFormatShows) {
  const COLORREF colours[] = {RGB(255, 0, 0),     RGB(200, 10, 10),   RGB(0, 128, 128),
                              RGB(128, 128, 128), RGB(255, 255, 255), RGB(0, 0, 0),
                              RGB(51, 102, 153),  RGB(1, 2, 3),       RGB(166, 202, 240)};
  const int n = int(std::size(colours));
  for (const ScreenCase& from : AllScreens()) {
    for (const ScreenCase& to : AllScreens()) {
      if (std::string(from.name) == to.name) continue;
      // The source is made under one screen format and the destination under the other, so each
      // format has to be set just before its bitmap is created.
      SetScreenFormat(from.name);
      ScreenBitmap src(n, 1);
      for (int i = 0; i < n; ++i) SetPixel(src.dc(), i, 0, colours[i]);
      SetScreenFormat(to.name);
      // Two columns wider and drawn from column 1, so 4-bit and planar pixels also change their
      // position within a byte during the conversion.
      ScreenBitmap dst(n + 2, 1);
      ASSERT_TRUE(BitBlt(dst.dc(), 1, 0, n, 1, src.dc(), 0, 0, SRCCOPY));
      for (int i = 0; i < n; ++i) {
        // Conversion starts from what the source can show, not from the colour first asked for.
        // RGB(1, 2, 3) on a 5-6-5 source is already black, so a 32-bit destination must get black
        // too.
        COLORREF shown = ExpectedScreenColour(from.name, colours[i]);
        // Read while the other screen format is active: a bitmap keeps the format it was made
        // with.
        EXPECT_EQ(GetPixel(src.dc(), i, 0), shown) << from.name;
        EXPECT_EQ(GetPixel(dst.dc(), i + 1, 0), ExpectedScreenColour(to.name, shown))
            << from.name << " -> " << to.name << " colour " << i;
      }
      // Stretching across formats converts the same way.
      ScreenBitmap wide(2 * n, 1);
      ASSERT_TRUE(StretchBlt(wide.dc(), 0, 0, 2 * n, 1, src.dc(), 0, 0, n, 1, SRCCOPY));
      EXPECT_EQ(GetPixel(wide.dc(), 2 * n - 1, 0),
                ExpectedScreenColour(to.name, ExpectedScreenColour(from.name, colours[n - 1])));
    }
  }
  // The loops set the global format directly, so the 32-bit default is put back here for the tests
  // that follow.
  SetScreenFormat(ScreenFormat::Bits32);
}

TEST(CrossFormat, MonochromeTakesTextAndBackgroundColours) {
  const BitmapFormatCase& mono = AllBitmapFormats()[7];
  ScreenBitmap m(MakeBitmap(mono, 2, 1));
  SetPixel(m.dc(), 0, 0, RGB(0, 0, 0));
  SetPixel(m.dc(), 1, 0, RGB(255, 255, 255));
  ScreenBitmap colour(MakeBitmap(AllBitmapFormats()[0], 2, 1));
  // These colours belong to the colour bitmap's context, which is the destination of the first
  // blit and the source of the second. Going to colour, a 0 bit takes the text colour and a 1 bit
  // the background colour.
  SetTextColor(colour.dc(), RGB(10, 20, 30));
  SetBkColor(colour.dc(), RGB(200, 100, 50));
  BitBlt(colour.dc(), 0, 0, 2, 1, m.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(colour.dc(), 0, 0), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(colour.dc(), 1, 0), RGB(200, 100, 50));
  // Colour to monochrome: the source's background colour becomes white, all else black.
  SetBkColor(colour.dc(), RGB(10, 20, 30));
  BitBlt(m.dc(), 0, 0, 2, 1, colour.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(m.dc(), 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m.dc(), 1, 0), RGB(0, 0, 0));
}

TEST(FillRect, PaletteScreensTakeTheNearestSystemIndex) {
  struct FillCase {
    const char* screen;
    COLORREF colour;
    // The stored palette index. In the 8-bit cases the colour cube starts at 10 with steps of 51 a
    // channel, so RGB(60, 100, 150) is nearest to steps 1, 2 and 3: 10 + 36 + 12 + 3 = 61. White
    // is the cube's last entry, 10 + 215 = 225.
    DWORD index;
  };
  const FillCase cases[] = {
      {"8", RGB(255, 255, 255), 225},  // the cube's white comes before index 255
      {"8", RGB(0, 0, 0), 0},
      {"8", RGB(128, 128, 128), 248},
      {"8", RGB(192, 220, 192), 8},
      {"8", RGB(60, 100, 150), 10 + 36 * 1 + 6 * 2 + 3},
      {"8", RGB(250, 250, 250), 225},
      {"4", RGB(64, 0, 0), 0},  // halfway between black and dark red: the lower index
      {"4", RGB(200, 200, 200), 7},
      {"4", RGB(255, 255, 255), 15},
      {"4planar", RGB(0, 0, 200), 12},
      {"4planar", RGB(0, 100, 0), 2},
  };
  for (const FillCase& c : cases) {
    ScopedScreen screen(c.screen);
    ScreenBitmap b(5, 3);
    CBrush brush(c.colour);
    // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2 are filled. Pixels outside
    // must still hold the 0 of a new bitmap.
    RECT r{1, 1, 4, 3};
    EXPECT_EQ(FillRect(b.dc(), &r, brush), 1);
    RawLayout l = LayoutOf(b.bitmap());
    std::vector<BYTE> bits = b.Bits();
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(l.Get(bits, x, y), x >= 1 && x < 4 && y >= 1 ? c.index : 0u)
            << c.screen << " " << x << "," << y;
    EXPECT_EQ(GetPixel(b.dc(), 2, 2), ExpectedScreenColour(c.screen, c.colour));
  }
}

TEST(FillRect, PaletteIndexColoursNameTheIndexItself) {
  struct IndexCase {
    const char* screen;
    WORD index;
    DWORD raw;
    COLORREF shown;
  };
  const IndexCase cases[] = {
      {"8", 255, 255, RGB(255, 255, 255)},  // the all-ones white, unlike RGB(255, 255, 255)
      {"8", 7, 7, RGB(192, 192, 192)},
      {"4", 15, 15, RGB(255, 255, 255)},
      {"4planar", 9, 9, RGB(255, 0, 0)},
      {"8", 300, 0, RGB(0, 0, 0)},  // beyond the palette: index 0
  };
  for (const IndexCase& c : cases) {
    ScopedScreen screen(c.screen);
    ScreenBitmap b(2, 1);
    CBrush brush(PALETTEINDEX(c.index));
    RECT r{0, 0, 2, 1};
    FillRect(b.dc(), &r, brush);
    std::vector<BYTE> bits = b.Bits();
    // The raw index has to be checked, because a colour alone cannot tell 8-bit entries 225 and
    // 255 apart: both show as white.
    EXPECT_EQ(LayoutOf(b.bitmap()).Get(bits, 1, 0), c.raw) << c.screen << " " << c.index;
    EXPECT_EQ(GetPixel(b.dc(), 1, 0), c.shown);
  }
}

TEST(FillRect, DirectColourScreensAndEdgeCases) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    ScreenBitmap b(4, 4);
    CDC* dc = CDC::FromHandle(b.dc());
    // Covers -3 to 1 both ways, so after clipping only the top left 2 x 2 pixels are filled and
    // (2, 2) stays black.
    dc->FillSolidRect(-3, -3, 5, 5, RGB(51, 102, 153));
    EXPECT_EQ(dc->GetPixel(1, 1), ExpectedScreenColour(s.name, RGB(51, 102, 153))) << s.name;
    EXPECT_EQ(dc->GetPixel(2, 2), RGB(0, 0, 0)) << s.name;
    // Right and bottom lie before left and top. The call reports success but fills nothing; the
    // corners are not swapped.
    RECT inverted{3, 3, 1, 1};
    EXPECT_EQ(FillRect(b.dc(), &inverted, (HBRUSH)GetStockObject(WHITE_BRUSH)), 1);
    EXPECT_EQ(dc->GetPixel(2, 2), RGB(0, 0, 0));
    RECT all{0, 0, 4, 4};
    // A null brush object is valid and draws nothing, while the missing handle below makes the
    // call fail with 0.
    EXPECT_EQ(FillRect(b.dc(), &all, (HBRUSH)GetStockObject(NULL_BRUSH)), 1);
    EXPECT_EQ(dc->GetPixel(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(FillRect(b.dc(), &all, nullptr), 0);
    // PATCOPY with the selected brush, and pattern operations in general.
    CBrush grey(RGB(128, 128, 128));
    dc->SelectObject(&grey);
    // Unlike FillRect, PatBlt accepts negative sizes: from the exclusive corner (3, 3) it covers
    // columns and rows 1 to 2, so (1, 1) is painted and (3, 3) is not.
    EXPECT_TRUE(dc->PatBlt(3, 3, -2, -2, PATCOPY));
    EXPECT_EQ(dc->GetPixel(1, 1), ExpectedScreenColour(s.name, RGB(128, 128, 128)));
    EXPECT_EQ(dc->GetPixel(3, 3), RGB(0, 0, 0));
    // Takes grey out of the context before its destructor runs at the end of the pass, while the
    // context still exists.
    dc->SelectStockObject(WHITE_BRUSH);
  }
}

}  // namespace
