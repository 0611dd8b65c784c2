#include "lumora/decoders/gif_decoder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lumora/decoders/gif_test_streams.h"
#include "tests/support/case_names.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/event_recorder.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

// One line of tests/data/gif/reference.txt: what giflib (or, for the files giflib refuses, our
// fixture encoder) and ImageMagick decode from a fixture. The crc values are zlib CRC-32.
struct GifReference {
  std::string name;
  int width = 0, height = 0, interlaced = 0, transparent = -1;
  std::string paletteCrc;  // the global table as red, green, blue; "-" when the file has none
  std::string pixelCrc;    // indices, top line first
  std::string rgbCrc;      // ImageMagick's RGB pixels; "-" when it gives none
  std::string source;
  size_t dataEnd = 0;  // just past the first image's block terminator
};

void PrintTo(const GifReference& r, std::ostream* out) { *out << r.name; }

std::vector<GifReference> LoadReferences() {
  std::ifstream in(SourcePath("tests/data/gif/reference.txt"));
  std::vector<GifReference> references;
  GifReference r;
  while (in >> r.name >> r.width >> r.height >> r.interlaced >> r.transparent >> r.paletteCrc >>
         r.pixelCrc >> r.rgbCrc >> r.source >> r.dataEnd) {
    references.push_back(r);
  }
  return references;
}

std::string Crc(const std::vector<BYTE>& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx",
                crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

struct RowReport {
  int first, repeat;
  bool operator==(const RowReport& other) const {
    return first == other.first && repeat == other.repeat;
  }
};

void PrintTo(const RowReport& r, std::ostream* out) {
  *out << "{" << r.first << ", " << r.repeat << "}";
}

std::vector<RowReport> RowReports(const DecoderRun& run) {
  std::vector<RowReport> reports;
  for (const std::string& line : run.lines) {
    RowReport r{};
    if (std::sscanf(line.c_str(), "rows first=%d count=%*d repeat=%d", &r.first, &r.repeat) == 2) {
      reports.push_back(r);
    }
  }
  return reports;
}

// The lines of an interlaced image in the order GIF89a appendix E sends them, each with the number
// of lines it stands for until the later passes fill them in.
std::vector<RowReport> InterlacedOrder(int height) {
  const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2}, repeat[] = {8, 4, 2, 1};
  std::vector<RowReport> order;
  for (int pass = 0; pass < 4; ++pass) {
    for (int line = first[pass]; line < height; line += step[pass]) {
      order.push_back({line, repeat[pass]});
    }
  }
  return order;
}

// The colour table as the file stores it, red, green, blue.
std::vector<BYTE> FileOrderPalette(const std::vector<BYTE>& palette) {
  std::vector<BYTE> rgb;
  for (size_t i = 1; i + 2 < palette.size(); i += 3) {
    rgb.insert(rgb.end(), {palette[i + 2], palette[i + 1], palette[i]});
  }
  return rgb;
}

class GifFixtures : public testing::TestWithParam<GifReference> {};

TEST_P(GifFixtures, MatchIndependentDecoders) {
  const GifReference& ref = GetParam();
  std::vector<BYTE> file = ReadBytes(SourcePath("tests/data/gif/" + ref.name + ".gif"));
  ASSERT_GE(file.size(), ref.dataEnd);
  // Everything up to the block terminator, so that every feed ends with the completing call.
  std::vector<BYTE> image(file.begin(), file.begin() + ref.dataEnd);
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWGIF>(), image, 3);

  EXPECT_EQ(run.outcome.lastStatus, 3);
  EXPECT_EQ(run.outcome.endStatus, 3);
  ASSERT_EQ(run.width, ref.width);
  ASSERT_EQ(run.height, ref.height);
  EXPECT_EQ(run.bitsPerPixel, 8);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_NE(run.lines[0].find(" transparent=" + std::to_string(ref.transparent) + " "),
            std::string::npos)
      << run.lines[0];
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "done"), 1);
  EXPECT_EQ(Crc(run.picture), ref.pixelCrc);
  EXPECT_TRUE(std::all_of(run.lineReports.begin(), run.lineReports.end(),
                          [](int reports) { return reports >= 1; }));

  std::vector<RowReport> expectedOrder;
  for (int line = 0; line < ref.height; ++line) expectedOrder.push_back({line, 1});
  if (ref.interlaced) expectedOrder = InterlacedOrder(ref.height);
  EXPECT_EQ(RowReports(run), expectedOrder);

  if (ref.paletteCrc != "-") {
    EXPECT_EQ(Crc(FileOrderPalette(run.palette)), ref.paletteCrc);
  }
  if (ref.rgbCrc != "-") {
    std::vector<BYTE> rgb;
    for (BYTE index : run.picture) {
      ASSERT_LE(index, run.palette[0]);
      const BYTE* entry = &run.palette[1 + 3 * index];
      rgb.insert(rgb.end(), {entry[2], entry[1], entry[0]});
    }
    EXPECT_EQ(Crc(rgb), ref.rgbCrc) << "against ImageMagick";
  }

  // Whatever follows the terminator (trailer, a second image) is never read: the completing call
  // still answers 3, and a further call answers 1.
  DecoderRun whole = RunDecoder(MakeFactory<CTWGIF>(), file, {0});
  EXPECT_EQ(whole.lines, run.lines);
  DecoderRun split = RunDecoder(MakeFactory<CTWGIF>(), file, {ref.dataEnd, 1});
  EXPECT_EQ(split.picture, run.picture);
  EXPECT_EQ(split.outcome.lastStatus, file.size() > ref.dataEnd ? 1 : 3);
}

