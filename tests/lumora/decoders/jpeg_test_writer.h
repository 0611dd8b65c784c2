// Builds small JPEG files for the decoder's tests, segment by segment, with simple Huffman tables:
// DC sizes 0 to 11 as 4-bit codes equal to the size, and AC symbols 0x00 to 0xFE as 8-bit codes
// equal to the symbol.
#pragma once

#include <utility>
#include <vector>

#include "platform/types.h"

struct JpegFrameComponent {
  int id, h, v, tq;
};

struct JpegScanComponent {
  int id, td, ta;
};

class CJpegTestWriter {
 public:
  std::vector<BYTE> m_bytes;
  // The 4-bit DC code of each size, for tables that list the sizes in another order.
  std::vector<int> m_dcCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

  CJpegTestWriter& Marker(int code);
  // FF, code, the length (payload + 2) and the payload.
  CJpegTestWriter& Segment(int code, const std::vector<BYTE>& payload);
  // One table of 64 equal values; 16-bit when `precision` is 1.
  static std::vector<BYTE> QuantTable(int precision, int number, int value);
  // The simple tables of the class (0 DC, 1 AC) under the number; `reversed` lists the DC sizes
  // from 11 down, so that size s has the code 11 - s.
  static std::vector<BYTE> SimpleHuffmanTable(int tableClass, int number, bool reversed = false);
  CJpegTestWriter& Frame(int code, int width, int height,
                         const std::vector<JpegFrameComponent>& components);
  CJpegTestWriter& Scan(const std::vector<JpegScanComponent>& components);
  // A whole header: SOI, one quantisation table 0 of ones, the simple tables 0, the frame and
  // the scan with every component on tables 0.
  CJpegTestWriter& Header(int width, int height, const std::vector<JpegFrameComponent>& components);

  // Entropy-coded data with the simple tables: a block is a DC difference and (zigzag position,
  // value) pairs of non-zero AC coefficients in increasing position.
  CJpegTestWriter& Block(int dcDifference, const std::vector<std::pair<int, int>>& ac = {});
  // Raw entropy-coded bits, most significant first, with stuffing.
  CJpegTestWriter& Bits(unsigned value, int count) {
    PutBits(value, count);
    return *this;
  }
  // Pads the last byte with 1 bits.
  CJpegTestWriter& Flush();
  CJpegTestWriter& Raw(const std::vector<BYTE>& bytes);

 private:
  void PutBits(unsigned value, int count);
  void PutValue(int value);  // size category and the value's bits
  unsigned m_bits = 0;
  int m_bitCount = 0;
};
