/*
 * Tests CTWBMP, which takes the bytes of a BMP in blocks of any size and reports the header, the
 * rows and completion to a recorder. The files are fixtures checked against ImageMagick, fixtures
 * with a few bytes changed, or small ones that MakeBmp and MakeMaskedBmp build in memory.
 * Decompress answers 3 while it waits for more data, 1 once the picture is complete and 2 when the
 * file is refused. BeginDecompress has to come before the data, and the same decoder can begin
 * again after EndDecompress.
 */
#include "lumora/decoders/bmp_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/lumora/decoders/decoded_pixels.h"
#include "tests/support/case_names.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/event_recorder.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

std::string Fixture(const std::string& name) { return SourcePath("tests/data/bmp/" + name); }

// Low byte first, as BMP stores its numbers. The bytes must already exist, since the vector is not
// grown.
void Put16(std::vector<BYTE>& d, size_t at, unsigned v) {
  d[at] = static_cast<BYTE>(v);
  d[at + 1] = static_cast<BYTE>(v >> 8);
}
// Negative numbers arrive as two's complement: a height of -3 is stored as FD FF FF FF, which
// marks a picture stored from the top down.
void Put32(std::vector<BYTE>& d, size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<BYTE>(v >> (8 * i));
}
// The top byte is widened before its shift, because a value of 128 or more shifted by 24 would not
// fit an int.
size_t ReadLittle32(const std::vector<BYTE>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<size_t>(d[at + 3]) << 24;
}

// Offsets in a file with the 40-byte header.
enum : size_t {
  kOffBits = 10,
  // The first field behind the 14-byte file header. It holds the size of the header that follows,
  // which is how the kinds of header are told apart.
  kHeaderSize = 14,
  kWidth = 18,
  kHeight = 22,
  kPlanes = 26,
  kBitCount = 28,
  kCompression = 30,
  // 0 stands for the full table of the depth, 16 entries at 4 bits for example.
  kColoursUsed = 46,
};

// A file with the 40-byte header, `table` colour entries of 4 bytes, and the stored rows as given.
std::vector<BYTE> MakeBmp(int width, int height, int bits, const std::vector<BYTE>& table,
                          const std::vector<BYTE>& rows, unsigned coloursUsed = 0) {
  // 14 bytes of file header and 40 of picture header, all zero at first, so any field not set
  // below stays 0, compression included.
  std::vector<BYTE> d(54);
  d[0] = 'B';
  d[1] = 'M';
  // The pixels begin right behind the table: at 54 without one, at 1078 with 256 entries.
  Put32(d, kOffBits, static_cast<unsigned>(54 + table.size()));
  Put32(d, kHeaderSize, 40);
  Put32(d, kWidth, static_cast<unsigned>(width));
  Put32(d, kHeight, static_cast<unsigned>(height));
  Put16(d, kPlanes, 1);
  Put16(d, kBitCount, bits);
  Put32(d, kColoursUsed, coloursUsed);
  // Both parts go in exactly as given. Rows need their padding to 4 bytes from the caller, and the
  // table may be other data that belongs in that place, such as the masks from MakeMaskedBmp.
  d.insert(d.end(), table.begin(), table.end());
  d.insert(d.end(), rows.begin(), rows.end());
  // The length is known only now that table and rows are in.
  Put32(d, 2, static_cast<unsigned>(d.size()));
  return d;
}

// rle8.bmp's pixels begin after its 256-entry colour table; its first row ends at the first end of
// line, a command 0, 0.
constexpr size_t kRlePixels = 54 + 1024;
// Moves on in steps of two bytes, which holds only while the first row consists of plain runs. An
// absolute run or a delta in that row would put the search out of step.
size_t SecondRow(const std::vector<BYTE>& d) {
  size_t at = kRlePixels;
  while (d[at] != 0 || d[at + 1] != 0) at += 2;
  return at + 2;
}

// A one-row 16- or 32-bit file with its red, green and blue masks behind the 40-byte header.
std::vector<BYTE> MakeMaskedBmp(int bits, DWORD red, DWORD green, DWORD blue,
                                const std::vector<DWORD>& pixels) {
  std::vector<BYTE> stored;
  for (DWORD pixel : pixels) {
    // Pixels are stored low byte first, so 0xF800 at 16 bits becomes 00 F8.
    for (int i = 0; i < bits / 8; ++i) stored.push_back(static_cast<BYTE>(pixel >> (8 * i)));
  }
  // Rounds the row up to whole 4 bytes: three 16-bit pixels take 6 bytes, and (6 + 3) / 4 * 4
  // gives 8.
  stored.resize((stored.size() + 3) / 4 * 4);
  std::vector<BYTE> masks(12);
  Put32(masks, 0, red);
  Put32(masks, 4, green);
  Put32(masks, 8, blue);
  std::vector<BYTE> file = MakeBmp(static_cast<int>(pixels.size()), 1, bits, masks, stored);
  // Compression 3 says that colour masks follow the header. MakeBmp has already counted their 12
  // bytes into the pixel offset.
  Put32(file, kCompression, 3);
  return file;
}

