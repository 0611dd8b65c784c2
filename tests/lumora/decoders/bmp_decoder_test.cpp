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

void Put16(std::vector<BYTE>& d, size_t at, unsigned v) {
  d[at] = static_cast<BYTE>(v);
  d[at + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(std::vector<BYTE>& d, size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Offsets in a file with the 40-byte header.
enum : size_t {
  kOffBits = 10,
  kHeaderSize = 14,
  kWidth = 18,
  kHeight = 22,
  kPlanes = 26,
  kBitCount = 28,
  kCompression = 30,
  kColoursUsed = 46,
};

// A file with the 40-byte header, `table` colour entries of 4 bytes, and the stored rows as given.
std::vector<BYTE> MakeBmp(int width, int height, int bits, const std::vector<BYTE>& table,
                          const std::vector<BYTE>& rows, unsigned coloursUsed = 0) {
  std::vector<BYTE> d(54);
  d[0] = 'B';
  d[1] = 'M';
  Put32(d, kOffBits, static_cast<unsigned>(54 + table.size()));
  Put32(d, kHeaderSize, 40);
  Put32(d, kWidth, static_cast<unsigned>(width));
  Put32(d, kHeight, static_cast<unsigned>(height));
  Put16(d, kPlanes, 1);
  Put16(d, kBitCount, bits);
  Put32(d, kColoursUsed, coloursUsed);
  d.insert(d.end(), table.begin(), table.end());
  d.insert(d.end(), rows.begin(), rows.end());
  Put32(d, 2, static_cast<unsigned>(d.size()));
  return d;
}

// Keeps every report with the whole row buffer, and the update rectangle when asked.
constexpr int kHeaderFields =
    CEventRecorder::kSize | CEventRecorder::kDepth | CEventRecorder::kStride;

bool IsTopDown(const std::string& name) { return name.rfind("topdown", 0) == 0; }

// Every fixture decodes to ImageMagick's pixels, the same way for every feed, rows in file order.
TEST(BmpDecoder, MatchesImageMagickOnEveryFixture) {
  std::vector<ReferenceEntry> references = ReadReferences(Fixture("expected.txt"));
  ASSERT_GT(references.size(), 150u) << "run tests/data/bmp/make-fixtures.sh";
  for (const ReferenceEntry& ref : references) {
    SCOPED_TRACE(ref.name);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(), ReadBytes(Fixture(ref.name)), 2);
    ASSERT_EQ(run.outcome.lastStatus, 1);
    EXPECT_EQ(run.outcome.endStatus, 3);
    ASSERT_EQ(run.width, ref.width);
    ASSERT_EQ(run.height, ref.height);
    EXPECT_EQ(Crc32(DecodedRgb(run)), ref.crc);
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
    EXPECT_EQ(run.palette.empty() ? 0 : run.palette[0] + 1, c.entries);
    EXPECT_EQ(run.bitsPerPixel, c.entries ? 8 : 24);
  }
}

TEST(BmpDecoder, TwoByTwoTrueColourRowsKeepTheirPadding) {
  std::vector<BYTE> stored = {1, 2, 3, 4, 5, 6, 0xEE, 0xEF, 7, 8, 9, 10, 11, 12, 0xFE, 0xFF};
  std::vector<BYTE> file = MakeBmp(2, 2, 24, {}, stored);
  CEventRecorder recorder(kHeaderFields, true);
  CTWBMP decoder(&recorder, 0);
  ASSERT_EQ(decoder.BeginDecompress(), 3);
  EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size())), 1);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"header 2x2 bpp 24 stride 8", "row 1", "row 0", "done"}));
  ASSERT_EQ(recorder.RowReports().size(), 2u);
  EXPECT_EQ(recorder.RowReports()[0].rows, std::vector<BYTE>(stored.begin(), stored.begin() + 8));
  EXPECT_EQ(recorder.RowReports()[1].rows, std::vector<BYTE>(stored.begin() + 8, stored.end()));
  // More data after the image changes nothing and does not announce completion again.
  EXPECT_EQ(decoder.Decompress(file.data(), 4), 1);
  EXPECT_EQ(recorder.events.size(), 4u);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  EXPECT_EQ(decoder.GetRows(), nullptr);
  EXPECT_EQ(decoder.GetPalette(), nullptr);
}

