// The Huffman decoding of sequential scans with tables of short and of long codes: every DC size
// up to 15, AC runs and sizes, ZRL, blocks that end at position 63 without EOB, and stuffed bytes
// at every offset, against libjpeg-turbo's coefficients and for every way of splitting the input.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "lumora/decoders/jpeg_decoder.h"
#include "tests/lumora/decoders/jpeg_reference.h"
#include "tests/lumora/decoders/jpeg_test_writer.h"
#include "tests/support/decoder_harness.h"

namespace {

// A Huffman table given by its code counts per length; the symbols take the codes in order
// (T.81 C.1, C.2).
struct CodeBook {
  std::vector<int> counts;  // BITS[1..16]
  std::vector<int> symbols;
  std::map<int, std::pair<unsigned, int>> codes;  // symbol -> code, length

  CodeBook(std::vector<int> bits, std::vector<int> values)
      : counts(std::move(bits)), symbols(std::move(values)) {
    unsigned code = 0;
    size_t next = 0;
    for (int l = 1; l <= 16; ++l) {
      for (int i = 0; i < counts[l - 1]; ++i) codes[symbols[next++]] = {code++, l};
      code <<= 1;
    }
  }
  std::vector<BYTE> Segment(int tableClass) const {
    std::vector<BYTE> payload = {static_cast<BYTE>(tableClass << 4)};
    for (int count : counts) payload.push_back(static_cast<BYTE>(count));
    for (int symbol : symbols) payload.push_back(static_cast<BYTE>(symbol));
    return payload;
  }
  void Put(CJpegTestWriter& writer, int symbol) const {
    const auto& [code, length] = codes.at(symbol);
    writer.Bits(code, length);
  }
};

std::vector<int> Range(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

// The size category's code and then the value's bits (T.81 F.1.2.1).
void PutValue(CJpegTestWriter& writer, const CodeBook& book, int symbol, int value, int size) {
  book.Put(writer, symbol);
  if (size) writer.Bits(static_cast<unsigned>(value < 0 ? value + (1 << size) - 1 : value), size);
}

struct Lcg {
  unsigned state;
  int Below(int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<unsigned>(n));
  }
  // A value of the given size, either sign.
  int OfSize(int size) {
    if (size == 0) return 0;
    int value = (1 << (size - 1)) + Below(1 << (size - 1));
    return Below(2) ? value : -value;
  }
};

// A grey picture of 16 x 16 blocks whose DC is a size 0 to `dcSizes - 1` difference each and
// whose AC coefficients are random in run, size (up to `acSizes`) and count.
std::vector<BYTE> RandomScan(const CodeBook& dc, const CodeBook& ac, int dcSizes, int acSizes,
                             unsigned seed) {
  const int side = 128;
  CJpegTestWriter w;
  w.Marker(0xD8).Segment(0xDB, CJpegTestWriter::QuantTable(0, 0, 1));
  std::vector<BYTE> tables = dc.Segment(0), acTable = ac.Segment(1);
  tables.insert(tables.end(), acTable.begin(), acTable.end());
  w.Segment(0xC4, tables).Frame(0xC0, side, side, {{1, 1, 1, 0}}).Scan({{1, 0, 0}});
  Lcg random{seed};
  int predictor = 0;
  for (int b = 0; b < (side / 8) * (side / 8); ++b) {
    // Differences that lead the predictor back towards zero keep it a 16-bit coefficient.
    const int size = random.Below(dcSizes);
    int difference = random.OfSize(size);
    if ((predictor > 0) == (difference > 0)) difference = -difference;
    predictor += difference;
    PutValue(w, dc, size, difference, size);
    const int density = random.Below(4);
    int k = 1;
    while (k < 64) {
      const int run = random.Below(density == 0 ? 48 : 6 + density * 4);
      if (k + run > 63) break;
      for (int zeros = run; zeros > 15; zeros -= 16) ac.Put(w, 0xF0);
      const int acSize = 1 + random.Below(acSizes);
      PutValue(w, ac, (run % 16) << 4 | acSize, random.OfSize(acSize), acSize);
      k += run + 1;
      if (random.Below(40) == 0) break;
    }
    if (k < 64) ac.Put(w, 0x00);
  }
  w.Flush().Marker(0xD9);
  return w.m_bytes;
}

// Codes of 2 to 9 bits, about as the usual tables have them, and codes of up to 16 bits, longer
// than any lookup, for every one of the 256 AC symbols.
const CodeBook kShortDc({0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, Range(0, 11));
const CodeBook kLongDc({0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1}, Range(0, 11));
const CodeBook kLongAc({0, 1, 0, 4, 0, 8, 0, 0, 0, 32, 0, 0, 64, 0, 0, 147}, Range(0, 255));
const CodeBook kShortAc({0, 0, 0, 0, 0, 0, 0, 8, 248, 0, 0, 0, 0, 0, 0, 0}, Range(0, 255));
// Every size a DC table may hold, up to 15 bits.
const CodeBook kWideDc({0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Range(0, 15));

TEST(JpegEntropy, CodesOfEveryLengthRunAndSizeGiveLibjpegsCoefficientsOnEveryFeed) {
  struct Case {
    const char* name;
    const CodeBook& dc;
    int dcSizes;
    const CodeBook& ac;
    int acSizes;
  };
  const Case cases[] = {
      {"short codes", kShortDc, 12, kShortAc, 10},
      {"long codes", kLongDc, 12, kLongAc, 14},
      {"short DC, long AC", kShortDc, 12, kLongAc, 6},
      {"DC sizes up to 15", kWideDc, 16, kShortAc, 4},
  };
  for (const Case& c : cases) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
      const std::vector<BYTE> file = RandomScan(c.dc, c.ac, c.dcSizes, c.acSizes, seed);
      ExpectSameCoefficientsAsLibjpeg(file);
      ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), file, 4);
    }
  }
}

}  // namespace
