// The JPEG decoder's worker thread: with it every feed gives the trace of the decode on the
// caller's thread alone (reports, calls, bytes), the band a callback reads is never written
// meanwhile, and a frame whose tables change between scans goes on inline from where it was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lumora/decoders/jpeg_decoder.h"
#include "tests/lumora/decoders/jpeg_test_writer.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/test_files.h"

namespace {

DecoderFactory WithWorkerMode(int mode) {
  return [mode](TWImageCallback* callback) -> std::unique_ptr<CTWImageDecoder> {
    auto decoder = std::make_unique<CTWJPEG>(callback, 0);
    decoder->m_nWorkerMode = mode;
    return decoder;
  };
}

const std::vector<JpegFrameComponent> k420 = {{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}};
constexpr int kMcusWide = 10, kMcusHigh = 6;

// Blocks with a DC step and some detail at changing places, so that every band differs and a
// coefficient left over from an earlier block shows.
void WriteMcus(CJpegTestWriter& writer, std::mt19937& random, int count) {
  std::uniform_int_distribution<int> dc(-40, 40), ac(-60, 60), place(1, 15);
  for (int i = 0; i < 6 * count; ++i) {
    std::vector<std::pair<int, int>> detail;
    for (int k = place(random); k < 64; k += place(random)) detail.push_back({k, ac(random) | 1});
    writer.Block(dc(random), detail);
  }
}

// 160 x 96 pixels of 4:2:0, ten by six MCUs; with `restarts` a restart marker ends each row of
// MCUs but the last.
std::vector<BYTE> BandedPicture(bool restarts) {
  CJpegTestWriter writer;
  writer.Header(16 * kMcusWide, 16 * kMcusHigh, k420);
  std::mt19937 random(5);
  for (int row = 0; row < kMcusHigh; ++row) {
    WriteMcus(writer, random, kMcusWide);
    if (restarts && row + 1 < kMcusHigh) writer.Flush().Marker(0xD0 + row % 8);
  }
  writer.Flush().Marker(0xD9);
  return writer.m_bytes;
}

// The picture with restarts, each row's data cut short by a few bytes before its marker: the
// row's last MCU is left with a block decoded in part, which the restart drops before the next
// row's data is decoded into the same place.
std::vector<BYTE> RestartsInsideBlocks() {
  const std::vector<BYTE> whole = BandedPicture(true);
  std::vector<BYTE> file;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i + 1 < whole.size() && whole[i] == 0xFF && whole[i + 1] >= 0xD0 && whole[i + 1] <= 0xD7) {
      file.resize(file.size() - 1 - (whole[i + 1] - 0xD0));
    }
    file.push_back(whole[i]);
  }
  return file;
}