TEST(BmpDecoder, OneBitRowsExpandEveryStoredBitMostSignificantFirst) {
  std::vector<BYTE> table = {0, 0, 0, 0, 255, 255, 255, 0};
  std::vector<BYTE> stored = {0xB0, 0x40, 0xAA, 0x55};
  CEventRecorder recorder(kHeaderFields, true);
  CTWBMP decoder(&recorder, 0);
  decoder.BeginDecompress();
  std::vector<BYTE> file = MakeBmp(10, 1, 1, table, stored);
  EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size())), 1);
  ASSERT_EQ(recorder.RowReports().size(), 1u);
  std::vector<BYTE> expected;
  for (BYTE b : stored) {
    for (int bit = 7; bit >= 0; --bit) expected.push_back(b >> bit & 1);
  }
  EXPECT_EQ(decoder.GetStride(), 32);
  EXPECT_EQ(recorder.RowReports()[0].rows, expected);
}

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
    ASSERT_EQ(run.palette.size(), 13u);
    EXPECT_EQ(run.picture, c.indices);
  }
}

TEST(BmpDecoder, RunLengthFileIsRefusedWhenItsPixelsBeginAfterTheColourTable) {
  std::vector<BYTE> file = ReadBytes(Fixture("rle8.bmp"));
  ASSERT_GT(file.size(), 54u + 1024u);
  CEventRecorder recorder(kHeaderFields, true);
  CTWBMP decoder(&recorder, 0);
  decoder.BeginDecompress();
  // The header and all but the table's last byte wait; that byte completes the table, and the pass
  // that reaches the pixels refuses them before any is read.
  EXPECT_EQ(decoder.Decompress(file.data(), 54 + 1023), 3);
  EXPECT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(decoder.m_state, CTWBMP::kQuadTable);
  EXPECT_EQ(decoder.Decompress(&file[54 + 1023], 1), 2);
  EXPECT_EQ(decoder.m_state, CTWBMP::kPixels);
  EXPECT_EQ(std::memcmp(decoder.GetPalette() + 1, &file[54], 3), 0);
  EXPECT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  // Whole: header reported, the error in the same call, no rows.
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(), file, 2);
  EXPECT_EQ(run.outcome.lastStatus, 2);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0].rfind("header width=", 0), 0u);
  EXPECT_EQ(run.lines[1], "status result=2");
}