// Keeps every report with the whole row buffer, and the update rectangle when asked.
constexpr int kHeaderFields =
    CEventRecorder::kSize | CEventRecorder::kDepth | CEventRecorder::kStride;

// The order of the rows is known from the name alone. A new top-down fixture has to begin with
// "topdown" or contain "top-down", or the test will expect its bottom row first.
bool IsTopDown(const std::string& name) {
  return name.rfind("topdown", 0) == 0 || name.find("top-down") != std::string::npos;
}

// Every fixture decodes to ImageMagick's pixels, the same way for every feed, rows in file order.
TEST(BmpDecoder, MatchesImageMagickOnEveryFixture) {
  std::vector<ReferenceEntry> references = ReadReferences(Fixture("expected.txt"));
  // Without this an empty or shortened list would let the loop pass with little or nothing
  // checked.
  ASSERT_GT(references.size(), 150u) << "run tests/data/bmp/make-fixtures.sh";
  for (const ReferenceEntry& ref : references) {
    SCOPED_TRACE(ref.name);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(), ReadBytes(Fixture(ref.name)), 2);
    ASSERT_EQ(run.outcome.lastStatus, 1);
    EXPECT_EQ(run.outcome.endStatus, 3);
    ASSERT_EQ(run.width, ref.width);
    ASSERT_EQ(run.height, ref.height);
    // The reference keeps a checksum rather than pixels, so a failure tells that the picture
    // differs but not where.
    EXPECT_EQ(Crc32(DecodedRgb(run)), ref.crc);
    // The first row stored in a bottom-up file is the lowest one shown: with 3 rows the first
    // report names row 2, while a top-down file starts at row 0.
    std::string first = "rows first=" + std::to_string(IsTopDown(ref.name) ? 0 : ref.height - 1);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[1].rfind(first, 0), 0u) << run.lines[1];
    EXPECT_EQ(std::count(run.lineReports.begin(), run.lineReports.end(), 1), ref.height);
  }
}

TEST(BmpDecoder, ColourTableSizesFollowTheHeader) {
  const struct {
    const char* name;
    int entries;
  } kCases[] = {
      {"used0-4.bmp", 16},   {"usedfew-4.bmp", 5},  {"used0-1.bmp", 2},   {"usedfew-1.bmp", 1},
      {"usedfew-8.bmp", 20}, {"im2-8-w5.bmp", 256}, {"im2-4-w5.bmp", 16}, {"im3-24-w5.bmp", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DecoderRun run = RunDecoder(MakeFactory<CTWBMP>(), ReadBytes(Fixture(c.name)), {0});
    ASSERT_EQ(run.outcome.lastStatus, 1);
    // The first byte of the palette is the last index, not the number of entries, which at 256
    // would not fit a byte. 16 entries therefore show as 15, and a missing palette counts as 0.
    EXPECT_EQ(run.palette.empty() ? 0 : run.palette[0] + 1, c.entries);
    // Every file with a colour table is handed on at 8 bits, one byte per index, whatever its
    // stored depth.
    EXPECT_EQ(run.bitsPerPixel, c.entries ? 8 : 24);
  }
}

TEST(BmpDecoder, TwoByTwoTrueColourRowsKeepTheirPadding) {
  // Each row is 6 bytes of pixels and 2 of padding. The padding has values of its own, so the
  // comparison below shows it being passed on unchanged.
  std::vector<BYTE> stored = {1, 2, 3, 4, 5, 6, 0xEE, 0xEF, 7, 8, 9, 10, 11, 12, 0xFE, 0xFF};
  std::vector<BYTE> file = MakeBmp(2, 2, 24, {}, stored);
  CEventRecorder recorder(kHeaderFields, true);
  CTWBMP decoder(&recorder, 0);
  ASSERT_EQ(decoder.BeginDecompress(), 3);
  EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size())), 1);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"header 2x2 bpp 24 stride 8", "row 1", "row 0", "done"}));
  ASSERT_EQ(recorder.RowReports().size(), 2u);
  // Reports come in file order, so the first one, for row 1, holds the first 8 stored bytes.
  EXPECT_EQ(recorder.RowReports()[0].rows, std::vector<BYTE>(stored.begin(), stored.begin() + 8));
  EXPECT_EQ(recorder.RowReports()[1].rows, std::vector<BYTE>(stored.begin() + 8, stored.end()));
  // More data after the image changes nothing and does not announce completion again.
  EXPECT_EQ(decoder.Decompress(file.data(), 4), 1);
  EXPECT_EQ(recorder.events.size(), 4u);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  // The row pointer is gone after the end, so a caller has to take what it needs from the rows
  // before calling EndDecompress.
  EXPECT_EQ(decoder.GetRows(), nullptr);
  EXPECT_EQ(decoder.GetPalette(), nullptr);
}