INSTANTIATE_TEST_SUITE_P(Files, GifFixtures, testing::ValuesIn(LoadReferences()),
                         CaseNameByField());

// Every fixture file has its line in the reference table, and every line its file.
TEST(GifDecoder, ReferenceTableCoversEveryFixture) {
  std::set<std::string> listed, files;
  for (const GifReference& ref : LoadReferences()) listed.insert(ref.name + ".gif");
  DIR* dir = opendir(SourcePath("tests/data/gif").c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0) files.insert(name);
  }
  closedir(dir);
  EXPECT_FALSE(files.empty());
  EXPECT_EQ(listed, files);
}

TEST(GifDecoder, InterlacedPassesInLineOrderWithTheirRepetitions) {
  const struct {
    int height;
    std::vector<RowReport> order;
  } cases[] = {
      {10, {{0, 8}, {8, 8}, {4, 4}, {2, 2}, {6, 2}, {1, 1}, {3, 1}, {5, 1}, {7, 1}, {9, 1}}},
      {1, {{0, 8}}},
      {2, {{0, 8}, {1, 1}}},
      {3, {{0, 8}, {2, 2}, {1, 1}}},
      {5, {{0, 8}, {4, 4}, {2, 2}, {1, 1}, {3, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height));
    std::vector<BYTE> file = ReadBytes(
        SourcePath("tests/data/gif/lzw-interlaced-height-" + std::to_string(c.height) + ".gif"));
    DecoderRun run = RunDecoder(MakeFactory<CTWGIF>(), file, {1});
    EXPECT_EQ(RowReports(run), c.order);
  }
}

// Keeps the order of reports with the decoder's fields at each.
constexpr int kHeaderFields = CEventRecorder::kSize | CEventRecorder::kStride |
                              CEventRecorder::kRight | CEventRecorder::kTransparent |
                              CEventRecorder::kPalette;

std::vector<BYTE> Fixture(const std::string& name) {
  return ReadBytes(SourcePath("tests/data/gif/" + name + ".gif"));
}

TEST(GifDecoder, CompletesInTheCallWithTheTerminatorAndAnswersOneAfterwards) {
  CEventRecorder recorder(kHeaderFields);
  CTWGIF decoder(&recorder, 9);
  EXPECT_EQ(decoder.GetFormatFactor(), 100);
  EXPECT_EQ(decoder.GetUserData(), 9u);
  EXPECT_EQ(decoder.m_state, CTWGIF::kSignature);
  EXPECT_EQ(decoder.m_resetPending, 1);
  CRect rect(1, 2, 3, 4);
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 0, 0));

  std::vector<BYTE> file = Fixture("lzw-comment-application-transparent");
  ASSERT_EQ(decoder.BeginDecompress(), 3);
  // All but the terminator and the trailer.
  EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size() - 2)), 3);
  EXPECT_EQ(recorder.events.front(), "header 12x6 stride 12 right 12 transparent 5 palette 8");
  EXPECT_EQ(recorder.events.back(), "row 5");
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 12, 6));
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 6, 12, 6));
  EXPECT_EQ(decoder.Decompress(&file[file.size() - 2], 1), 3);
  EXPECT_EQ(recorder.events.back(), "done");
  EXPECT_EQ(decoder.m_state, CTWGIF::kFinished);
  // The trailer, or anything else, is not read.
  EXPECT_EQ(decoder.Decompress("junk", 4), 1);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "done"), 1);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  EXPECT_EQ(decoder.GetRows(), nullptr);
  EXPECT_EQ(decoder.GetPalette(), nullptr);

  // Begun again, it decodes another file from scratch.
  recorder.Clear();
  ExpectBegunAfresh(decoder);
  EXPECT_EQ(decoder.m_transparentIndex, -1);
  std::vector<BYTE> second = Fixture("lzw-interlaced-height-3");
  EXPECT_EQ(decoder.Decompress(second.data(), static_cast<LONG>(second.size())), 3);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"header 3x3 stride 4 right 3 transparent -1 palette 16",
                                      "row 0", "row 2", "row 1", "done"}));
}

