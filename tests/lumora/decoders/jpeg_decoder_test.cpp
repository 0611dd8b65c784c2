#include "lumora/decoders/jpeg_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/lumora/decoders/jpeg_reference.h"
#include "tests/lumora/decoders/jpeg_test_writer.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/event_recorder.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

// The lowest peak signal-to-noise ratio, in dB, of any fixture's pixels against libjpeg-turbo's
// default decode, and against its decode with replicated chroma. The shift-only colour
// conversion, the truncating inverse DCT and (for the first) the replicated chroma keep them from
// matching bit for bit; these floors, a little under the worst fixture (24.7, 37.3 and, for grey
// pictures, which have no colour conversion, 51.9 dB), catch anything worse.
constexpr double kPsnrFloor = 24.0;
constexpr double kReplicatedPsnrFloor = 36.0;
constexpr double kGreyPsnrFloor = 50.0;

struct Fixture {
  std::string name;
  int width, height, components;
  unsigned long crc;  // of the RGB pixels djpeg decoded when the fixture was made
};

std::vector<Fixture> LoadManifest() {
  std::vector<Fixture> fixtures;
  std::ifstream in(SourcePath("tests/data/jpeg/manifest.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Fixture f;
    std::string crc;
    if (fields >> f.name >> f.width >> f.height >> f.components >> crc) {
      f.crc = std::stoul(crc, nullptr, 16);
      fixtures.push_back(f);
    }
  }
  return fixtures;
}

std::vector<BYTE> FixtureBytes(const std::string& name) {
  return ReadBytes(SourcePath("tests/data/jpeg/" + name + ".jpg"));
}

// The marker segments' codes up to the first scan's data, and then each SOS.
bool IsProgressive(const std::vector<BYTE>& file) {
  for (size_t i = 2; i + 3 < file.size(); i += 2 + (file[i + 2] << 8 | file[i + 3])) {
    if (file[i + 1] == 0xC2) return true;
    if (file[i + 1] == 0xDA) return false;
  }
  return false;
}

int ScanCount(const std::vector<BYTE>& file) {
  int scans = 0;
  for (size_t i = 0; i + 1 < file.size(); ++i) scans += file[i] == 0xFF && file[i + 1] == 0xDA;
  return scans;
}

double Psnr(const std::vector<BYTE>& bgr, const std::vector<BYTE>& rgb) {
  double sum = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      double d = static_cast<double>(bgr[i + 2 - k]) - rgb[i + k];
      sum += d * d;
    }
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * rgb.size() / sum);
}

class JpegFixtures : public testing::TestWithParam<Fixture> {};

TEST_P(JpegFixtures, DecodeTheSameForEveryFeedAndMatchLibjpeg) {
  const Fixture& f = GetParam();
  std::vector<BYTE> file = FixtureBytes(f.name);
  ASSERT_FALSE(file.empty());
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), file, 4);
  EXPECT_EQ(run.outcome.lastStatus, 1);
  ASSERT_EQ(run.width, f.width);
  ASSERT_EQ(run.height, f.height);
  EXPECT_EQ(run.bitsPerPixel, 24);
  EXPECT_EQ(run.lines.back(), "end result=3");
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "done"), 1);
  // A progressive file shows its whole picture after each scan.
  const int passes = IsProgressive(file) ? ScanCount(file) : 1;
  for (int line = 0; line < f.height; ++line) EXPECT_EQ(run.lineReports[line], passes) << line;

  ExpectSameCoefficientsAsLibjpeg(file);

  ReferencePicture reference = DecodeReference(file);
  ASSERT_TRUE(reference.ok) << reference.error;
  EXPECT_EQ(crc32(0, reference.rgb.data(), static_cast<uInt>(reference.rgb.size())), f.crc)
      << "the linked libjpeg-turbo decodes differently from the one that made the manifest";
  double psnr = Psnr(run.picture, reference.rgb);
  EXPECT_GE(psnr, kPsnrFloor);
  ReferencePicture replicated = DecodeReference(file, true);
  ASSERT_TRUE(replicated.ok) << replicated.error;
  double replicatedPsnr = Psnr(run.picture, replicated.rgb);
  EXPECT_GE(replicatedPsnr, kReplicatedPsnrFloor);
  if (f.components == 1) {
    EXPECT_GE(psnr, kGreyPsnrFloor);
  }
  RecordProperty("psnr", std::to_string(psnr));
  RecordProperty("psnr_replicated", std::to_string(replicatedPsnr));
  std::printf("psnr %-24s %.2f dB %.2f dB\n", f.name.c_str(), psnr, replicatedPsnr);
}