TEST(BmpDecoder, OneBitRowsExpandEveryStoredBitMostSignificantFirst) {
  std::vector<BYTE> table = {0, 0, 0, 0, 255, 255, 255, 0};
  // Ten pixels need 2 bytes and the row is padded to 4. All 32 bits are expanded, the padding too,
  // which is why the stride is 32 rather than 10 or 12.
  std::vector<BYTE> stored = {0xB0, 0x40, 0xAA, 0x55};
  CEventRecorder recorder(kHeaderFields, true);
  CTWBMP decoder(&recorder, 0);
  decoder.BeginDecompress();
  std::vector<BYTE> file = MakeBmp(10, 1, 1, table, stored);
  EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size())), 1);
  ASSERT_EQ(recorder.RowReports().size(), 1u);
  std::vector<BYTE> expected;
  for (BYTE b : stored) {
    // From the highest bit down: 0xB0 gives 1, 0, 1, 1, 0, 0, 0, 0.
    for (int bit = 7; bit >= 0; --bit) expected.push_back(b >> bit & 1);
  }
  EXPECT_EQ(decoder.GetStride(), 32);
  EXPECT_EQ(recorder.RowReports()[0].rows, expected);
}

// The table has four colours, so index 4 and above become 0. At 4 bits the high half of a byte
// comes first: 0x45 gives two indices out of range, both shown as 0, and 0xF3 gives 15, shown as
// 0, and then 3, which stays.
TEST(BmpDecoder, IndicesPastTheColourTableBecomeTheFirstEntry) {
  // Four colours, indices 0 to 15 stored: ImageMagick shows the out-of-range ones as entry 0 too.
  std::vector<BYTE> table(16);
  for (int i = 0; i < 16; ++i) table[i] = static_cast<BYTE>(10 * i + 1);
  std::vector<BYTE> stored(16);
  for (int i = 0; i < 16; ++i) stored[i] = static_cast<BYTE>(i);
  const struct {
    int bits, width;
    std::vector<BYTE> rows;
    std::vector<BYTE> indices;
  } kCases[] = {
      {8, 16, stored, {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {4, 8, {0x01, 0x23, 0x45, 0xF3}, {0, 1, 2, 3, 0, 0, 0, 3}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(),
                                            MakeBmp(c.width, 1, c.bits, table, c.rows, 4), 2);
    ASSERT_EQ(run.outcome.lastStatus, 1);
    // One byte for the last index and three for each of the four colours.
    ASSERT_EQ(run.palette.size(), 13u);
    EXPECT_EQ(run.picture, c.indices);
  }
}

// The run-length commands from the pixel data on, each as the offset of its last byte and the rows
// it finishes: 1 for an end of line, the rows moved down for a delta, -1 (all that are left) for
// the end of the bitmap.
std::vector<std::pair<size_t, int>> RunLengthCommands(const std::vector<BYTE>& file) {
  std::vector<std::pair<size_t, int>> commands;
  size_t at = ReadLittle32(file, kOffBits);
  bool fourBits = file[kBitCount] == 4;
  while (at + 1 < file.size()) {
    BYTE count = file[at], escape = file[at + 1];
    // The escape byte of an absolute run counts pixels. At 4 bits two of them share a byte, so 5
    // pixels take (5 + 1) / 2 = 3 bytes.
    size_t absolute = fourBits ? (escape + 1) / 2 : escape;
    // Plain runs and the two end commands take 2 bytes and a delta 4. An absolute run takes 2 plus
    // its data padded to an even length: 3 bytes of data give 2 + ((3 + 1) & ~1) = 6.
    size_t length = count || escape < 2 ? 2 : escape == 2 ? 4 : 2 + ((absolute + 1) & ~1);
    // In a delta the third byte moves right and the fourth moves down, so only the fourth finishes
    // rows.
    int finished = count ? 0 : escape == 0 ? 1 : escape == 1 ? -1 : escape == 2 ? file[at + 3] : 0;
    commands.push_back({at + length - 1, finished});
    // Bytes behind the end of the bitmap are not commands and must not be read as such.
    if (finished < 0) break;
    at += length;
  }
  return commands;
}

// Each row is reported in the call that brings the command ending it, byte by byte as by whole.
TEST(BmpDecoder, RunLengthRowsAreReportedAsTheirCommandsArrive) {
  for (const char* name :
       {"rle8.bmp", "gen-rle4-odd-runs.bmp", "gen-rle8-deltas-and-early-end.bmp"}) {
    SCOPED_TRACE(name);
    std::vector<BYTE> file = ReadBytes(Fixture(name));
    CEventRecorder recorder(kHeaderFields, true);
    CTWBMP decoder(&recorder, 0);
    decoder.BeginDecompress();
    size_t pixels = ReadLittle32(file, kOffBits);
    // Everything before the pixels goes in with one call. It has to ask for more with just the
    // header reported.
    ASSERT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(pixels)), 3);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(decoder.m_state, CTWBMP::kPixels);
    int height = decoder.GetHeight();
    size_t rows = 0;
    int status = 3;
    for (auto [last, finished] : RunLengthCommands(file)) {
      // Feeds one command a byte at a time. Until its last byte the number of reports must stand
      // still, so a row sent too early is caught as well as one sent late.
      for (size_t at = pixels; at <= last; ++at) {
        status = decoder.Decompress(&file[at], 1);
        if (at < last) {
          ASSERT_EQ(recorder.RowReports().size(), rows) << at;
        }
      }
      pixels = last + 1;
      // The end of the bitmap finishes all rows that are left, so the count jumps to the full
      // height. A delta two rows down adds 2.
      rows = finished < 0 ? height : rows + finished;
      ASSERT_EQ(recorder.RowReports().size(), rows) << last;
      // Once the decoder has finished or refused, the remaining commands are not fed. The checks
      // behind the loop tell which of the two it was.
      if (status != 3) break;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(recorder.events.back(), "done");
    EXPECT_EQ(rows, static_cast<size_t>(height));
  }
}

// Each field scaled to 8 bits: its bits repeated (exact for 1, 2, 4 and 8 bits, and what
// ImageMagick gives for 5 and 6), the top 8 of a wider one; alpha and unmasked bits play no part.
TEST(BmpDecoder, BitFieldsOfEveryWidthScaleByRepeatingTheirBits) {
  const struct {
    int bits;
    DWORD red;  // green and blue are the bits above and below when there are any
    // The contents of the red field before it is moved into place, each paired with the 8-bit
    // result in reds. For mask 0x1F the value 16 is 10000 in bits, repeated to 10000100, which is
    // 0x84. For the ten bits of 0xFFC the value 0x201 keeps its top eight bits, 0x80.
    std::vector<DWORD> values;
    std::vector<BYTE> reds;
  } kCases[] = {
      {32, 0x1, {0, 1}, {0, 255}},
      {32, 0x3, {1, 2, 3}, {0x55, 0xAA, 0xFF}},
      {32, 0x38, {5, 7}, {0xB6, 0xFF}},
      {16, 0xF, {8, 15}, {0x88, 0xFF}},
      {16, 0x1F, {16, 30, 1}, {0x84, 0xF7, 0x08}},
      {16, 0x7E0, {33, 1}, {0x86, 0x04}},
      {32, 0x7F, {1, 64}, {0x02, 0x81}},
      {32, 0xFF000000, {0x5A}, {0x5A}},
      {32, 0xFFC, {0x3FF, 0x201, 0x1FF}, {0xFF, 0x80, 0x7F}},
      {32, 0xFFFFFFFF, {0xFFFFFFFF, 0x7FFFFFFF}, {0xFF, 0x7F}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "red mask " << c.red);
    // Counts the zero bits below the mask, 5 for 0x7E0. The search ends because every red mask in
    // the table has a bit set.
    DWORD shift = 0;
    while (!(c.red >> shift & 1)) ++shift;
    std::vector<DWORD> pixels;
    // The bits outside the mask are all set, so a decoder that lets them into the field gives a
    // wrong red.
    for (DWORD value : c.values)
      pixels.push_back(value << shift | (c.red == 0xFFFFFFFF ? 0 : ~c.red));
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(),
                                            MakeMaskedBmp(c.bits, c.red, 0, 0, pixels), 2);
    ASSERT_EQ(run.outcome.lastStatus, 1);
    EXPECT_EQ(run.bitsPerPixel, 24);
    std::vector<BYTE> expected;
    // A pixel comes out as blue, green, red; the empty blue and green masks give 0.
    for (BYTE red : c.reds) expected.insert(expected.end(), {0, 0, red});
    EXPECT_EQ(run.picture, expected);
  }
  // 5-6-5 white, red, green, blue, as blue, green, red bytes.
  DecoderRun run =
      RunDecoder(MakeFactory<CTWBMP>(),
                 MakeMaskedBmp(16, 0xF800, 0x07E0, 0x001F, {0xFFFF, 0xF800, 0x07E0, 0x001F}), {0});
  EXPECT_EQ(run.picture, (std::vector<BYTE>{255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0}));

  // With an alpha mask too (compression 6) the masks behind a 40-byte header take 16 bytes; the
  // pixels follow them even where the data offset says nothing.
  std::vector<BYTE> masks(16);
  Put32(masks, 0, 0x00FF0000);
  Put32(masks, 4, 0x0000FF00);
  Put32(masks, 8, 0x000000FF);
  Put32(masks, 12, 0xFF000000);
  // The alpha bytes, 0x80 and 0, must leave no trace in the six bytes expected below.
  std::vector<BYTE> file = MakeBmp(2, 1, 32, masks, {1, 2, 3, 0x80, 4, 5, 6, 0});
  Put32(file, kCompression, 6);
  Put32(file, kOffBits, 0);
  run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(), file, 2);
  ASSERT_EQ(run.outcome.lastStatus, 1);
  EXPECT_EQ(run.picture, (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
}

// A mask has to be one unbroken run of bits inside the pixel. 0xF0F0, 0x0005 and 0x80000001 have
// gaps, and 0x1F0000 lies above the 16 bits of its pixel. An empty mask is allowed, even for all
// three colours.
TEST(BmpDecoder, MasksThatAreNotOneRunOfThePixelsBitsAreRefused) {
  const struct {
    int bits;
    DWORD red, green, blue;
    int status;
  } kCases[] = {
      {16, 0xF800, 0x07E0, 0x001F, 1},       {16, 0, 0, 0, 1},
      {16, 0xF0F0, 0x0000, 0x0000, 2},       {16, 0x1F0000, 0x07E0, 0x001F, 2},
      {16, 0xF800, 0x07E0, 0x0005, 2},       {32, 0x80000001, 0, 0, 2},
      {32, 0xFF000000, 0xFF0000, 0xFF00, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.bits << std::hex << " " << c.red << " " << c.green << " " << c.blue);
    DecoderRun run = RunDecoder(MakeFactory<CTWBMP>(),
                                MakeMaskedBmp(c.bits, c.red, c.green, c.blue, {1, 2}), {0});
    EXPECT_EQ(run.outcome.lastStatus, c.status);
    // A refused file leaves the width at 0, so no size may be announced before the masks have been
    // checked.
    EXPECT_EQ(run.width, c.status == 1 ? 2 : 0);
  }
}

TEST(BmpDecoder, RefusalsNameTheirReasonUntilTheNextBegin) {
  const struct {
    const char* name;
    const char* base;
    std::function<void(std::vector<BYTE>&)> change;
    bool header;         // refused after the header and the colour table
    const char* reason;  // null: plain corruption, nothing more to say
  } kCases[] = {
      {"embedded JPEG", "embedded-jpeg.bmp", nullptr, false,
       "BMP with embedded JPEG data is not supported"},
      {"embedded PNG", "embedded-png.bmp", nullptr, false,
       "BMP with embedded PNG data is not supported"},
      {"OS/2 2.x header", "im3-8-w13.bmp", [](auto& d) { Put32(d, kHeaderSize, 64); }, false,
       "OS/2 2.x BMP is not supported"},
      {"short OS/2 2.x header", "im3-8-w13.bmp", [](auto& d) { Put32(d, kHeaderSize, 16); }, false,
       "OS/2 2.x BMP is not supported"},
      {"2 bits", "im3-4-w13.bmp", [](auto& d) { Put16(d, kBitCount, 2); }, false,
       "BMP of 2 bits per pixel is not supported"},
      {"64 bits", "im3-24-w13.bmp", [](auto& d) { Put16(d, kBitCount, 64); }, false,
       "BMP of 64 bits per pixel is not supported"},
      {"CMYK", "rgb32-w13.bmp", [](auto& d) { Put32(d, kCompression, 11); }, true,
       "CMYK BMP is not supported"},
      {"CMYK run-length coded", "im3-8-w13.bmp", [](auto& d) { Put32(d, kCompression, 12); }, true,
       "CMYK BMP is not supported"},
      {"not BM", "im3-8-w13.bmp", [](auto& d) { d[1] = 'A'; }, false, nullptr},
      {"3 bits", "im3-4-w13.bmp", [](auto& d) { Put16(d, kBitCount, 3); }, false, nullptr},
      {"run past the row", "rle8.bmp", [](auto& d) { d[kRlePixels] = 17; }, true, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> file = ReadBytes(Fixture(c.base));
    // A null change means that the fixture is refused just as it is.
    if (c.change) c.change(file);
    // Once whole and once byte by byte, so the reason cannot depend on a header arriving in one
    // piece.
    for (size_t block : {file.size(), size_t{1}}) {
      CEventRecorder recorder(kHeaderFields, true);
      CTWBMP decoder(&recorder, 0);
      ASSERT_EQ(decoder.BeginDecompress(), 3);
      EXPECT_EQ(decoder.GetFailureReason(), nullptr);
      int status = 3;
      // Stops at the first answer other than 3, so nothing is fed after a refusal. The last block
      // may be shorter than the others.
      for (size_t at = 0; at < file.size() && status == 3; at += block) {
        status =
            decoder.Decompress(&file[at], static_cast<LONG>(std::min(block, file.size() - at)));
      }
      EXPECT_EQ(status, 2);
      EXPECT_EQ(recorder.events.size(), c.header ? 1u : 0u);
      // The reason is read after the end on purpose: it has to outlast EndDecompress, and the next
      // BeginDecompress below clears it.
      EXPECT_EQ(decoder.EndDecompress(), 3);
      if (c.reason) {
        ASSERT_NE(decoder.GetFailureReason(), nullptr);
        EXPECT_STREQ(decoder.GetFailureReason(), c.reason);
      } else {
        EXPECT_EQ(decoder.GetFailureReason(), nullptr);
      }
      ASSERT_EQ(decoder.BeginDecompress(), 3);
      EXPECT_EQ(decoder.GetFailureReason(), nullptr);
    }
  }
}

TEST(BmpDecoder, UpdateRectIsUnnormalisedBottomUpAndPlainTopDown) {
  // Three rows of one pixel, each 3 bytes of colour and 1 of padding.
  std::vector<BYTE> stored(3 * 4, 0x11);
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top down" : "bottom up");
    CEventRecorder recorder(kHeaderFields, true);
    CTWBMP decoder(&recorder, 0);
    // Odd starting values show that the rectangle is written, as zeros, even before the first
    // begin.
    CRect rect(5, 6, 7, 8);
    decoder.GetUpdateRect(rect);
    EXPECT_EQ(rect, CRect(0, 0, 0, 0));
    decoder.BeginDecompress();
    std::vector<BYTE> file = MakeBmp(1, topDown ? -3 : 3, 24, {}, stored);
    // Leaving out the last 8 bytes holds back two of the three rows.
    decoder.Decompress(file.data(), static_cast<LONG>(file.size() - 8));  // header and one row
    decoder.GetUpdateRect(rect);
    // The rectangle runs from the first new row to just past the last one, in the direction of
    // decoding. Bottom up, the one new row is 2, so top is 2 and bottom is 1, and the height is
    // negative.
    EXPECT_EQ(rect, topDown ? CRect(0, 0, 1, 1) : CRect(0, 2, 1, 1));
    decoder.GetUpdateRect(rect);
    // Asking also moves the start on to the next row, so a second call without new data gives a
    // rectangle of no height.
    EXPECT_EQ(rect, topDown ? CRect(0, 1, 1, 1) : CRect(0, 1, 1, 1));
    EXPECT_EQ(decoder.Decompress(&file[file.size() - 8], 8), 1);
    decoder.GetUpdateRect(rect);
    // The last two rows arrived together: rows 1 and 2 from the top down, or rows 1 and 0 from the
    // bottom up, where the end just past row 0 is -1.
    EXPECT_EQ(rect, topDown ? CRect(0, 1, 1, 3) : CRect(0, 1, 1, -1));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"header 1x3 bpp 24 stride 4", topDown ? "row 0" : "row 2",
                                        "row 1", topDown ? "row 2" : "row 0", "done"}));
  }
}

