// Sample reconstruction on small made-up files whose pixels follow from their DC values: with a
// quantisation table of ones, a block with only a DC value d has samples (trunc(d) >> 3) + 128.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "lumora/decoders/jpeg_decoder.h"
#include "tests/lumora/decoders/jpeg_reference.h"
#include "tests/lumora/decoders/jpeg_test_writer.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/event_recorder.h"
#include "tests/support/printers.h"

namespace {

int Decode(const std::vector<BYTE>& file, CEventRecorder& recorder) {
  CTWJPEG decoder(&recorder, 0);
  decoder.BeginDecompress();
  int status = decoder.Decompress(file.data(), static_cast<LONG>(file.size()));
  decoder.EndDecompress();
  return status;
}

const std::vector<JpegFrameComponent> kGrey = {{1, 1, 1, 0}};
const std::vector<JpegFrameComponent> kColour = {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}};

struct FlatCase {
  const char* name;
  std::vector<JpegFrameComponent> components;
  std::vector<int> dc;  // one DC value per component
  std::vector<int> bgr;
};

const FlatCase kFlatCases[] = {
    {"grey", kGrey, {100}, {140, 140, 140}},
    {"negative DC shifts toward minus infinity", kGrey, {-13}, {126, 126, 126}},
    {"clamped below 0", kGrey, {-2000}, {0, 0, 0}},
    {"clamped above 255", kGrey, {1200}, {255, 255, 255}},
    {"white", kColour, {1016, 0, 0}, {255, 255, 255}},
    {"red 190, green clamped to 0", kColour, {-1024, 0, 1016}, {0, 0, 190}},
    {"blue from Cb by shifts", kColour, {0, 512, 0}, {240, 104, 128}},
    {"a fourth component is not used",
     {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}},
     {0, 0, 0, 900},
     {128, 128, 128}},
    {"two components show plane 0 as grey",
     {{1, 1, 1, 0}, {2, 1, 1, 0}},
     {-400, 900},
     {78, 78, 78}},
};

TEST(JpegReconstruction, FlatBlocksGiveTheirExactColour) {
  for (const FlatCase& c : kFlatCases) {
    SCOPED_TRACE(c.name);
    CJpegTestWriter writer;
    writer.Header(8, 8, c.components);
    for (int dc : c.dc) writer.Block(dc);
    writer.Marker(0xD9);
    CEventRecorder recorder(0, true);
    ASSERT_EQ(Decode(writer.m_bytes, recorder), 1);
    ASSERT_EQ(recorder.RowReports().size(), 1u);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) ASSERT_EQ(recorder.Bgr(x, y), c.bgr) << x << "," << y;
    }
  }
}

// A chroma block with horizontal and vertical detail, so that each of its samples differs.
CJpegTestWriter& ChromaWithDetail(CJpegTestWriter& writer) {
  return writer.Block(0, {{1, 300}, {2, -250}});
}

struct SubsamplingCase {
  const char* name;
  int width, height, h, v;
};