INSTANTIATE_TEST_SUITE_P(Cjpeg, JpegFixtures, testing::ValuesIn(LoadManifest()),
                         [](const testing::TestParamInfo<Fixture>& param) {
                           return param.param.name;
                         });

// Reports with the decoder's fields at each.
// Header lines name the size, depth, band height, stride and update rectangle.
constexpr int kHeaderFields = CEventRecorder::kSize | CEventRecorder::kDepth |
                              CEventRecorder::kBand | CEventRecorder::kStride |
                              CEventRecorder::kRight;

int Feed(CTWJPEG& decoder, const std::vector<BYTE>& bytes, size_t from, size_t to) {
  return decoder.Decompress(bytes.data() + from, static_cast<LONG>(to - from));
}

TEST(JpegDecoder, ReportsTheHeaderBandsAndEndAndKeepsBytesAfterEoi) {
  CEventRecorder recorder(kHeaderFields);
  CTWJPEG decoder(&recorder, 9);
  EXPECT_EQ(decoder.GetFormatFactor(), 200);
  EXPECT_EQ(decoder.GetUserData(), 9u);
  ASSERT_EQ(decoder.BeginDecompress(), 3);
  std::vector<BYTE> file = FixtureBytes("q75_420");
  std::vector<BYTE> withTrailer = file;
  for (char c : std::string("TRAILER")) withTrailer.push_back(static_cast<BYTE>(c));
  EXPECT_EQ(Feed(decoder, withTrailer, 0, withTrailer.size()), 1);
  std::vector<std::string> expected = {"header 61x47 bpp 24 rows 16 stride 184 right 61", "row 0",
                                       "row 16", "row 32", "done"};
  EXPECT_EQ(recorder.events, expected);
  EXPECT_EQ(decoder.m_input.m_nBuffered, 7) << "the bytes after EOI stay unconsumed";
  CRect rect;
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 61, 48));
  // A finished decoder takes no more and announces nothing again.
  EXPECT_EQ(Feed(decoder, file, 0, file.size()), 1);
  EXPECT_EQ(recorder.events, expected);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  EXPECT_EQ(decoder.GetRows(), nullptr);
}

TEST(JpegDecoder, EndBeforeCompletionThenBeginDecodesTheNextImageAfresh) {
  CEventRecorder recorder(kHeaderFields);
  CTWJPEG decoder(&recorder, 0);
  decoder.BeginDecompress();
  std::vector<BYTE> first = FixtureBytes("s444");
  EXPECT_EQ(Feed(decoder, first, 0, first.size() / 2), 3);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "done"), 0);
  // Fed on after the end without a new begin, the rest is refused, never decoded with the
  // released tables.
  size_t events = recorder.events.size();
  EXPECT_EQ(Feed(decoder, first, first.size() / 2, first.size()), 2);
  EXPECT_EQ(recorder.events.size(), events);
  decoder.EndDecompress();
  recorder.Clear();
  ExpectBegunAfresh(decoder);
  std::vector<BYTE> second = FixtureBytes("size16x16_420");
  EXPECT_EQ(Feed(decoder, second, 0, second.size()), 1);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"header 16x16 bpp 24 rows 16 stride 48 right 16", "row 0",
                                      "done"}));
}

TEST(JpegDecoder, LosslessAndArithmeticFramesAreRefusedAtTheirFrameHeaderWithTheirReason) {
  for (const auto& [code, reason] : {std::pair{0xC3, "lossless JPEG is not supported"},
                                     std::pair{0xC9, "arithmetic-coded JPEG is not supported"},
                                     std::pair{0xCA, "arithmetic-coded JPEG is not supported"},
                                     std::pair{0xCB, "arithmetic-coded JPEG is not supported"},
                                     std::pair{0xCD, "arithmetic-coded JPEG is not supported"},
                                     std::pair{0xCE, "arithmetic-coded JPEG is not supported"},
                                     std::pair{0xCF, "arithmetic-coded JPEG is not supported"}}) {
    SCOPED_TRACE(code);
    std::vector<BYTE> file = FixtureBytes("q75_420");
    size_t sof = 0;
    while (!(file[sof] == 0xFF && file[sof + 1] == 0xC0)) ++sof;
    file[sof + 1] = static_cast<BYTE>(code);
    CEventRecorder recorder(kHeaderFields);
    CTWJPEG decoder(&recorder, 0);
    decoder.BeginDecompress();
    EXPECT_EQ(Feed(decoder, file, 0, file.size()), 2);
    EXPECT_TRUE(recorder.events.empty());
    ASSERT_NE(decoder.GetFailureReason(), nullptr);
    EXPECT_STREQ(decoder.GetFailureReason(), reason);
    // Nothing after the marker code was consumed.
    EXPECT_EQ(decoder.m_input.m_nBuffered, static_cast<int>(file.size() - (sof + 2)));
    decoder.EndDecompress();
    EXPECT_STREQ(decoder.GetFailureReason(), reason);
  }
}