TEST(GifDecoder, EndBeforeCompletionSendsNoDoneAndRefusesFurtherData) {
  CEventRecorder recorder(kHeaderFields);
  CTWGIF decoder(&recorder, 0);
  decoder.BeginDecompress();
  std::vector<BYTE> file = Fixture("lzw-full-table-with-clear");
  EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size() / 2)), 3);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "done"), 0);
  size_t events = recorder.events.size();
  EXPECT_EQ(decoder.Decompress(&file[file.size() / 2], static_cast<LONG>(file.size() / 2)), 2);
  EXPECT_EQ(recorder.events.size(), events);
}

// One byte per call: each cut structure waits in m_hold until its last byte comes.
TEST(GifDecoder, SplitStructuresAreCollectedInTheHoldingArea) {
  CEventRecorder recorder(kHeaderFields);
  CTWGIF decoder(&recorder, 0);
  decoder.BeginDecompress();
  std::vector<BYTE> file = Fixture("lzw-comment-application-transparent");
  size_t fed = 0;
  auto feedTo = [&](size_t offset) {
    for (; fed < offset; ++fed) ASSERT_EQ(decoder.Decompress(&file[fed], 1), 3) << fed;
  };
  auto held = [&](size_t start, int count) {
    EXPECT_EQ(decoder.m_heldBytes, count);
    EXPECT_TRUE(std::equal(file.begin() + start, file.begin() + start + count, decoder.m_hold));
  };
  feedTo(4);
  held(0, 4);  // "GIF8" of the signature
  EXPECT_EQ(decoder.m_state, CTWGIF::kSignature);
  feedTo(6 + 5);
  held(6, 5);  // most of the screen descriptor
  EXPECT_EQ(decoder.m_state, CTWGIF::kScreen);
  feedTo(13 + 20);
  held(13, 20);  // part of the 24-byte colour table
  EXPECT_EQ(decoder.m_state, CTWGIF::kGlobalColours);
  feedTo(13 + 24);
  EXPECT_EQ(decoder.m_heldBytes, 0);
  EXPECT_EQ(decoder.m_pPalette[0], 7);
  // The block ended with the table: the next call begins between blocks.
  EXPECT_EQ(decoder.m_state, CTWGIF::kBetweenBlocks);
  feedTo(13 + 25);
  EXPECT_EQ(decoder.m_state, CTWGIF::kExtensions);
  EXPECT_EQ(decoder.m_extState, CTWGIF::kExtLabel);

  size_t control = 0;
  while (!(file[control] == 0x21 && file[control + 1] == 0xF9)) ++control;
  feedTo(control + 2);
  EXPECT_EQ(decoder.m_extState, CTWGIF::kExtGraphicControl);
  feedTo(control + 5);
  EXPECT_EQ(decoder.m_blockLeft, 4);
  held(control + 3, 2);  // half the graphic control sub-block
  feedTo(control + 7);
  EXPECT_EQ(decoder.m_transparentIndex, 5);
  EXPECT_EQ(decoder.m_extState, CTWGIF::kExtSkipRest);

  size_t descriptor = control + 8;
  ASSERT_EQ(file[descriptor], ',');
  feedTo(descriptor + 7);
  EXPECT_EQ(decoder.m_state, CTWGIF::kImageDescriptor);
  held(descriptor, 7);
  EXPECT_TRUE(recorder.events.empty());
  feedTo(descriptor + 11);
  EXPECT_EQ(decoder.m_state, CTWGIF::kImageData);
  ASSERT_EQ(recorder.events.size(), 1u);

  // Compressed bytes gather until their sub-block is whole; only then are they decoded.
  int length = file[descriptor + 11];
  feedTo(descriptor + 12 + length - 1);
  EXPECT_EQ(decoder.m_blockLeft, 1);
  EXPECT_EQ(decoder.m_bitsHeld, 8 * (length - 1));
  held(descriptor + 12, length - 1);
  feedTo(descriptor + 12 + length);
  EXPECT_EQ(decoder.m_blockLeft, 0);
  EXPECT_LT(decoder.m_bitsHeld, decoder.m_codeSize);
  EXPECT_LE(decoder.m_heldBytes, 2);
}