TEST(JpegReconstruction, SubsampledChromaIsReplicated) {
  const SubsamplingCase cases[] = {{"4:2:0", 16, 16, 2, 2},
                                   {"4:2:2", 16, 8, 2, 1},
                                   {"4:4:0", 8, 16, 1, 2},
                                   {"4:1:1", 32, 8, 4, 1}};
  for (const SubsamplingCase& c : cases) {
    SCOPED_TRACE(c.name);
    CJpegTestWriter writer;
    writer.Header(c.width, c.height, {{1, c.h, c.v, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
    for (int i = 0; i < c.h * c.v; ++i) writer.Block(0);
    writer.Block(0);
    ChromaWithDetail(writer);
    writer.Marker(0xD9);
    CEventRecorder recorder(0, true);
    ASSERT_EQ(Decode(writer.m_bytes, recorder), 1);
    std::set<std::vector<int>> distinct;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // Each chroma sample covers h by v pixels.
        ASSERT_EQ(recorder.Bgr(x, y), recorder.Bgr(x - x % c.h, y - y % c.v)) << x << "," << y;
        distinct.insert(recorder.Bgr(x, y));
      }
    }
    EXPECT_GT(distinct.size(), 20u);
  }
}

TEST(JpegReconstruction, PartialLastMcuColumnAndRow) {
  // 9 by 12 grey: two MCU columns of which the second shows one pixel, and two bands of which
  // the second holds four rows below the picture. The band rows are 28 bytes, one of padding.
  CJpegTestWriter writer;
  writer.Header(9, 12, kGrey);
  writer.Block(8).Block(8).Block(8).Block(8);  // DC values 8, 16, 24, 32
  writer.Marker(0xD9);
  CEventRecorder recorder(0, true);
  CTWJPEG decoder(&recorder, 0);
  decoder.BeginDecompress();
  ASSERT_EQ(decoder.Decompress(writer.m_bytes.data(), static_cast<LONG>(writer.m_bytes.size())), 1);
  ASSERT_EQ(recorder.RowReports().size(), 2u);
  for (int b = 0; b < 2; ++b) {
    const DecoderReport band = recorder.RowReports()[b];
    EXPECT_EQ(band.firstRow, 8 * b);
    EXPECT_EQ(band.rowCount, 8);
    EXPECT_EQ(band.stride, 28);
    for (int row = 0; row < 8; ++row) {
      const BYTE* p = &band.rows[row * 28];
      for (int x = 0; x < 8; ++x) EXPECT_EQ(p[3 * x], 129 + 2 * b) << b << " " << row << " " << x;
      EXPECT_EQ(p[24], 130 + 2 * b);
      EXPECT_EQ(p[27], 0) << "the padding byte is left as it was";
    }
  }
  CRect rect;
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 9, 16));
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 16, 9, 16));
}