TEST(BmpDecoder, EndBeforeCompletionSendsNoDoneAndBeginStartsAfresh) {
  std::vector<BYTE> first = ReadBytes(Fixture("im3-8-w13.bmp"));
  CEventRecorder recorder(kHeaderFields, true);
  CTWBMP decoder(&recorder, 0);
  EXPECT_EQ(decoder.GetFormatFactor(), 50);
  // The depth reads 1 until a header has been decoded, and must do so again after the new begin
  // below.
  EXPECT_EQ(decoder.GetBitsPerPixel(), 1);
  decoder.BeginDecompress();
  // 13 pixels of 8 bits are padded to 16 bytes. Without the last 10 bytes two of the three rows
  // are whole and the third has only 6 bytes, so row 1 is the last event.
  EXPECT_EQ(decoder.Decompress(first.data(), static_cast<LONG>(first.size() - 10)), 3);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  EXPECT_EQ(recorder.events.back(), "row 1");

  recorder.Clear();
  ExpectBegunAfresh(decoder);
  EXPECT_EQ(decoder.GetBitsPerPixel(), 1);
  // This file differs in width and depth from the first, so anything kept from that one would
  // show. Its rows of 15 bytes are padded to 16.
  std::vector<BYTE> second = ReadBytes(Fixture("im2-24-w5.bmp"));
  EXPECT_EQ(decoder.Decompress(second.data(), static_cast<LONG>(second.size())), 1);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"header 5x3 bpp 24 stride 16", "row 2",
                                                       "row 1", "row 0", "done"}));
}