// The image's own table is its colour table, blue, green, red, in the place of any global one; a
// global table's entries past the local ones do not show through.
TEST(GifDecoder, LocalColourTableReplacesTheGlobalOne) {
  const std::vector<BYTE> local = {10, 20, 30, 40, 50, 60};
  const std::vector<BYTE> pixels = SubBlocks(PackCodes({{4, 3}, {1, 3}, {0, 3}, {5, 3}}));
  for (int globalBits : {0, 1, 8}) {
    SCOPED_TRACE("global table of " + std::to_string(globalBits ? 1 << globalBits : 0));
    std::vector<BYTE> file = GifHead(globalBits);
    for (BYTE flags : {BYTE{0}, BYTE{0x40}}) {
      std::vector<BYTE> data = file;
      Append(data, LocalDescriptor(2, 1, 2, local, flags));
      Append(data, pixels);
      DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWGIF>(), data, 3);
      EXPECT_EQ(run.outcome.lastStatus, 3);
      EXPECT_EQ(run.palette, (std::vector<BYTE>{1, 30, 20, 10, 60, 50, 40}));
      EXPECT_EQ(run.picture, (std::vector<BYTE>{1, 0}));
      ASSERT_FALSE(run.lines.empty());
      EXPECT_NE(run.lines[0].find(" palette=2"), std::string::npos) << run.lines[0];

      CTWGIF decoder(nullptr, 0);
      decoder.BeginDecompress();
      ASSERT_EQ(decoder.Decompress(data.data(), static_cast<LONG>(data.size())), 3);
      const BYTE* table = decoder.GetPalette();
      EXPECT_TRUE(std::all_of(table + 7, table + 1 + 3 * 256, [](BYTE b) { return b == 0; }));
    }
  }
}

}  // namespace

namespace {

// The pixels pass through a window of bounded size on their way to the rows, never a buffer of the
// whole image; strings that slid out of it are still decoded (the fixture's reference).
TEST(GifDecoder, HoldsAWindowOfThePixelsNotTheWholeImage) {
  std::vector<BYTE> file = Fixture("lzw-strings-used-long-after");
  CTraceRecorder recorder(nullptr, false);
  CTWGIF decoder(&recorder, 0);
  decoder.BeginDecompress();
  EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size())), 3);
  EXPECT_EQ(recorder.Lines().back(), "done");
  EXPECT_LT(decoder.m_table.m_nWindowSize, static_cast<DWORD>(decoder.m_width * decoder.m_height));
}

// Codes that were strings in the previous image are pixels in the next one when its code size is
// larger: nothing of the old table may leak into them.
TEST(GifDecoder, ReusedDecoderForgetsThePreviousTable) {
  std::vector<BYTE> first = Fixture("lzw-full-table-with-clear");
  std::vector<BYTE> second = Fixture("lzw-codes-past-small-table");
  CTraceRecorder fresh(nullptr, true);
  CTWGIF freshDecoder(&fresh, 0);
  freshDecoder.BeginDecompress();
  freshDecoder.Decompress(second.data(), static_cast<LONG>(second.size()));

  CTraceRecorder reused(nullptr, true);
  CTWGIF decoder(&reused, 0);
  decoder.BeginDecompress();
  decoder.Decompress(first.data(), static_cast<LONG>(first.size()));
  decoder.EndDecompress();
  CTraceRecorder again(nullptr, true);
  decoder.SetCallback(&again);
  decoder.BeginDecompress();
  EXPECT_EQ(decoder.Decompress(second.data(), static_cast<LONG>(second.size())), 3);
  EXPECT_EQ(again.Lines(), fresh.Lines());
  EXPECT_EQ(again.m_picture, fresh.m_picture);
}

}  // namespace
