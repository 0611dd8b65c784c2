/*
 * Builds device-independent bitmaps byte by byte, draws them through the GDI calls and compares
 * the pixels with colours worked out apart from the library. MakeDib packs the bytes, Picture
 * pairs a DIB with a function giving its expected colours, and the tests read back through
 * GetPixel, GetDIBits or raw bitmap bytes. The current screen format is state shared by the whole
 * process: a ScopedScreen has to exist before the ScreenBitmap, which takes its planes and bits
 * from it. Tests without a ScopedScreen run on the default screen.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/cdc.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

// A DIB built here by the format's rules: header, colour table, rows padded to 4 bytes.
struct Dib {
  std::vector<BYTE> info;  // header and colour table
  std::vector<BYTE> bits;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

// value(x, y) with y counted from the top: an index for palette DIBs, else the stored word.
Dib MakeDib(int bitCount, int width, int height, const std::vector<COLORREF>& table,
            const std::function<DWORD(int, int)>& value, bool core = false) {
  // Both buffers are value-initialised, which the code below relies on: the fourth byte of each
  // 4-byte colour entry, the row padding and the OR-ed pixels of 1 and 4 bits all start from zero.
  Dib d;
  size_t headerSize = core ? sizeof(BITMAPCOREHEADER) : sizeof(BITMAPINFOHEADER);
  d.info.resize(headerSize + table.size() * (core ? 3 : 4));
  if (core) {
    // The core header stores width and height as unsigned 16-bit words, so a negative height, and
    // with it a top-down DIB, can't be expressed here.
    BITMAPCOREHEADER h{DWORD(headerSize), WORD(width), WORD(height), 1, WORD(bitCount)};
    std::memcpy(d.info.data(), &h, sizeof h);
  } else {
    BITMAPINFOHEADER h{};
    h.biSize = DWORD(headerSize);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = BI_RGB;
    // A biClrUsed of 0 means the full table for the bit count, so the field is set only for a
    // shorter one: 20 colours at 8 bits give 20, while 256 leave it 0.
    if (bitCount <= 8 && table.size() < (size_t(1) << bitCount)) h.biClrUsed = DWORD(table.size());
    std::memcpy(d.info.data(), &h, sizeof h);
  }
  // Colour entries are stored blue first, the reverse of a COLORREF, and take 3 bytes after a core
  // header but 4 after an info header.
  for (size_t i = 0; i < table.size(); ++i) {
    BYTE* e = d.info.data() + headerSize + i * (core ? 3 : 4);
    e[0] = GetBValue(table[i]);
    e[1] = GetGValue(table[i]);
    e[2] = GetRValue(table[i]);
  }
  int rows = height < 0 ? -height : height;
  // Rounds the row up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes hold 15 bytes of pixels.
  size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
  d.bits.assign(stride * rows, 0);
  for (int y = 0; y < rows; ++y) {
    // A positive height puts the bottom row first in memory: with 3 rows, y = 0 lands in stored
    // row 2. A negative height stores y = 0 first.
    BYTE* row = d.bits.data() + stride * (height < 0 ? y : rows - 1 - y);
    for (int x = 0; x < width; ++x) {
      DWORD v = value(x, y);
      switch (bitCount) {
        case 1:
          // The leftmost pixel is the highest bit: x = 0 sets 0x80 and x = 2 sets 0x20.
          row[x / 8] |= BYTE((v & 1) << (7 - x % 8));
          break;
        case 4:
          // The left pixel of each pair goes in the high nibble, so indices 1 and 2 make the byte
          // 0x12.
          row[x / 2] |= BYTE(x % 2 ? v & 15 : (v & 15) << 4);
          break;
        case 8:
          row[x] = BYTE(v);
          break;
        case 16:
          row[2 * x] = BYTE(v);
          row[2 * x + 1] = BYTE(v >> 8);
          break;
        default:
          // Low byte first, for 3 or 4 bytes. With a value from Bgr that leaves blue, green, red
          // in memory, and a zero fourth byte at 32 bits.
          for (int k = 0; k < bitCount / 8; ++k) row[bitCount / 8 * x + k] = BYTE(v >> (8 * k));
      }
    }
  }
  return d;
}

// The varying factors make neighbours differ, so a shifted or flipped picture shows up. Colour(0,
// 0) has the channels 3, 5, 0 in 5 bits, which widen to RGB(24, 41, 0).
COLORREF Colour(int x, int y) {
  // Channels that are exact in 5 bits (multiples of 8 with the top bits repeated).
  int r = (x * 8 + 3) & 31, g = (y * 11 + 5) & 31, b = (x * 3 + y * 7) & 31;
  return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
}

// Dropping the low three bits loses nothing for a value from Colour, since they only repeat the
// top ones. RGB(24, 41, 0) becomes 3 << 10 | 5 << 5 | 0 = 0x0CA0.
DWORD Word555(COLORREF c) {
  return ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3);
}
// Swaps red and blue, because a COLORREF keeps red in its low byte and a DIB pixel keeps blue
// there: RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
DWORD Bgr(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Every bit count, bottom-up and top-down: the DIB's colours and the colour it gives at (x, y).
struct DibKind {
  int bits;
  bool topDown;
  bool core;
};

// The expected function and the value function passed to MakeDib must use the same formula, or the
// tests would compare different pictures. For a palette DIB both use entry (x + 3y) % n, so one
// bit gives a checkerboard.
Dib Picture(const DibKind& k, int w, int h, std::function<COLORREF(int, int)>* expected) {
  std::vector<COLORREF> table;
  if (k.bits <= 8) {
    int n = 1 << k.bits;
    // Seven colours to a row of Colour, so entry 9 is Colour(2, 1).
    for (int i = 0; i < n; ++i) table.push_back(Colour(i % 7, i / 7));
    *expected = [table, n](int x, int y) { return table[(x + 3 * y) % n]; };
    int count = n;
    return MakeDib(
        k.bits, w, k.topDown ? -h : h, table,
        [count](int x, int y) { return DWORD((x + 3 * y) % count); }, k.core);
  }
  *expected = [](int x, int y) { return Colour(x, y); };
  if (k.bits == 16)
    return MakeDib(16, w, k.topDown ? -h : h, table,
                   [](int x, int y) { return Word555(Colour(x, y)); });
  return MakeDib(k.bits, w, k.topDown ? -h : h, table,
                 [](int x, int y) { return Bgr(Colour(x, y)); });
}

// Core headers appear only bottom-up, since their height has no sign.
const DibKind kKinds[] = {{1, false, false},  {1, true, false},   {4, false, false},
                          {4, true, false},   {8, false, false},  {8, true, false},
                          {16, false, false}, {16, true, false},  {24, false, false},
                          {24, true, false},  {32, false, false}, {32, true, false},
                          {4, false, true},   {8, false, true}};

std::string Name(const DibKind& k) {
  return std::to_string(k.bits) + (k.topDown ? " top-down" : " bottom-up") +
         (k.core ? " core" : "");
}

TEST(Dib, EveryBitCountAndOrientationDrawsItsColours) {
  // An odd width leaves padding at the end of rows and a half-used byte at 4 bits, so a wrong row
  // size would shift later rows.
  const int w = 5, h = 3;
  enum Way { kToDevice, kSetDIBits, kCreateDIBitmap, kStretchDIBits };
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    for (const DibKind& k : kKinds) {
      std::function<COLORREF(int, int)> expected;
      Dib d = Picture(k, w, h, &expected);
      for (Way way : {kToDevice, kSetDIBits, kCreateDIBitmap, kStretchDIBits}) {
        ScreenBitmap target(10, 6);
        // Only the two calls that take a destination get an offset. The other two fill a bitmap
        // from its top left corner, so their picture is read at (0, 0).
        const int ox = way == kToDevice || way == kStretchDIBits ? 2 : 0;
        const int oy = way == kToDevice || way == kStretchDIBits ? 1 : 0;
        HBITMAP made = nullptr;
        int result = 0;
        switch (way) {
          case kToDevice:
            result = SetDIBitsToDevice(target.dc(), ox, oy, w, h, 0, 0, 0, h, d.bits.data(),
                                       d.Info(), DIB_RGB_COLORS);
            break;
          case kSetDIBits:
            result = SetDIBits(target.dc(), target.bitmap(), 0, h, d.bits.data(), d.Info(),
                               DIB_RGB_COLORS);
            break;
          case kCreateDIBitmap:
            made = CreateDIBitmap(target.dc(), &d.Info()->bmiHeader, CBM_INIT, d.bits.data(),
                                  d.Info(), DIB_RGB_COLORS);
            // This call returns a handle and not a scan count, so success is turned into h to
            // share the assertion below.
            result = made ? h : 0;
            break;
          case kStretchDIBits:
            result = StretchDIBits(target.dc(), ox, oy, w, h, 0, 0, w, h, d.bits.data(), d.Info(),
                                   DIB_RGB_COLORS, SRCCOPY);
            break;
        }
        ASSERT_EQ(result, h) << Name(k) << " way " << way;
        std::unique_ptr<ScreenBitmap> holder;
        // The holder selects the new bitmap into a context of its own for GetPixel and deletes it
        // at the end of this pass.
        if (made) holder = std::make_unique<ScreenBitmap>(made);
        HDC dc = made ? holder->dc() : target.dc();
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            EXPECT_EQ(GetPixel(dc, ox + x, oy + y), ExpectedScreenColour(s.name, expected(x, y)))
                << s.name << " " << Name(k) << " way " << way << " at " << x << "," << y;
        // The offset picture covers columns 2 to 6 and rows 1 to 3 at most, so the corner (9, 5)
        // must still be black. A created bitmap is only 5 x 3 and has no such pixel.
        if (!made) {
          EXPECT_EQ(GetPixel(dc, 9, 5), RGB(0, 0, 0)) << "outside the picture";
        }
      }
    }
  }
}

TEST(Dib, ColoursConvertToAndFromEveryScreen) {
  const COLORREF colours[] = {RGB(255, 0, 0),     RGB(200, 10, 10),  RGB(0, 128, 128),
                              RGB(255, 255, 255), RGB(51, 102, 153), RGB(1, 2, 3)};
  const int n = int(std::size(colours));
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    // The second row is the first shifted by one colour, so swapped rows can't pass unnoticed.
    Dib d = MakeDib(24, n, 2, {}, [&](int x, int y) { return Bgr(colours[(x + y) % n]); });
    ScreenBitmap b(n, 2);
    ASSERT_EQ(
        SetDIBitsToDevice(b.dc(), 0, 0, n, 2, 0, 0, 0, 2, d.bits.data(), d.Info(), DIB_RGB_COLORS),
        2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < n; ++x)
        EXPECT_EQ(GetPixel(b.dc(), x, y), ExpectedScreenColour(s.name, colours[(x + y) % n]))
            << s.name << " " << x << "," << y;
    // Read back as 24 and 32 bits, both orientations: rows in the right order, the shown colours.
    for (int bits : {24, 32})
      for (int height : {2, -2}) {
        // Leaves room for a full 256-entry table after the header, more than the 24 and 32 bit
        // requests here need.
        std::vector<BYTE> info(sizeof(BITMAPINFO) + 256 * 4);
        BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        // The sign of the height asks for the row order: 2 is bottom-up, -2 top-down. The image
        // size starts at 0 so that the check below proves the call filled it in.
        bi->bmiHeader = BITMAPINFOHEADER{40, n, height, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
        // Six pixels at 24 bits take 18 bytes, padded to 20; at 32 bits they take exactly 24.
        size_t stride = (size_t(n) * bits + 31) / 32 * 4;
        // The 0xEE fill makes bytes that were never written stand out, above all the fourth byte
        // of 32-bit pixels, which must come back as 0.
        std::vector<BYTE> out(stride * 2, 0xEE);
        HDC screenDC = CreateCompatibleDC(nullptr);
        ASSERT_EQ(GetDIBits(screenDC, b.bitmap(), 0, 2, out.data(), bi, DIB_RGB_COLORS), 2);
        DeleteDC(screenDC);
        EXPECT_EQ(bi->bmiHeader.biSizeImage, stride * 2);
        for (int y = 0; y < 2; ++y) {
          // For the bottom-up result y = 0 is the second stored row.
          const BYTE* row = out.data() + stride * (height < 0 ? y : 1 - y);
          for (int x = 0; x < n; ++x) {
            const BYTE* p = row + x * bits / 8;
            EXPECT_EQ(RGB(p[2], p[1], p[0]), ExpectedScreenColour(s.name, colours[(x + y) % n]))
                << s.name << " " << bits << " " << height << " at " << x << "," << y;
            if (bits == 32) {
              EXPECT_EQ(p[3], 0);
            }
          }
        }
      }
  }
}

// A 16-bit BI_RGB pixel is 5-5-5, so 0x3333 holds 12, 25, 19. Only a 555 screen can store that
// word unchanged; the others convert it, which lets a program learn the layout from what it reads
// back.
TEST(Dib, SixteenBitProbeTellsTheLayout) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    ScreenBitmap b(1, 1);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{40, 1, 1, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    // A one-pixel row still takes 4 bytes, hence a DWORD; the pixel is its low word, which is
    // first in memory.
    DWORD pixel = 0x3333;
    SetDIBitsToDevice(b.dc(), 0, 0, 1, 1, 0, 0, 0, 1, &pixel, &bi, DIB_RGB_COLORS);
    WORD read = 0;
    GetBitmapBits(b.bitmap(), 2, &read);
    EXPECT_EQ(read == 0x3333, std::string(s.name) == "555") << s.name << " " << std::hex << read;
    if (std::string(s.name) == "565") {
      // Widened to 8 bits, 12, 25, 19 become 99, 206, 156. Cut to 5-6-5 they are 12, 51, 19, and
      // 0x6000 | 0x0660 | 0x13 is 0x6673.
      EXPECT_EQ(read, 0x6673);  // (99, 206, 156) in 5-6-5
    }
  }
}

TEST(Dib, RoundTripKeepsTheRawBitsOfEveryScreen) {
  struct RoundCase {
    const char* screen;
    int dibBits;
  };
  // Each DIB depth can hold all the colours of its screen. The 565 screen goes through 24 bits
  // because a 16-bit BI_RGB DIB has 5 bits of green and would lose the sixth.
  const RoundCase cases[] = {{"32", 32}, {"24", 24}, {"565", 24},   {"555", 16},
                             {"8", 8},   {"4", 4},   {"4planar", 4}};
  for (const RoundCase& c : cases) {
    ScopedScreen screen(c.screen);
    const int w = 11, h = 3;
    ScreenBitmap a(w, h), b(w, h);
    // Every palette index (and a spread of colours elsewhere) through the real conversion.
    std::vector<BYTE> raw = PatternBytes(a.Bits().size(), 21);
    // These two formats have bits that carry no colour, the top byte at 32 and the top bit at 555.
    // Random bytes would set them and a DIB need not carry them, so the pixels are drawn as
    // colours instead.
    if (std::string(c.screen) == "32" || std::string(c.screen) == "555") {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(a.dc(), x, y, Colour(x * 5, y * 3 + x));
    } else {
      a.SetBits(raw);
    }
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = BITMAPINFOHEADER{40, w, h, 1, WORD(c.dibBits), BI_RGB, 0, 0, 0, 0, 0};
    // DIB rows are padded to 4 bytes and bitmap rows to 2: 11 pixels at 24 bits take 36 bytes here
    // but 34 in the bitmap.
    std::vector<BYTE> bits((size_t(w) * c.dibBits + 31) / 32 * 4 * h);
    ASSERT_EQ(GetDIBits(a.dc(), a.bitmap(), 0, h, bits.data(), bi, DIB_RGB_COLORS), h);
    // Uses the header and colour table that GetDIBits has just filled in, so the order of the two
    // calls matters.
    ASSERT_EQ(SetDIBits(b.dc(), b.bitmap(), 0, h, bits.data(), bi, DIB_RGB_COLORS), h);
    std::vector<BYTE> before = a.Bits(), after = b.Bits();
    // One layout serves both bitmaps, as they share size and format. Get reads pixel bits only, so
    // row padding is not compared.
    RawLayout l = LayoutOf(a.bitmap());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(l.Get(after, x, y), l.Get(before, x, y)) << c.screen << " " << x << "," << y;
  }
}

TEST(Dib, SourceOffsetsAndPartialScans) {
  // A bottom-up 4 x 4 DIB whose pixel at (x, y from the top) is palette index 4y + x.
  std::vector<COLORREF> table;
  // All sixteen colours differ, so a colour read back names exactly one index. None is black,
  // which therefore marks a pixel not drawn.
  for (int i = 0; i < 16; ++i) table.push_back(RGB(i * 16, 255 - i * 16, i));
  Dib d = MakeDib(8, 4, 4, table, [](int x, int y) { return DWORD(4 * y + x); });
  // Maps a pixel back to its palette index, or -1 for a colour outside the table. This needs a
  // screen that shows the table's colours exactly.
  auto index = [&](HDC dc, int x, int y) -> int {
    COLORREF c = GetPixel(dc, x, y);
    for (int i = 0; i < 16; ++i)
      if (table[i] == c) return i;
    return -1;
  };
  ScreenBitmap b(6, 6);
  // xSrc 1 and ySrc 1 counted from the bottom: the 2 x 2 block of top rows 1..2, columns 1..2.
  SetDIBitsToDevice(b.dc(), 0, 0, 2, 2, 1, 1, 0, 4, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  // Top row 1, column 1 of the DIB: 4 * 1 + 1 = 5.
  EXPECT_EQ(index(b.dc(), 0, 0), 5);
  EXPECT_EQ(index(b.dc(), 1, 0), 6);
  EXPECT_EQ(index(b.dc(), 0, 1), 9);
  EXPECT_EQ(index(b.dc(), 1, 1), 10);
  EXPECT_EQ(index(b.dc(), 2, 0), 0 - 1);  // black is not in the table: untouched

  // Only scans 1 and 2 (from the bottom) are given: top rows 1 and 2 are drawn, the rest not.
  ScreenBitmap c(4, 4);
  // Rows are 4 bytes here, so this skips scan 0, the bottom one. The pointer must address the
  // first scan given, not the start of the whole DIB.
  const BYTE* scans = d.bits.data() + 4 * 1;
  EXPECT_EQ(SetDIBitsToDevice(c.dc(), 0, 0, 4, 4, 0, 0, 1, 2, scans, d.Info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(0, 0, 0));
  // Scan 2 from the bottom is top row 1, and the scans keep their place in the full picture: 4 * 1
  // + 3 = 7 at (3, 1).
  EXPECT_EQ(index(c.dc(), 3, 1), 7);
  EXPECT_EQ(index(c.dc(), 0, 2), 8);
  EXPECT_EQ(GetPixel(c.dc(), 0, 3), RGB(0, 0, 0));

  // Drawing that falls off the destination or the DIB is clipped.
  ScreenBitmap e(3, 3);
  SetDIBitsToDevice(e.dc(), -1, 1, 4, 4, 0, 0, 0, 4, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  // With the destination at (-1, 1), DIB column 1 falls on column 0 and DIB row 0 on row 1, which
  // gives index 1. Row 0 stays black.
  EXPECT_EQ(index(e.dc(), 0, 1), 1);
  EXPECT_EQ(index(e.dc(), 2, 2), 7);
  EXPECT_EQ(GetPixel(e.dc(), 0, 0), RGB(0, 0, 0));
  // Wider than the DIB: only its last column is left to draw.
  SetDIBitsToDevice(e.dc(), 0, 0, 9, 4, 3, 0, 0, 4, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  // The source starts at column 3, so column 0 of the target gets 3, 7, 11 going down and the
  // columns to its right keep what they had.
  EXPECT_EQ(index(e.dc(), 0, 0), 3);
  EXPECT_EQ(index(e.dc(), 0, 2), 11);
  EXPECT_EQ(index(e.dc(), 1, 2), 6);  // from the first drawing
  // Extents far beyond both only cost the visible part.
  EXPECT_EQ(SetDIBitsToDevice(e.dc(), 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 4, d.bits.data(),
                              d.Info(), DIB_RGB_COLORS),
            4);
}

TEST(Dib, GetDIBitsDescribesAndFillsColourTables) {
  // A 3 x 2 monochrome bitmap becomes a 1-bit DIB with 4-byte rows and a black/white table.
  HBITMAP mono = CreateBitmap(3, 2, 1, 1, nullptr);
  ScreenBitmap m(mono);
  SetPixel(m.dc(), 0, 0, RGB(255, 255, 255));
  SetPixel(m.dc(), 2, 1, RGB(255, 255, 255));
  // The 0xCD fill proves that every byte of the two table entries is written, the reserved one
  // included.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 2 * 4, 0xCD);
  BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  // A bit count of 0 with no pixel buffer asks only for a description of the bitmap. The next call
  // then uses the header this one filled in.
  bi->bmiHeader = BITMAPINFOHEADER{40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  HDC screen = CreateCompatibleDC(nullptr);
  ASSERT_NE(GetDIBits(screen, mono, 0, 2, nullptr, bi, DIB_RGB_COLORS), 0);
  EXPECT_EQ(bi->bmiHeader.biWidth, 3);
  EXPECT_EQ(bi->bmiHeader.biHeight, 2);
  EXPECT_EQ(bi->bmiHeader.biBitCount, 1);
  EXPECT_EQ(bi->bmiHeader.biSizeImage, 8u);
  std::vector<BYTE> bits(8, 0xEE);
  ASSERT_EQ(GetDIBits(screen, mono, 0, 2, bits.data(), bi, DIB_RGB_COLORS), 2);
  // The bottom row has its white pixel at x = 2, bit 0x20, and the top row at x = 0, bit 0x80. The
  // zeros show that padding is cleared over the 0xEE fill.
  EXPECT_EQ(bits, std::vector<BYTE>({0x20, 0, 0, 0, 0x80, 0, 0, 0}));  // bottom row first
  EXPECT_EQ(std::vector<BYTE>(info.begin() + 40, info.end()),
            std::vector<BYTE>({0, 0, 0, 0, 255, 255, 255, 0}));

  // A 4-plane bitmap describes itself as 4 bits; its DIB's table is the 16-colour palette.
  HBITMAP planar = CreateBitmap(3, 1, 4, 1, nullptr);
  std::vector<BYTE> info16(sizeof(BITMAPINFOHEADER) + 16 * 4);
  BITMAPINFO* b16 = reinterpret_cast<BITMAPINFO*>(info16.data());
  b16->bmiHeader = BITMAPINFOHEADER{40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  GetDIBits(screen, planar, 0, 1, nullptr, b16, DIB_RGB_COLORS);
  EXPECT_EQ(b16->bmiHeader.biBitCount, 4);
  // The header now says 4 bits, so this second call without a buffer fills the colour table.
  ASSERT_EQ(GetDIBits(screen, planar, 0, 1, nullptr, b16, DIB_RGB_COLORS), 1);
  // Entry 9 is pure red, which would show as blue if the red-first palette entry were copied
  // unswapped into a blue-first RGBQUAD.
  EXPECT_EQ(b16->bmiColors[9].rgbRed, 255);
  EXPECT_EQ(b16->bmiColors[9].rgbBlue, 0);
  // Deleted by hand because no ScreenBitmap owns it, unlike the other two bitmaps.
  DeleteObject(planar);

  // With biClrUsed 20 an 8-bit result uses (and writes) only the first 20 entries.
  HBITMAP colour = CreateBitmap(2, 1, 1, 32, nullptr);
  ScreenBitmap cb(colour);
  SetPixel(cb.dc(), 0, 0, RGB(0, 0, 250));
  SetPixel(cb.dc(), 1, 0, RGB(255, 255, 255));
  // The 4 bytes after the 20 entries are a guard that must keep its 0xCD.
  std::vector<BYTE> info8(sizeof(BITMAPINFOHEADER) + 20 * 4 + 4, 0xCD);
  BITMAPINFO* b8 = reinterpret_cast<BITMAPINFO*>(info8.data());
  b8->bmiHeader = BITMAPINFOHEADER{40, 2, 1, 1, 8, BI_RGB, 0, 0, 0, 20, 0};
  BYTE px[4] = {};
  ASSERT_EQ(GetDIBits(screen, colour, 0, 1, px, b8, DIB_RGB_COLORS), 1);
  // The cube starts at index 10 with blue rising fastest in steps of 51, so its full blue is 10 +
  // 5 = 15, only 5 away from 250.
  EXPECT_EQ(px[0], 15);             // the cube's (0, 0, 255)
  // Squared distances from white: entry 8 gives 63² + 35² + 63² = 9163, entry 9 gives 10955 and
  // entry 7 gives 11907.
  EXPECT_EQ(px[1], 8);              // white itself is beyond entry 19: (192, 220, 192) is nearest
  EXPECT_EQ(info8[40 + 80], 0xCD);  // nothing written past the 20 entries
  DeleteDC(screen);
}

TEST(Dib, RefusesWhatItDoesNotHandle) {
  ScreenBitmap b(4, 4);
  DWORD bits[16] = {};
  struct BadCase {
    const char* name;
    BITMAPINFOHEADER header;
  };
  // Each header is meant to fail for the one reason its name gives; the remaining fields hold
  // ordinary values.
  const BadCase cases[] = {
      {"run-length", {40, 4, 4, 1, 8, BI_RLE8, 0, 0, 0, 0, 0}},
      {"bit fields", {40, 4, 4, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}},
      {"two planes", {40, 4, 4, 2, 8, BI_RGB, 0, 0, 0, 0, 0}},
      {"2 bits", {40, 4, 4, 1, 2, BI_RGB, 0, 0, 0, 0, 0}},
      {"no width", {40, 0, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0}},
      {"no height", {40, 4, 0, 1, 24, BI_RGB, 0, 0, 0, 0, 0}},
      {"short header", {20, 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0}},
      {"row size overflows", {40, 0x7FFFFFFF, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}},
  };
  for (const BadCase& c : cases) {
    // Full room for 256 colours, so a table read for an 8-bit header would stay within the buffer.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    std::memcpy(info.data(), &c.header, sizeof c.header);
    const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(info.data());
    EXPECT_EQ(SetDIBitsToDevice(b.dc(), 0, 0, 4, 4, 0, 0, 0, 4, bits, bi, DIB_RGB_COLORS), 0)
        << c.name;
    EXPECT_EQ(SetDIBits(b.dc(), b.bitmap(), 0, 4, bits, bi, DIB_RGB_COLORS), 0) << c.name;
    EXPECT_EQ(StretchDIBits(b.dc(), 0, 0, 4, 4, 0, 0, 4, 4, bits, bi, DIB_RGB_COLORS, SRCCOPY), 0);
  }
  EXPECT_EQ(SetDIBitsToDevice(b.dc(), 0, 0, 4, 4, 0, 0, 0, 4, bits, nullptr, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(b.dc(), nullptr, 0, 4, bits, nullptr, DIB_RGB_COLORS), 0);
  EXPECT_EQ(DibRowBytes(3, 1), 4u);
  // 9 * 24 = 216 bits are 27 bytes, rounded up to 28.
  EXPECT_EQ(DibRowBytes(9, 24), 28u);
  // The row would need about 8.6 billion bytes, more than 32 bits can hold, and 0 reports that.
  EXPECT_EQ(DibRowBytes(0x7FFFFFFF, 32), 0u);
}

}  // namespace