// Damaged and unusual files, made from a good one: each is refused with 2 or decodes safely.
struct AwkwardCase {
  const char* name;
  const char* base;
  std::function<void(std::vector<BYTE>&)> change;
  // 3 means that the decoder was still waiting for data: a file that merely stops early is not
  // refused.
  int lastStatus;
  bool header;
  int rows;         // rows reported
  // Meaningful only where the change leaves the pixels of the reported rows as they were in the
  // base.
  bool sameAsBase;  // the reported rows equal the base file's
};

// Rows are counted from the bytes left after the change. Thirteen pixels at 24 bits take 40 bytes,
// 120 for three rows. Read at 32 bits a row needs 52, so two rows are complete and the decoder
// waits; at 16 bits it needs 28 and all three fit. Put32 writes the low byte first, so 0x03000200
// is the command 00 02 00 03, a delta three rows down, and 0x00110200 is one of 17 pixels to the
// right.
const AwkwardCase kAwkward[] = {
    {"not BM", "im3-8-w13.bmp", [](auto& d) { d[1] = 'A'; }, 2, false, 0, false},
    // The 68 bytes after the 40-byte header are taken for the rest of a V4 header.
    {"header size 108", "im3-8-w13.bmp", [](auto& d) { Put32(d, kHeaderSize, 108); }, 3, true, 0,
     false},
    {"header size 64", "im3-8-w13.bmp", [](auto& d) { Put32(d, kHeaderSize, 64); }, 2, false, 0,
     false},
    {"header size 0", "im3-8-w13.bmp", [](auto& d) { Put32(d, kHeaderSize, 0); }, 2, false, 0,
     false},
    {"2 bits", "im3-8-w13.bmp", [](auto& d) { Put16(d, kBitCount, 2); }, 2, false, 0, false},
    {"32 bits", "im3-24-w13.bmp", [](auto& d) { Put16(d, kBitCount, 32); }, 3, true, 2, false},
    {"16 bits", "im3-24-w13.bmp", [](auto& d) { Put16(d, kBitCount, 16); }, 1, true, 3, false},
    {"257 colours", "im3-8-w13.bmp", [](auto& d) { Put32(d, kColoursUsed, 257); }, 2, false, 0,
     false},
    {"colours past any size", "im3-4-w13.bmp", [](auto& d) { Put32(d, kColoursUsed, 0xFFFFFFFF); },
     2, false, 0, false},
    {"width 0", "im3-8-w13.bmp", [](auto& d) { Put32(d, kWidth, 0); }, 2, false, 0, false},
    {"negative width", "im3-8-w13.bmp", [](auto& d) { Put32(d, kWidth, -13); }, 2, false, 0, false},
    {"height 0", "im3-24-w13.bmp", [](auto& d) { Put32(d, kHeight, 0); }, 2, false, 0, false},
    {"enormous width", "im3-24-w13.bmp", [](auto& d) { Put32(d, kWidth, 0x7FFFFFFF); }, 2, false, 0,
     false},
    {"most negative height", "im3-24-w13.bmp", [](auto& d) { Put32(d, kHeight, INT_MIN); }, 2,
     false, 0, false},
    {"core header width 0", "im2-8-w5.bmp", [](auto& d) { Put16(d, 18, 0); }, 2, false, 0, false},
    {"3 planes", "im3-8-w13.bmp", [](auto& d) { Put16(d, kPlanes, 3); }, 1, true, 3, true},
    {"pixel offset inside the headers", "im3-4-w13.bmp", [](auto& d) { Put32(d, kOffBits, 20); }, 1,
     true, 3, true},
    {"pixel offset 0", "im2-4-w9.bmp", [](auto& d) { Put32(d, kOffBits, 0); }, 1, true, 3, true},
    {"pixel offset past the end", "im3-24-w13.bmp", [](auto& d) { Put32(d, kOffBits, 1u << 30); },
     3, true, 0, false},
    {"cut short in the pixels", "im3-8-w13.bmp", [](auto& d) { d.resize(54 + 1024 + 16 + 9); }, 3,
     true, 1, true},
    {"cut short in the colour table", "im3-8-w13.bmp", [](auto& d) { d.resize(54 + 1000); }, 3,
     true, 0, false},
    {"cut short in the header", "im3-8-w13.bmp", [](auto& d) { d.resize(40); }, 3, false, 0, false},
    {"compressed true colour", "im3-24-w13.bmp", [](auto& d) { Put32(d, kCompression, 1); }, 2,
     true, 0, false},
    {"bit fields", "im3-8-w13.bmp", [](auto& d) { Put32(d, kCompression, 3); }, 2, true, 0, false},
    {"bit fields of 24 bits", "im3-24-w13.bmp", [](auto& d) { Put32(d, kCompression, 3); }, 2, true,
     0, false},
    {"16 bits run-length coded", "rgb16-w13.bmp", [](auto& d) { Put32(d, kCompression, 1); }, 2,
     true, 0, false},
    {"RLE8 of 4 bits", "im3-4-w13.bmp", [](auto& d) { Put32(d, kCompression, 1); }, 2, true, 0,
     false},
    {"RLE4 of 8 bits", "im3-8-w13.bmp", [](auto& d) { Put32(d, kCompression, 2); }, 2, true, 0,
     false},
    {"mask of two runs of bits", "masks40-rgb565-w13.bmp", [](auto& d) { Put32(d, 54, 0xF0F0); }, 2,
     false, 0, false},
    {"mask past 16 bits", "masks40-rgb565-w13.bmp", [](auto& d) { Put32(d, 58, 0x7E00000); }, 2,
     false, 0, false},
    {"masks cut short", "masks40-rgb565-w13.bmp", [](auto& d) { d.resize(60); }, 3, false, 0,
     false},
    {"cut inside a 16-bit pixel", "rgb565-w13.bmp", [](auto& d) { d.resize(138 + 28 + 5); }, 3,
     true, 1, true},
    {"cut inside a 32-bit pixel", "rgb32-w13.bmp", [](auto& d) { d.resize(54 + 52 + 3); }, 3, true,
     1, true},
    // Run-length streams that go wrong: what came before stays reported.
    {"run past the padded row", "rle8.bmp", [](auto& d) { d[kRlePixels] = 17; }, 2, true, 0, false},
    {"run past the padded row in the second row", "rle8.bmp", [](auto& d) { d[SecondRow(d)] = 17; },
     2, true, 1, true},
    {"absolute run past the padded row", "rle8.bmp", [](auto& d) { Put16(d, kRlePixels, 0x1100); },
     2, true, 0, false},
    {"delta past the padded row", "rle8.bmp", [](auto& d) { Put32(d, kRlePixels, 0x00110200); }, 2,
     true, 0, false},
    {"delta past the last row", "rle8.bmp", [](auto& d) { Put32(d, kRlePixels, 0x03000200); }, 2,
     true, 0, false},
    {"delta onto the last row", "rle8.bmp", [](auto& d) { Put32(d, kRlePixels, 0x02000200); }, 1,
     true, 3, false},
    {"delta past the last row from the second", "rle8.bmp",
     [](auto& d) { Put32(d, SecondRow(d), 0x02000200); }, 2, true, 1, true},
    {"end of bitmap at once", "rle8.bmp", [](auto& d) { Put16(d, kRlePixels, 0x0100); }, 1, true, 3,
     false},
    {"cut inside a command", "rle8.bmp", [](auto& d) { d.resize(kRlePixels + 1); }, 3, true, 0,
     false},
    {"cut inside an absolute run", "gen-rle8-absolute.bmp", [](auto& d) { d.resize(1078 + 100); },
     3, true, 0, false},
};