// Inserts an APPn segment with `size` bytes of content after SOI.
std::vector<BYTE> WithApp1(const std::vector<BYTE>& file, int size) {
  std::vector<BYTE> out(file.begin(), file.begin() + 2);
  out.insert(out.end(),
             {0xFF, 0xE1, static_cast<BYTE>((size + 2) >> 8), static_cast<BYTE>(size + 2)});
  for (int i = 0; i < size; ++i) out.push_back(static_cast<BYTE>(i * 7 + (i >> 8)));
  out.insert(out.end(), file.begin() + 2, file.end());
  return out;
}

TEST(JpegDecoder, LargeApp1IsPassedOverAcrossCalls) {
  std::vector<BYTE> file = FixtureBytes("s422");
  DecoderRun plain = RunDecoder(MakeFactory<CTWJPEG>(), file, {0});
  std::vector<BYTE> large = WithApp1(file, 10000);
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), large, 2);
  EXPECT_EQ(run.lines, plain.lines);
  EXPECT_EQ(run.picture, plain.picture);

  // A passed-over segment that ends exactly at the end of a piece: the next piece starts with
  // marker reading.
  std::vector<BYTE> small = WithApp1(file, 300);
  for (const auto& [bytes, end] :
       {std::pair{small, size_t(306)}, std::pair{large, size_t(10006)}}) {
    SCOPED_TRACE(end);
    CEventRecorder recorder(kHeaderFields);
    CTWJPEG decoder(&recorder, 0);
    decoder.BeginDecompress();
    EXPECT_EQ(Feed(decoder, bytes, 0, end), 3);
    EXPECT_EQ(decoder.m_nSkip, 0);
    EXPECT_EQ(decoder.m_input.m_nBuffered, 0);
    EXPECT_EQ(Feed(decoder, bytes, end, bytes.size()), 1);
    EXPECT_EQ(recorder.events.back(), "done");
  }
}

// Pieces that end between an 0xFF and its stuffed 0x00, inside a DHT and a frame header, and
// inside the first Huffman code of the scan give the reports of the whole file.
TEST(JpegDecoder, PiecesEndingAtAwkwardPlacesChangeNothing) {
  std::vector<BYTE> file = FixtureBytes("q100_420");
  DecoderRun whole = RunDecoder(MakeFactory<CTWJPEG>(), file, {0});
  auto find = [&](std::vector<BYTE> pattern) {
    auto at = std::search(file.begin(), file.end(), pattern.begin(), pattern.end());
    EXPECT_NE(at, file.end());
    return static_cast<size_t>(at - file.begin());
  };
  size_t sos = find({0xFF, 0xDA});
  size_t scanData = sos + 2 + (file[sos + 2] << 8 | file[sos + 3]);
  size_t stuffed = scanData + 1;
  while (!(file[stuffed - 1] == 0xFF && file[stuffed] == 0x00)) ++stuffed;
  const size_t splits[] = {stuffed, find({0xFF, 0xC4}) + 9, find({0xFF, 0xC0}) + 7, scanData + 1};
  for (size_t split : splits) {
    SCOPED_TRACE(split);
    DecoderRun run = RunDecoder(MakeFactory<CTWJPEG>(), file, {split, 0});
    EXPECT_EQ(run.lines, whole.lines);
    EXPECT_EQ(run.picture, whole.picture);
  }
}

