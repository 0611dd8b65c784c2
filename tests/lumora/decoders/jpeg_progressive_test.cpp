// Progressive JPEG: the coefficients after the last scan, the picture shown after each scan, and
// scan scripts and data that must be refused or ended cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lumora/decoders/jpeg_decoder.h"
#include "tests/lumora/decoders/jpeg_reference.h"
#include "tests/lumora/decoders/jpeg_test_writer.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/event_recorder.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

std::vector<BYTE> FixtureBytes(const std::string& name) {
  return ReadBytes(SourcePath("tests/data/jpeg/" + name + ".jpg"));
}

std::vector<std::string> ProgressiveFixtureNames() {
  std::vector<std::string> names;
  std::ifstream in(SourcePath("tests/data/jpeg/manifest.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::string name = line.substr(0, line.find(' '));
    if (name.rfind("progressive", 0) == 0) names.push_back(name);
  }
  return names;
}

// Where each SOS segment starts (its 0xFF), in file order.
std::vector<size_t> ScanHeaders(const std::vector<BYTE>& file) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) at.push_back(i);
  }
  return at;
}

// The pictures shown, one per pass from the top: each pass's bands joined, top row first.
std::vector<std::vector<BYTE>> Passes(const CEventRecorder& recorder) {
  std::vector<std::vector<BYTE>> passes;
  for (const DecoderReport& report : recorder.RowReports()) {
    if (report.firstRow == 0) passes.emplace_back();
    passes.back().insert(passes.back().end(), report.rows.begin(), report.rows.end());
  }
  return passes;
}

struct Decoded {
  int status = 0;
  std::vector<std::string> events;
  std::vector<std::vector<BYTE>> passes;
  int height = 0, stride = 0;
};

Decoded Decode(const std::vector<BYTE>& file) {
  CEventRecorder recorder(CEventRecorder::kSize, true);
  CTWJPEG decoder(&recorder, 0);
  decoder.BeginDecompress();
  Decoded out;
  out.status = decoder.Decompress(file.data(), static_cast<LONG>(file.size()));
  out.events = recorder.events;
  out.passes = Passes(recorder);
  out.height = decoder.GetHeight();
  out.stride = decoder.GetStride();
  decoder.EndDecompress();
  return out;
}

class ProgressiveFixtures : public testing::TestWithParam<std::string> {};

// Rewritten as one baseline scan with the same coefficients, the file decodes to the picture the
// last pass showed, band for band: reconstruction is the sequential frames' own.
TEST_P(ProgressiveFixtures, LastPassIsTheSequentialDecodeOfTheSameCoefficients) {
  std::vector<BYTE> file = FixtureBytes(GetParam());
  ExpectSameCoefficientsAsLibjpeg(file);
  std::vector<BYTE> sequential = TranscodeToSequential(file);
  ASSERT_FALSE(sequential.empty());
  Decoded progressive = Decode(file);
  Decoded baseline = Decode(sequential);
  EXPECT_EQ(progressive.status, 1);
  ASSERT_EQ(baseline.status, 1);
  ASSERT_EQ(baseline.passes.size(), 1u);
  ASSERT_EQ(progressive.passes.size(), ScanHeaders(file).size());
  // The rows of the image; those of the last band below it hold the MCUs' padding.
  const size_t visible = static_cast<size_t>(baseline.height) * baseline.stride;
  ASSERT_GE(progressive.passes.back().size(), visible);
  EXPECT_TRUE(std::equal(baseline.passes[0].begin(), baseline.passes[0].begin() + visible,
                         progressive.passes.back().begin()));
  // Each pass reports every band from the top, as the sequential decode does once.
  std::vector<std::string> expected = {baseline.events.front()};
  for (size_t pass = 0; pass < progressive.passes.size(); ++pass) {
    expected.insert(expected.end(), baseline.events.begin() + 1, baseline.events.end() - 1);
  }
  expected.push_back("done");
  EXPECT_EQ(progressive.events, expected);
}

