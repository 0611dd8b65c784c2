// JPEGHuffTable: one Huffman table of a DHT segment, with the decoding tables of T.81 Annex C and
// F.2.2.3 (MINCODE, VALPTR, MAXCODE) and a lookahead table that decodes the short codes at once.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct JPEGHuffTable {
  // MAXCODE of a length above the table's longest code, and of the 17th entry: every candidate is
  // at most this, so the search ends there with symbol 0.
  static constexpr int kNoLongerCodes = 0xFFFFF;
  enum { kFastBits = 9, kAcFastBits = 10 };

  BYTE m_symbols[256] = {};  // HUFFVAL, in the order given
  int m_minCode[18] = {};    // MINCODE[l], l = 1..16
  int m_valPtr[18] = {};     // VALPTR[l]
  int m_maxCode[18] = {};    // MAXCODE[l]; -1 without codes; kNoLongerCodes from longest + 1
  int m_nCodes = 0;
  // For the next kFastBits bits: (length << 8) | symbol of the code they begin with, including the
  // "no such code" ending at kNoLongerCodes; 0 when the code is longer than kFastBits.
  uint16_t m_fast[1 << kFastBits] = {};
  // For AC use, the next kAcFastBits bits when they hold a whole code with a value size above 0
  // and its value bits: (value << 16) | (run << 8) | bits taken, the value already extended; 0
  // otherwise (longer codes, end of block, runs of sixteen zeros).
  int32_t m_acFast[1 << kAcFastBits] = {};

  // Builds the table from BITS[1..16] and the symbols; false when there are more than 256 codes.
  bool Build(const BYTE* bits, const BYTE* symbols);

  // Decodes from `peek`, the next 32 bits of the entropy-coded data, left-aligned, and answers the
  // code length (1 to 17) with its symbol. The answer stands only when that many bits are real
  // data; with fewer at hand the caller waits for more and decodes again, so the result never
  // depends on where the input was split.
  int Decode(uint32_t peek, int& symbol) const {
    unsigned entry = m_fast[peek >> (32 - kFastBits)];
    if (entry != 0) {
      symbol = entry & 0xFF;
      return static_cast<int>(entry >> 8);
    }
    return Search(peek, kFastBits + 1, 17, symbol);
  }

 private:
  // The search of T.81 Figure F.16 over the lengths first..last; 0 when no length matched.
  int Search(uint32_t peek, int first, int last, int& symbol) const;
};