TEST(JpegDecoder, DnlSegmentSetsTheHeight) {
  // A frame of height 0 leaves the height to the DNL segment after the scan.
  CJpegTestWriter writer;
  writer.Header(8, 0, {{1, 1, 1, 0}});
  writer.Block(8).Block(8).Marker(0xDC);
  writer.m_bytes.insert(writer.m_bytes.end(), {0, 4, 0, 16});
  writer.Marker(0xD9);
  CEventRecorder recorder(kHeaderFields);
  CTWJPEG decoder(&recorder, 0);
  decoder.BeginDecompress();
  EXPECT_EQ(Feed(decoder, writer.m_bytes, 0, writer.m_bytes.size()), 1);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"header 8x0 bpp 24 rows 8 stride 24 right 8",
                                                       "row 0", "row 8", "done"}));
  EXPECT_EQ(recorder.reports.back().height, 16);
  ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), writer.m_bytes, 2);
}

// The end-of-image marker completes only a frame whose last MCU was decoded; before that the image
// is incomplete (no completion, status 3, the rest passed over, as when the data ends), and a frame
// of no height that no DNL segment sized is refused.
TEST(JpegDecoder, EndOfImageBeforeTheLastMcuIsNoCompleteImage) {
  // 8 x 16 grey: two MCUs; `blocks` of them are coded, then `dnl` lines in a DNL segment (0: none).
  auto grey = [](int height, int blocks, int dnl, bool trailer) {
    CJpegTestWriter writer;
    writer.Header(8, height, {{1, 1, 1, 0}});
    for (int b = 0; b < blocks; ++b) writer.Block(8);
    writer.Flush();
    if (dnl >= 0) {
      writer.Marker(0xDC);
      writer.m_bytes.insert(writer.m_bytes.end(), {0, 4, BYTE(dnl >> 8), BYTE(dnl)});
    }
    writer.Marker(0xD9);
    // What follows an early end is passed over, even a whole second image.
    if (trailer) writer.Raw(FixtureBytes("size8x8_444"));
    return writer.m_bytes;
  };
  const struct {
    const char* name;
    std::vector<BYTE> file;
    int status;  // the last Decompress
    int rows;
    bool done;
  } kCases[] = {
      {"all MCUs", grey(16, 2, -1, false), 1, 2, true},
      {"one MCU of two", grey(16, 1, -1, false), 3, 1, false},
      {"one MCU of two, then another image", grey(16, 1, -1, true), 3, 1, false},
      {"no MCU", grey(16, 0, -1, false), 3, 0, false},
      {"no frame", {0xFF, 0xD8, 0xFF, 0xD9}, 3, 0, false},
      {"height from DNL", grey(0, 2, 16, false), 1, 2, true},
      {"DNL naming more lines than were coded", grey(0, 1, 16, false), 3, 1, false},
      {"height 0 without DNL", grey(0, 2, -1, false), 2, 2, false},
      {"DNL of 0 lines", grey(0, 2, 0, false), 2, 2, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), c.file, 2);
    EXPECT_EQ(run.outcome.lastStatus, c.status);
    EXPECT_EQ(run.outcome.endStatus, 3);
    EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                            [](const std::string& line) { return line.rfind("rows ", 0) == 0; }),
              c.rows);
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "done"), c.done ? 1 : 0);
    EXPECT_EQ(run.outcome.bComplete, c.done);
  }
  // Fed on after an early end, the decoder takes every byte and decodes none of them.
  CEventRecorder recorder(kHeaderFields);
  CTWJPEG decoder(&recorder, 0);
  decoder.BeginDecompress();
  std::vector<BYTE> file = grey(16, 1, -1, true);
  EXPECT_EQ(Feed(decoder, file, 0, file.size()), 3);
  EXPECT_EQ(decoder.m_input.m_nBuffered, 0);
  std::vector<BYTE> more = FixtureBytes("size16x16_420");
  EXPECT_EQ(Feed(decoder, more, 0, more.size()), 3);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"header 8x16 bpp 24 rows 8 stride 24 right 8", "row 0"}));
}

// A header up to its scan with the simple tables, followed by `tail`.
std::vector<BYTE> Headed(int width, int height, const std::vector<JpegFrameComponent>& components,
                         const std::vector<BYTE>& tail = {}) {
  CJpegTestWriter writer;
  writer.Header(width, height, components);
  writer.Raw(tail);
  return writer.m_bytes;
}

std::vector<BYTE> Segments(const std::vector<std::pair<int, std::vector<BYTE>>>& segments) {
  CJpegTestWriter writer;
  writer.Marker(0xD8);
  for (const auto& [code, payload] : segments) writer.Segment(code, payload);
  writer.Marker(0xD9);
  return writer.m_bytes;
}

