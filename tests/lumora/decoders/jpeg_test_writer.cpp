/*
 * Appends JPEG segments and Huffman-coded blocks to `m_bytes`, which can be handed to a decoder at
 * any marker boundary. Segments are written as whole bytes, while entropy-coded data passes
 * through PutBits, which holds up to seven pending bits between calls. Marker, and through it
 * Segment, Frame and Scan, flushes those bits first, so closing a scan with a marker also
 * completes its last byte. The writer does not check that the parts form a valid file.
 */
#include "tests/lumora/decoders/jpeg_test_writer.h"

namespace {

// Number of bits in the magnitude, the JPEG size category: 0 for 0, and 7 for -80, as 80 lies in
// 64..127.
int SizeOf(int value) {
  int magnitude = value < 0 ? -value : value;
  int size = 0;
  while (magnitude) {
    ++size;
    magnitude >>= 1;
  }
  return size;
}

}  // namespace

// Markers must start on a byte boundary, hence the flush. The FF goes straight to `m_bytes`, as
// PutBits would stuff a 00 after it.
CJpegTestWriter& CJpegTestWriter::Marker(int code) {
  Flush();
  m_bytes.push_back(0xFF);
  m_bytes.push_back(static_cast<BYTE>(code));
  return *this;
}

CJpegTestWriter& CJpegTestWriter::Segment(int code, const std::vector<BYTE>& payload) {
  Marker(code);
  // The length counts its own two bytes but not the marker. A 65-byte table gives 67, written 00
  // 43; the field has room for payloads of up to 65533 bytes.
  size_t length = payload.size() + 2;
  m_bytes.push_back(static_cast<BYTE>(length >> 8));
  m_bytes.push_back(static_cast<BYTE>(length));
  m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
  return *this;
}

std::vector<BYTE> CJpegTestWriter::QuantTable(int precision, int number, int value) {
  std::vector<BYTE> table = {static_cast<BYTE>(precision << 4 | number)};
  for (int i = 0; i < 64; ++i) {
    if (precision) table.push_back(static_cast<BYTE>(value >> 8));
    table.push_back(static_cast<BYTE>(value));
  }
  return table;
}

std::vector<BYTE> CJpegTestWriter::SimpleHuffmanTable(int tableClass, int number, bool reversed) {
  std::vector<BYTE> table = {static_cast<BYTE>(tableClass << 4 | number)};
  for (int l = 1; l <= 16; ++l)
    table.push_back(tableClass == 0 ? (l == 4 ? 12 : 0) : (l == 8 ? 255 : 0));
  for (int s = 0; s < (tableClass == 0 ? 12 : 255); ++s) {
    table.push_back(static_cast<BYTE>(reversed ? 11 - s : s));
  }
  return table;
}

CJpegTestWriter& CJpegTestWriter::Frame(int code, int width, int height,
                                        const std::vector<JpegFrameComponent>& components) {
  std::vector<BYTE> payload = {8,
                               static_cast<BYTE>(height >> 8),
                               static_cast<BYTE>(height),
                               static_cast<BYTE>(width >> 8),
                               static_cast<BYTE>(width),
                               static_cast<BYTE>(components.size())};
  for (const JpegFrameComponent& c : components) {
    payload.push_back(static_cast<BYTE>(c.id));
    payload.push_back(static_cast<BYTE>(c.h << 4 | c.v));
    payload.push_back(static_cast<BYTE>(c.tq));
  }
  return Segment(code, payload);
}

CJpegTestWriter& CJpegTestWriter::Scan(const std::vector<JpegScanComponent>& components) {
  std::vector<BYTE> payload = {static_cast<BYTE>(components.size())};
  for (const JpegScanComponent& c : components) {
    payload.push_back(static_cast<BYTE>(c.id));
    payload.push_back(static_cast<BYTE>(c.td << 4 | c.ta));
  }
  // Coefficients 0 to 63 with no successive approximation: one scan carries whole blocks.
  payload.insert(payload.end(), {0, 63, 0});
  return Segment(0xDA, payload);
}

CJpegTestWriter& CJpegTestWriter::Header(int width, int height,
                                         const std::vector<JpegFrameComponent>& components) {
  Marker(0xD8);
  // Only table 0 is defined, so components passed to Header need a `tq` of 0.
  Segment(0xDB, QuantTable(0, 0, 1));
  std::vector<BYTE> tables = SimpleHuffmanTable(0, 0);
  std::vector<BYTE> ac = SimpleHuffmanTable(1, 0);
  tables.insert(tables.end(), ac.begin(), ac.end());
  Segment(0xC4, tables);
  Frame(0xC0, width, height, components);
  std::vector<JpegScanComponent> scan;
  for (const JpegFrameComponent& c : components) scan.push_back({c.id, 0, 0});
  return Scan(scan);
}

void CJpegTestWriter::PutBits(unsigned value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    m_bits = (m_bits << 1) | ((value >> i) & 1);
    if (++m_bitCount == 8) {
      m_bytes.push_back(static_cast<BYTE>(m_bits));
      // A data byte of FF is followed by 00, or a decoder would take it for the start of a marker.
      if (m_bits == 0xFF) m_bytes.push_back(0x00);
      m_bits = 0;
      m_bitCount = 0;
    }
  }
}

void CJpegTestWriter::PutValue(int value) {
  int size = SizeOf(value);
  // Negative values are sent as value + 2^size - 1, so their first bit is 0: -80 has size 7 and
  // becomes 47, or 0101111. Zero has no bits beyond its size code.
  if (size) PutBits(value < 0 ? value + (1 << size) - 1 : value, size);
}

CJpegTestWriter& CJpegTestWriter::Block(int dcDifference,
                                        const std::vector<std::pair<int, int>>& ac) {
  // The table has sizes 0 to 11, so the difference must lie within -2047..2047.
  PutBits(m_dcCodes[SizeOf(dcDifference)], 4);
  PutValue(dcDifference);
  int k = 1;
  for (const auto& [position, value] : ac) {
    // Zeros skipped since the last coefficient. A run over 15 does not fit the symbol's high four
    // bits, so F0 stands for 16 zeros: position 20 as the first AC value has a run of 19, sent as
    // F0 and then a run of 3.
    int run = position - k;
    while (run > 15) {
      PutBits(0xF0, 8);
      run -= 16;
    }
    PutBits(static_cast<unsigned>(run << 4 | SizeOf(value)), 8);
    PutValue(value);
    k = position + 1;
  }
  // The end-of-block code is left out when position 63 was written, because the block is then
  // already full.
  if (k < 64) PutBits(0x00, 8);
  return *this;
}

CJpegTestWriter& CJpegTestWriter::Flush() {
  // Does nothing on a byte boundary. Going through PutBits keeps the stuffing when the padded byte
  // comes out as FF.
  if (m_bitCount) PutBits(0xFF, 8 - m_bitCount);
  return *this;
}

// The bytes are copied as they are, without stuffing, so an FF among them can act as a marker.
CJpegTestWriter& CJpegTestWriter::Raw(const std::vector<BYTE>& bytes) {
  Flush();
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}