// gtest finds this function through the type of its argument and prints the name of a failing case
// instead of its raw bytes.
void PrintTo(const AwkwardCase& c, std::ostream* out) { *out << c.name; }

class BmpAwkwardFiles : public testing::TestWithParam<AwkwardCase> {};

TEST_P(BmpAwkwardFiles, AreRefusedOrDecodedSafely) {
  const AwkwardCase& c = GetParam();
  std::vector<BYTE> base = ReadBytes(Fixture(c.base));
  // The changes write at fixed offsets, so an empty file has to stop the test before they run.
  ASSERT_FALSE(base.empty());
  // Changed as a copy, because the untouched base is decoded for comparison further down.
  std::vector<BYTE> file = base;
  c.change(file);
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(), file, 2);
  EXPECT_EQ(run.outcome.lastStatus, c.lastStatus);
  EXPECT_EQ(run.outcome.endStatus, 3);
  // rfind with position 0 looks only at the start of the text, so this asks whether the first line
  // is the header report.
  EXPECT_EQ(!run.lines.empty() && run.lines[0].rfind("header", 0) == 0, c.header);
  EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                          [](const std::string& l) { return l.rfind("rows", 0) == 0; }),
            c.rows);
  // Completion is announced once for a finished picture and not at all for one refused or still
  // waiting.
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "done"), c.lastStatus == 1 ? 1 : 0);
  if (c.sameAsBase) {
    DecoderRun good = RunDecoder(MakeFactory<CTWBMP>(), base, {0});
    std::vector<BYTE> got = DecodedRgb(run), want = DecodedRgb(good);
    // Bottom-up: the reported rows are the last lines of the picture.
    size_t tail = static_cast<size_t>(c.rows) * run.width * 3;
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(std::equal(got.end() - tail, got.end(), want.end() - tail));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpAwkwardFiles, testing::ValuesIn(kAwkward), CaseNameByField());

TEST(BmpDecoder, HostileHeadersNeverOverrunOrSpin) {
  // In the first file a row takes over 3 million bytes and only 5000 follow, so no row is ever
  // complete. In the third a colour count of 0 at 1 bit means two entries of 4 bytes, which use up
  // all 8 bytes behind the header.
  std::vector<std::vector<BYTE>> files = {
      MakeBmp(1 << 20, 2, 24, {}, std::vector<BYTE>(5000, 1)),  // the widest row there may be
      MakeBmp(1, 1, 8, std::vector<BYTE>(1024), std::vector<BYTE>(5000, 0xFF), 256),
      MakeBmp(33, -2, 1, {}, std::vector<BYTE>(8, 0xFF), 0),  // the table swallows the pixels
      std::vector<BYTE>(3000, 'B'),
  };
  for (const auto& file : files) {
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(), file, 2);
    // Which of the other answers comes back is left open; that every feed returns and gives the
    // same result is the larger part of the test.
    EXPECT_NE(run.outcome.lastStatus, 4);
  }
}

}  // namespace