INSTANTIATE_TEST_SUITE_P(Cjpeg, ProgressiveFixtures, testing::ValuesIn(ProgressiveFixtureNames()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });

TEST(JpegProgressive, FixturesAreListed) { EXPECT_GE(ProgressiveFixtureNames().size(), 10u); }

// After the first scan (DC only) a grey picture is flat in every 8 x 8 block; the passes then
// differ, and the last is the final picture.
TEST(JpegProgressive, FirstPassIsFlatBlocksAndLaterPassesSharpen) {
  Decoded run = Decode(FixtureBytes("progressive_grey"));
  ASSERT_EQ(run.status, 1);
  ASSERT_GE(run.passes.size(), 3u);
  const std::vector<BYTE>& first = run.passes.front();
  for (int y = 0; y < 47; ++y) {
    for (int x = 0; x < 61; ++x) {
      BYTE corner = first[static_cast<size_t>(y / 8 * 8) * run.stride + x / 8 * 8 * 3];
      ASSERT_EQ(first[static_cast<size_t>(y) * run.stride + 3 * x], corner) << x << "," << y;
    }
  }
  EXPECT_NE(run.passes[0], run.passes[1]);
  EXPECT_NE(run.passes[1], run.passes.back());
}

// Sets the Ss, Se and Ah·16+Al bytes of the file's scan `index`.
std::vector<BYTE> WithSelection(std::vector<BYTE> file, size_t index, int ss, int se, int ahal) {
  size_t sos = ScanHeaders(file).at(index);
  size_t length = file[sos + 2] << 8 | file[sos + 3];
  BYTE* selection = &file[sos + 2 + length - 3];
  selection[0] = static_cast<BYTE>(ss);
  selection[1] = static_cast<BYTE>(se);
  selection[2] = static_cast<BYTE>(ahal);
  return file;
}

// Gives scan `index` the component id `id` in place of its first one.
std::vector<BYTE> WithScanComponent(std::vector<BYTE> file, size_t index, int id) {
  file[ScanHeaders(file).at(index) + 5] = static_cast<BYTE>(id);
  return file;
}

// cjpeg's script for three components: scan 0 is DC of all first (Al 1), 1 is Y 1-5 (Al 2),
// 2 Cr 1-63, 3 Cb 1-63, 4 Y 6-63, 5 Y 1-63 refined (Ah 2, Al 1), 6 DC refined (Ah 1, Al 0),
// 7 to 9 each component's AC refined to the last bit.
TEST(JpegProgressive, ScansOutsideTheProgressionAreRefusedAfterWhatCameBefore) {
  const std::vector<BYTE> good = FixtureBytes("progressive_420");
  ASSERT_EQ(ScanHeaders(good).size(), 10u);
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    size_t passesBefore;  // scans shown before the refused one
  };
  const Case cases[] = {
      {"Al above 13", WithSelection(good, 0, 0, 0, 0x0E), 0},
      {"Ah above 13", WithSelection(good, 6, 0, 0, 0xED), 6},
      {"refinement before any first scan", WithSelection(good, 0, 0, 0, 0x10), 0},
      {"refinement of more than one bit", WithSelection(good, 5, 1, 63, 0x20), 5},
      {"refinement of bits not coded yet", WithSelection(good, 6, 0, 0, 0x21), 6},
      {"band past 63", WithSelection(good, 1, 1, 64, 0x02), 1},
      {"band starting past its end", WithSelection(good, 1, 6, 5, 0x02), 1},
      {"DC and AC in one scan", WithSelection(good, 0, 0, 5, 0x01), 0},
      {"AC band of three components", WithSelection(good, 0, 1, 1, 0x01), 0},
      {"first scan of a band already coded", WithScanComponent(good, 2, 1), 2},
      {"AC before the component's DC",
       [&] {
         // Scan 0 codes only component 2's DC (from data meant for all three, which it
         // takes as far as it needs); scan 1 then bands component 1.
         std::vector<BYTE> file = good;
         size_t sos = ScanHeaders(file)[0];
         // Ns 1 and component 2: the header keeps its length, its tail moved up.
         std::vector<BYTE> header = {0xFF, 0xDA, 0, 8, 1, 2, 0x11, 0, 0, 0x01};
         size_t length = file[sos + 2] << 8 | file[sos + 3];
         file.erase(file.begin() + sos, file.begin() + sos + 2 + length);
         file.insert(file.begin() + sos, header.begin(), header.end());
         return file;
       }(),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), c.file, 2);
    EXPECT_EQ(run.outcome.lastStatus, 2);
    Decoded decoded = Decode(c.file);
    EXPECT_EQ(decoded.status, 2);
    EXPECT_EQ(decoded.passes.size(), c.passesBefore);
  }
}