std::vector<BYTE> FrameOf(int width, int height,
                          const std::vector<JpegFrameComponent>& components) {
  CJpegTestWriter writer;
  writer.Frame(0xC0, width, height, components);
  return std::vector<BYTE>(writer.m_bytes.begin() + 4, writer.m_bytes.end());
}

std::vector<BYTE> ScanOf(const std::vector<JpegScanComponent>& components) {
  CJpegTestWriter writer;
  writer.Scan(components);
  return std::vector<BYTE>(writer.m_bytes.begin() + 4, writer.m_bytes.end());
}

TEST(JpegDecoder, MalformedSegmentsAreRefused) {
  const std::vector<BYTE> ones = CJpegTestWriter::QuantTable(0, 0, 1);
  const std::vector<BYTE> dc = CJpegTestWriter::SimpleHuffmanTable(0, 0);
  const std::vector<BYTE> ac = CJpegTestWriter::SimpleHuffmanTable(1, 0);
  const std::vector<JpegFrameComponent> grey = {{1, 1, 1, 0}};
  std::vector<BYTE> tooManyCodes = {0x10};
  for (int l = 1; l <= 16; ++l) tooManyCodes.push_back(l == 8 ? 255 : (l == 9 ? 2 : 0));
  tooManyCodes.resize(tooManyCodes.size() + 257, 1);
  std::vector<BYTE> dcSize16 = {0x00, 0, 1};
  dcSize16.resize(17, 0);
  dcSize16.push_back(16);
  std::vector<BYTE> shortTable = ones;
  shortTable.resize(40);
  std::vector<BYTE> hugeDht = ac;
  hugeDht.resize(4094, 0);
  struct Case {
    const char* name;
    std::vector<BYTE> file;
  };
  const Case cases[] = {
      {"quantisation table number 4", Segments({{0xDB, CJpegTestWriter::QuantTable(0, 4, 1)}})},
      {"quantisation table cut short by its length", Segments({{0xDB, shortTable}})},
      {"Huffman table number 4", Segments({{0xC4, CJpegTestWriter::SimpleHuffmanTable(1, 4)}})},
      {"Huffman table of 257 codes", Segments({{0xC4, tooManyCodes}})},
      {"DC size above 15", Segments({{0xC4, dcSize16}})},
      {"DHT that cannot fit the staging area", Segments({{0xC4, hugeDht}})},
      {"five components",
       Segments(
           {{0xC0,
             FrameOf(8, 8,
                     {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}, {5, 1, 1, 0}})}})},
      {"twelve blocks an MCU",
       Segments({{0xC0, FrameOf(8, 8, {{1, 2, 2, 0}, {2, 2, 2, 0}, {3, 2, 2, 0}})}})},
      {"sampling factor 0", Segments({{0xC0, FrameOf(8, 8, {{1, 0, 1, 0}})}})},
      {"sampling factor 5", Segments({{0xC0, FrameOf(8, 8, {{1, 1, 1, 0}, {2, 5, 1, 0}})}})},
      {"quantisation table number 4 in the frame",
       Segments({{0xC0, FrameOf(8, 8, {{1, 1, 1, 4}})}})},
      {"width 0", Segments({{0xC0, FrameOf(0, 8, grey)}})},
      {"frame shorter than its components",
       Segments({{0xC0, {8, 0, 8, 0, 8, 3, 1, 0x11, 0, 2, 0x11}}})},
      {"scan before any frame", Segments({{0xDB, ones}, {0xC4, dc}, {0xDA, ScanOf({{1, 0, 0}})}})},
      {"scan component not in the frame", Segments({{0xDB, ones},
                                                    {0xC4, dc},
                                                    {0xC4, ac},
                                                    {0xC0, FrameOf(8, 8, grey)},
                                                    {0xDA, ScanOf({{7, 0, 0}})}})},
      {"undefined Huffman table", Segments({{0xDB, ones},
                                            {0xC4, dc},
                                            {0xC4, ac},
                                            {0xC0, FrameOf(8, 8, grey)},
                                            {0xDA, ScanOf({{1, 1, 0}})}})},
      {"undefined quantisation table", Segments({{0xDB, ones},
                                                 {0xC4, dc},
                                                 {0xC4, ac},
                                                 {0xC0, FrameOf(8, 8, {{1, 1, 1, 2}})},
                                                 {0xDA, ScanOf({{1, 0, 0}})}})},
      {"Huffman table number above 3 in the scan", Segments({{0xDB, ones},
                                                             {0xC4, dc},
                                                             {0xC4, ac},
                                                             {0xC0, FrameOf(8, 8, grey)},
                                                             {0xDA, ScanOf({{1, 0, 5}})}})},
      {"lossless frame", Segments({{0xC3, FrameOf(8, 8, grey)}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), c.file, 2);
    EXPECT_EQ(run.outcome.lastStatus, 2);
    EXPECT_EQ(run.outcome.endStatus, 3);
  }
}