// Quantisation, Huffman and restart segments decode as libjpeg-turbo reads them.
TEST(JpegReconstruction, TableSegments) {
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    std::vector<int> bgr;  // of every pixel
  };
  std::vector<Case> cases;
  {
    // One DQT with an 8-bit table 0 of 4s and a 16-bit table 1 of 300s. Y on table 1: DC 2 gives
    // 600 >> 3 = 75; Cb on table 0: 64 gives 32 + 128.
    CJpegTestWriter w;
    w.Marker(0xD8);
    std::vector<BYTE> tables = CJpegTestWriter::QuantTable(0, 0, 4);
    std::vector<BYTE> wide = CJpegTestWriter::QuantTable(1, 1, 300);
    tables.insert(tables.end(), wide.begin(), wide.end());
    w.Segment(0xDB, tables);
    std::vector<BYTE> huffman = CJpegTestWriter::SimpleHuffmanTable(0, 0);
    std::vector<BYTE> ac = CJpegTestWriter::SimpleHuffmanTable(1, 0);
    huffman.insert(huffman.end(), ac.begin(), ac.end());
    w.Segment(0xC4, huffman);
    w.Frame(0xC1, 8, 8, {{1, 1, 1, 1}, {2, 1, 1, 0}, {3, 1, 1, 0}});
    w.Scan({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    w.Block(2).Block(64).Block(0).Marker(0xD9);
    cases.push_back({"DQT with an 8-bit and a 16-bit table", w.m_bytes, {255, 191, 203}});
  }
  std::vector<BYTE> fourTables;
  for (auto [tableClass, number, reversed] :
       {std::tuple{0, 0, false}, {1, 0, false}, {0, 1, true}, {1, 1, false}}) {
    std::vector<BYTE> t = CJpegTestWriter::SimpleHuffmanTable(tableClass, number, reversed);
    fourTables.insert(fourTables.end(), t.begin(), t.end());
  }
  {
    // Four tables in one DHT; the scan uses DC table 1, whose sizes are listed in reverse.
    CJpegTestWriter w;
    w.Marker(0xD8).Segment(0xDB, CJpegTestWriter::QuantTable(0, 0, 1)).Segment(0xC4, fourTables);
    w.Frame(0xC0, 8, 8, kGrey).Scan({{1, 1, 1}});
    for (int s = 0; s < 12; ++s) w.m_dcCodes[s] = 11 - s;
    w.Block(-80).Marker(0xD9);
    cases.push_back({"DHT with four tables", w.m_bytes, {118, 118, 118}});
  }
  {
    // A later DHT replaces DC table 1 with the plain order.
    CJpegTestWriter w;
    w.Marker(0xD8).Segment(0xDB, CJpegTestWriter::QuantTable(0, 0, 1)).Segment(0xC4, fourTables);
    w.Segment(0xC4, CJpegTestWriter::SimpleHuffmanTable(0, 1));
    w.Frame(0xC0, 8, 8, kGrey).Scan({{1, 1, 1}});
    w.Block(-80).Marker(0xD9);
    cases.push_back({"a later DHT replaces the table", w.m_bytes, {118, 118, 118}});
  }
  {
    // DRI is passed over; each restart marker resets the predictor, so every block's DC
    // difference of 40 gives 40, not 40 more than the last.
    CJpegTestWriter w;
    w.Marker(0xD8).Segment(0xDD, {0, 1}).Segment(0xDB, CJpegTestWriter::QuantTable(0, 0, 1));
    std::vector<BYTE> huffman = CJpegTestWriter::SimpleHuffmanTable(0, 0);
    std::vector<BYTE> ac = CJpegTestWriter::SimpleHuffmanTable(1, 0);
    huffman.insert(huffman.end(), ac.begin(), ac.end());
    w.Segment(0xC4, huffman).Frame(0xC0, 24, 8, kGrey).Scan({{1, 0, 0}});
    w.Block(40).Marker(0xD0).Block(40).Marker(0xD1).Block(40).Marker(0xD9);
    cases.push_back({"restart markers reset the predictor", w.m_bytes, {133, 133, 133}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEventRecorder recorder(0, true);
    ASSERT_EQ(Decode(c.file, recorder), 1);
    ASSERT_FALSE(recorder.RowReports().empty());
    const DecoderReport band = recorder.RowReports()[0];
    int width = band.stride / 3;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < width && x < 24; ++x)
        ASSERT_EQ(recorder.Bgr(x, y), c.bgr) << x << "," << y;
    }
    ExpectSameCoefficientsAsLibjpeg(c.file);
    ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), c.file, 2);
  }
}

// The DC table has no 4-bit codes from 1100 on and the AC table no 8-bit code 11111111: such
// bits are taken as far as one past the longest code and mean symbol 0, a DC difference of 0 or
// the end of the block. The block after each shows the bits were taken to the right length.
TEST(JpegReconstruction, BitsThatMatchNoCodeMeanSymbolZero) {
  CJpegTestWriter writer;
  writer.Header(32, 8, kGrey);
  writer.Bits(0x18, 5).Bits(0x00, 8);  // DC: 11000 matches nothing; then end of block
  writer.Block(16);                    // 16 more than the predictor: 16 >> 3 = 2
  writer.Bits(0x0, 4).Bits(0x1FF, 9);  // DC size 0; AC: 111111111 matches nothing
  writer.Block(8);                     // 24: 3
  writer.Marker(0xD9);
  CEventRecorder recorder(0, true);
  ASSERT_EQ(Decode(writer.m_bytes, recorder), 1);
  const int expected[] = {128, 130, 130, 131};
  for (int block = 0; block < 4; ++block) {
    EXPECT_EQ(recorder.Bgr(8 * block + 3, 4), std::vector<int>(3, expected[block])) << block;
  }
  ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), writer.m_bytes, 2);
}

}  // namespace