// Every scan rebuilds the whole picture: a valid progression of thousands of tiny scans is
// refused at its 1001st, after the passes before it were shown.
TEST(JpegProgressive, AThousandScansAreShownAndTheNextRefused) {
  const std::vector<BYTE> file = FixtureBytes("many-scans");
  ASSERT_GT(ScanHeaders(file).size(), 1000u);
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), file, 2);
  EXPECT_EQ(run.outcome.lastStatus, 2);
  Decoded decoded = Decode(file);
  EXPECT_EQ(decoded.status, 2);
  EXPECT_EQ(decoded.passes.size(), 1000u);
  CTWJPEG decoder(nullptr, 0);
  decoder.BeginDecompress();
  decoder.Decompress(file.data(), static_cast<LONG>(file.size()));
  ASSERT_NE(decoder.GetFailureReason(), nullptr);
  EXPECT_STREQ(decoder.GetFailureReason(),
               "progressive JPEG of more than 1000 scans is not supported");
  decoder.EndDecompress();
}

std::vector<BYTE> ProgressiveFrame(int width, int height, int components) {
  CJpegTestWriter writer;
  std::vector<JpegFrameComponent> list = {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}};
  list.resize(components);
  writer.Marker(0xD8).Segment(0xDB, CJpegTestWriter::QuantTable(0, 0, 1));
  writer.Frame(0xC2, width, height, list);
  return writer.m_bytes;
}

// The coefficient buffer is sized, and checked against its cap, before the header is reported.
TEST(JpegProgressive, FramesAreRefusedBeforeTheirHeaderWhenTheBufferCannotBeSized) {
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    const char* reason;  // null: accepted
  };
  const Case cases[] = {
      {"height 0", ProgressiveFrame(64, 0, 3),
       "progressive JPEG without a frame height is not supported"},
      {"65535 x 65535 at 4:4:4", ProgressiveFrame(65535, 65535, 3),
       "progressive JPEG of more than 256 MiB of coefficients is not supported"},
      // 2048 x 1025 blocks: 256 MiB and one block row more.
      {"just past the cap", ProgressiveFrame(16384, 8200, 1),
       "progressive JPEG of more than 256 MiB of coefficients is not supported"},
      {"2048 x 2048 at 4:4:4", ProgressiveFrame(2048, 2048, 3), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEventRecorder recorder(CEventRecorder::kSize);
    CTWJPEG decoder(&recorder, 0);
    decoder.BeginDecompress();
    int status = decoder.Decompress(c.file.data(), static_cast<LONG>(c.file.size()));
    if (c.reason) {
      EXPECT_EQ(status, 2);
      EXPECT_TRUE(recorder.events.empty());
      EXPECT_FALSE(decoder.m_coefficients.IsAllocated());
      ASSERT_NE(decoder.GetFailureReason(), nullptr);
      EXPECT_STREQ(decoder.GetFailureReason(), c.reason);
    } else {
      EXPECT_EQ(status, 3);
      EXPECT_EQ(recorder.events.size(), 1u);
      EXPECT_TRUE(decoder.m_coefficients.IsAllocated());
    }
    decoder.EndDecompress();
    EXPECT_FALSE(decoder.m_coefficients.IsAllocated());
  }
}