TEST(BmpDecoder, RefusalsNameTheirReasonUntilTheNextBegin) {
  const struct {
    const char* name;
    const char* reason;  // null: plain corruption, nothing more to say
  } kCases[] = {
      {"embedded-jpeg.bmp", "BMP with embedded JPEG data is not supported"},
      {"embedded-png.bmp", "BMP with embedded PNG data is not supported"},
      {"im3-8-w13.bmp", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> file = ReadBytes(Fixture(c.name));
    if (!c.reason) file[1] = 'A';
    for (size_t block : {file.size(), size_t{1}}) {
      CEventRecorder recorder(kHeaderFields, true);
      CTWBMP decoder(&recorder, 0);
      ASSERT_EQ(decoder.BeginDecompress(), 3);
      EXPECT_EQ(decoder.GetFailureReason(), nullptr);
      int status = 3;
      for (size_t at = 0; at < file.size() && status == 3; at += block) {
        status =
            decoder.Decompress(&file[at], static_cast<LONG>(std::min(block, file.size() - at)));
      }
      EXPECT_EQ(status, 2);
      EXPECT_TRUE(recorder.events.empty()) << "refused before any header";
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
  std::vector<BYTE> stored(3 * 4, 0x11);
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top down" : "bottom up");
    CEventRecorder recorder(kHeaderFields, true);
    CTWBMP decoder(&recorder, 0);
    CRect rect(5, 6, 7, 8);
    decoder.GetUpdateRect(rect);
    EXPECT_EQ(rect, CRect(0, 0, 0, 0));
    decoder.BeginDecompress();
    std::vector<BYTE> file = MakeBmp(1, topDown ? -3 : 3, 24, {}, stored);
    decoder.Decompress(file.data(), static_cast<LONG>(file.size() - 8));  // header and one row
    decoder.GetUpdateRect(rect);
    EXPECT_EQ(rect, topDown ? CRect(0, 0, 1, 1) : CRect(0, 2, 1, 1));
    decoder.GetUpdateRect(rect);
    EXPECT_EQ(rect, topDown ? CRect(0, 1, 1, 1) : CRect(0, 1, 1, 1));
    EXPECT_EQ(decoder.Decompress(&file[file.size() - 8], 8), 1);
    decoder.GetUpdateRect(rect);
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
  EXPECT_EQ(decoder.GetBitsPerPixel(), 1);
  decoder.BeginDecompress();
  EXPECT_EQ(decoder.Decompress(first.data(), static_cast<LONG>(first.size() - 10)), 3);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  EXPECT_EQ(recorder.events.back(), "row 1");

  recorder.Clear();
  ExpectBegunAfresh(decoder);
  EXPECT_EQ(decoder.GetBitsPerPixel(), 1);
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
  int lastStatus;
  bool header;
  int rows;         // rows reported
  bool sameAsBase;  // the reported rows equal the base file's
};

const AwkwardCase kAwkward[] = {
    {"not BM", "im3-8-w13.bmp", [](auto& d) { d[1] = 'A'; }, 2, false, 0, false},
    {"header size 108", "im3-8-w13.bmp", [](auto& d) { Put32(d, kHeaderSize, 108); }, 2, false, 0,
     false},
    {"header size 64", "im3-8-w13.bmp", [](auto& d) { Put32(d, kHeaderSize, 64); }, 2, false, 0,
     false},
    {"header size 0", "im3-8-w13.bmp", [](auto& d) { Put32(d, kHeaderSize, 0); }, 2, false, 0,
     false},
    {"2 bits", "im3-8-w13.bmp", [](auto& d) { Put16(d, kBitCount, 2); }, 2, false, 0, false},
    {"32 bits", "im3-24-w13.bmp", [](auto& d) { Put16(d, kBitCount, 32); }, 2, false, 0, false},
    {"16 bits", "im3-24-w13.bmp", [](auto& d) { Put16(d, kBitCount, 16); }, 2, false, 0, false},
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
};

void PrintTo(const AwkwardCase& c, std::ostream* out) { *out << c.name; }

class BmpAwkwardFiles : public testing::TestWithParam<AwkwardCase> {};

TEST_P(BmpAwkwardFiles, AreRefusedOrDecodedSafely) {
  const AwkwardCase& c = GetParam();
  std::vector<BYTE> base = ReadBytes(Fixture(c.base));
  ASSERT_FALSE(base.empty());
  std::vector<BYTE> file = base;
  c.change(file);
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(), file, 2);
  EXPECT_EQ(run.outcome.lastStatus, c.lastStatus);
  EXPECT_EQ(run.outcome.endStatus, 3);
  EXPECT_EQ(!run.lines.empty() && run.lines[0].rfind("header", 0) == 0, c.header);
  EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                          [](const std::string& l) { return l.rfind("rows", 0) == 0; }),
            c.rows);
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
  std::vector<std::vector<BYTE>> files = {
      MakeBmp(1 << 20, 2, 24, {}, std::vector<BYTE>(5000, 1)),  // the widest row there may be
      MakeBmp(1, 1, 8, std::vector<BYTE>(1024), std::vector<BYTE>(5000, 0xFF), 256),
      MakeBmp(33, -2, 1, {}, std::vector<BYTE>(8, 0xFF), 0),  // the table swallows the pixels
      std::vector<BYTE>(3000, 'B'),
  };
  for (const auto& file : files) {
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWBMP>(), file, 2);
    EXPECT_NE(run.outcome.lastStatus, 4);
  }
}

}  // namespace