// The same size, its data in two scans with a new quantisation table between them; the second
// scan starts inside an MCU of the third row, so that blocks of one MCU use either table.
std::vector<BYTE> TwoScansWithNewTables() {
  CJpegTestWriter writer;
  writer.Header(16 * kMcusWide, 16 * kMcusHigh, k420);
  std::mt19937 random(9);
  WriteMcus(writer, random, 2 * kMcusWide + 3);
  std::uniform_int_distribution<int> dc(-40, 40);
  for (int b = 0; b < 3; ++b) writer.Block(dc(random), {{2, 30}});
  writer.Flush();
  writer.Segment(0xDB, CJpegTestWriter::QuantTable(0, 0, 3));
  writer.Scan({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  for (int b = 0; b < 3; ++b) writer.Block(dc(random), {{5, -20}});
  WriteMcus(writer, random, kMcusWide * kMcusHigh - 2 * kMcusWide - 4);
  writer.Flush().Marker(0xD9);
  return writer.m_bytes;
}

// Values at the ends of what a block can carry: AC values of every size up to the largest, 15 bits
// and a sign, of both signs and at the last zigzag places, and a DC predictor that a long run of
// the largest differences takes past 16 bits and back, as corrupt data may. Any narrowing or loss
// of sign on the way to the worker changes the picture.
std::vector<BYTE> ExtremeValues() {
  CJpegTestWriter writer;
  writer.Header(16 * kMcusWide, 16 * kMcusHigh, k420);
  const int extremes[] = {32767, -32767, 16384, -16384, 255, -256, 1, -1};
  for (int i = 0; i < 6 * kMcusWide * kMcusHigh; ++i) {
    std::vector<std::pair<int, int>> detail;
    for (int j = 0; j < 4; ++j) {
      const int place = (i * 5 + j * 17) % 63 + 1;
      if (detail.empty() || place > detail.back().first) {
        detail.push_back({place, extremes[(i + j) % 8]});
      }
    }
    if (i % 7 == 0) detail = {{62, -32767}, {63, 32767}};
    // +2047 for 180 blocks, then -2047: the predictor passes 2^18.
    writer.Block(i < 180 ? 2047 : -2047, detail);
  }
  writer.Flush().Marker(0xD9);
  return writer.m_bytes;
}

std::vector<std::string> SequentialFixtures() {
  std::vector<std::string> names;
  std::ifstream in(SourcePath("tests/data/jpeg/manifest.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    if (fields >> name && name.rfind("progressive", 0) != 0) names.push_back(name);
  }
  return names;
}

void ExpectTheInlineTraceInEveryFeed(const std::vector<BYTE>& file) {
  DecoderRun inline_ = RunDecoder(WithWorkerMode(CTWJPEG::kWorkerNever), file, {0});
  DecoderRun worker = ExpectSameForEveryFeed(WithWorkerMode(CTWJPEG::kWorkerAlways), file, 3);
  EXPECT_EQ(worker.lines, inline_.lines);
  EXPECT_EQ(worker.picture, inline_.picture);
}

TEST(JpegWorker, EveryFeedGivesTheInlineTrace) {
  {
    SCOPED_TRACE("banded picture");
    ExpectTheInlineTraceInEveryFeed(BandedPicture(false));
  }
  {
    SCOPED_TRACE("banded picture with restarts");
    ExpectTheInlineTraceInEveryFeed(BandedPicture(true));
  }
  {
    SCOPED_TRACE("restarts inside blocks");
    ExpectTheInlineTraceInEveryFeed(RestartsInsideBlocks());
  }
  {
    SCOPED_TRACE("two scans with new tables between them");
    ExpectTheInlineTraceInEveryFeed(TwoScansWithNewTables());
  }
  {
    SCOPED_TRACE("extreme values");
    ExpectTheInlineTraceInEveryFeed(ExtremeValues());
  }
  const std::vector<std::string> fixtures = SequentialFixtures();
  ASSERT_FALSE(fixtures.empty());
  for (const std::string& name : fixtures) {
    SCOPED_TRACE(name);
    ExpectTheInlineTraceInEveryFeed(ReadBytes(SourcePath("tests/data/jpeg/" + name + ".jpg")));
  }
}

// Reads each band twice, a while apart, as a slow consumer would; the worker, which runs on
// meanwhile, must leave the band alone until the callback returns.
struct CSlowReader : TWImageCallback {
  CTWJPEG* m_pDecoder = nullptr;
  int m_nBands = 0, m_nWithWorker = 0, m_nChanged = 0;

  static uLong Crc(const CTWImageDecoder* d) {
    return crc32(0, d->m_pRows, static_cast<uInt>(d->m_rowCount * d->m_stride));
  }
  void OnHeader(CTWImageDecoder*) override {}
  void OnProgress(CTWImageDecoder* d, int done) override {
    if (done) return;
    const uLong before = Crc(d);
    m_nWithWorker += m_pDecoder->m_pipeline.IsRunning();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    m_nChanged += Crc(d) != before;
    ++m_nBands;
  }
};

TEST(JpegWorker, TheAnnouncedBandIsNotWrittenWhileTheCallbackRuns) {
  const std::vector<BYTE> file = BandedPicture(false);
  CSlowReader reader;
  CTWJPEG decoder(&reader, 0);
  decoder.m_nWorkerMode = CTWJPEG::kWorkerAlways;
  reader.m_pDecoder = &decoder;
  decoder.BeginDecompress();
  EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size())), TW_DECODE_COMPLETE);
  decoder.EndDecompress();
  EXPECT_EQ(reader.m_nBands, kMcusHigh);
  EXPECT_EQ(reader.m_nWithWorker, kMcusHigh);
  EXPECT_EQ(reader.m_nChanged, 0);
  EXPECT_FALSE(decoder.m_pipeline.IsRunning());
}

}  // namespace