// Segments a progressive decode must survive between its scans: a DNL naming another height (the
// buffer keeps the frame header's), a second frame header, a restart marker where no interval
// ends, and a scan's data corrupted anywhere.
TEST(JpegProgressive, HostileSegmentsBetweenScansNeverOverrun) {
  const std::vector<BYTE> good = FixtureBytes("progressive_restart1_420");
  std::vector<size_t> scans = ScanHeaders(good);
  auto inserted = [&](size_t at, std::vector<BYTE> bytes) {
    std::vector<BYTE> file = good;
    file.insert(file.begin() + at, bytes.begin(), bytes.end());
    return file;
  };
  size_t frame = 2;
  while (good[frame + 1] != 0xC2) frame += 2 + (good[frame + 2] << 8 | good[frame + 3]);
  const std::vector<BYTE> sof(good.begin() + frame,
                              good.begin() + frame + 2 + (good[frame + 2] << 8 | good[frame + 3]));
  std::vector<std::vector<BYTE>> files = {
      inserted(scans[2], {0xFF, 0xDC, 0x00, 0x04, 0xFF, 0xFF}),
      inserted(scans[2], {0xFF, 0xDC, 0x00, 0x04, 0x00, 0x01}),
      inserted(scans[3], sof),
      inserted(scans[4] - 2, {0xFF, 0xD3}),
      inserted(scans[5] + 40, {0xFF, 0xD5, 0x12, 0x34}),
  };
  uint32_t seed = 7;
  for (int round = 0; round < 20; ++round) {
    std::vector<BYTE> bad = good;
    for (int k = 0; k < 1 + round % 3; ++k) {
      seed = seed * 1664525u + 1013904223u;
      bad[scans[1] + seed % (bad.size() - scans[1])] = static_cast<BYTE>(seed >> 24);
    }
    files.push_back(bad);
  }
  for (const std::vector<BYTE>& file : files) {
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), file, 1);
    EXPECT_NE(run.outcome.lastStatus, 4);
  }
}

// A scan cut short ends cleanly: followed by EOI it is shown at the end; followed by the next
// scan, decoding goes on with that one.
TEST(JpegProgressive, ScanEndedEarlyIsShownAtTheEndOrPassedForTheNext) {
  const std::vector<BYTE> good = FixtureBytes("progressive_420");
  std::vector<size_t> scans = ScanHeaders(good);
  size_t last = scans.back();
  std::vector<BYTE> cutThenEoi(good.begin(), good.begin() + (last + good.size()) / 2);
  cutThenEoi.insert(cutThenEoi.end(), {0xFF, 0xD9});
  // Scan 3's data ends at the first marker after its header (the next scan's DHT).
  size_t end3 = scans[3] + 2 + (good[scans[3] + 2] << 8 | good[scans[3] + 3]);
  while (!(good[end3] == 0xFF && good[end3 + 1] != 0 && (good[end3 + 1] & 0xF8) != 0xD0)) ++end3;
  std::vector<BYTE> cutThenNext(good.begin(), good.begin() + (scans[3] + end3) / 2);
  cutThenNext.insert(cutThenNext.end(), good.begin() + end3, good.end());
  // An end of image inside the last scan shows what was decoded but completes nothing (3).
  for (const auto& [name, file, passes, status] :
       {std::tuple{"cut, then EOI", cutThenEoi, scans.size(), 3},
        std::tuple{"cut, then the next scan", cutThenNext, scans.size() - 1, 1}}) {
    SCOPED_TRACE(name);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), file, 3);
    EXPECT_EQ(run.outcome.lastStatus, status);
    Decoded decoded = Decode(file);
    EXPECT_EQ(decoded.status, status);
    EXPECT_EQ(decoded.passes.size(), passes);
  }
}

}  // namespace