TEST(JpegDecoder, TruncatedAndCorruptedFilesNeverOverrunOrHang) {
  for (const char* name : {"q90_420", "restart1_420", "s411", "optimised_grey",
                           "progressive_restart1_420", "progressive_approximation_444"}) {
    SCOPED_TRACE(name);
    std::vector<BYTE> file = FixtureBytes(name);
    DecoderRun whole = RunDecoder(MakeFactory<CTWJPEG>(), file, {0});
    // Every cut gives a prefix of the whole file's reports, the same however it was split.
    for (size_t cut = 0; cut < file.size(); cut += 1 + cut / 9) {
      std::vector<BYTE> part(file.begin(), file.begin() + cut);
      if (part.empty()) continue;
      DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), part, 1);
      EXPECT_EQ(run.outcome.lastStatus, 3) << cut;
      ASSERT_LE(run.lines.size(), whole.lines.size());
      for (size_t i = 0; i + 2 < run.lines.size(); ++i)
        EXPECT_EQ(run.lines[i], whole.lines[i]) << cut;
    }
    // Corrupted bytes anywhere, the marker bytes included.
    uint32_t seed = 99;
    for (int round = 0; round < 60; ++round) {
      std::vector<BYTE> bad = file;
      for (int k = 0; k < 1 + round % 4; ++k) {
        seed = seed * 1664525u + 1013904223u;
        bad[seed % bad.size()] = static_cast<BYTE>(seed >> 24);
      }
      DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), bad, 1);
      EXPECT_NE(run.outcome.lastStatus, 4);
    }
  }
}

TEST(JpegDecoder, HostileHeadersAndDataNeverOverrun) {
  std::vector<BYTE> garbage;
  uint32_t seed = 5;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    garbage.push_back(static_cast<BYTE>(seed >> 24));
  }
  std::vector<BYTE> allFF(3000, 0xFF);
  {
    // The largest frame the format allows, its data cut short. (The harness's recorder would
    // keep the whole picture, so this one is only counted.)
    std::vector<BYTE> file =
        Headed(65535, 65535, {{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}}, garbage);
    CEventRecorder recorder(kHeaderFields);
    CTWJPEG decoder(&recorder, 0);
    decoder.BeginDecompress();
    EXPECT_EQ(Feed(decoder, file, 0, file.size()), 3);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events[0], "header 65535x65535 bpp 24 rows 16 stride 196608 right 65535");
  }
  const std::vector<BYTE> files[] = {
      // Entropy-coded data of random bits, and of all ones.
      Headed(64, 64, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}}, garbage),
      Headed(64, 64, {{1, 2, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}}, allFF),
      // Factors that do not divide the largest one.
      Headed(40, 40, {{1, 3, 3, 0}, {2, 2, 1, 0}}, garbage),
      // Restart markers and entropy bytes with no scan, and a scan after the frame's end.
      {0xFF, 0xD8, 0xFF, 0xD0, 0x12, 0x34, 0x00, 0xFF, 0x00, 0xFF, 0xD9},
      [] {
        std::vector<BYTE> file = FixtureBytes("size8x8_444");
        file.resize(file.size() - 2);
        std::vector<BYTE> scan = ScanOf({{1, 0, 0}, {2, 1, 1}, {3, 1, 1}});
        file.insert(file.end(), {0xFF, 0xDA, 0, static_cast<BYTE>(scan.size() + 2)});
        file.insert(file.end(), scan.begin(), scan.end());
        file.insert(file.end(), {0x55, 0x66, 0xFF, 0xD9});
        return file;
      }(),
      garbage,
      allFF,
  };
  for (const std::vector<BYTE>& file : files) {
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), file, 2);
    EXPECT_NE(run.outcome.lastStatus, 4);
  }
}

// An unreadable manifest would otherwise leave the fixture suite silently empty.
TEST(JpegDecoder, ManifestIsRead) { EXPECT_FALSE(LoadManifest().empty()); }

}  // namespace
