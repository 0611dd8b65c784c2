// JPEGHuffTable: one Huffman table of a DHT segment, with the decoding tables of T.81 Annex C and
// F.2.2.3 (MINCODE, VALPTR, MAXCODE) and a lookahead table that decodes the short codes at once.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct JPEGHuffTable {
  // MAXCODE of a length above the table's longest code, and of the 17th entry: every candidate is
  // at most this, so the search ends there with symbol 0.
  static constexpr int kNoLongerCodes = 0xFFFFF;
  enum { kFastBits = 9, kLookupBits = 12 };

  BYTE m_symbols[256] = {};  // HUFFVAL, in the order given
  int m_minCode[18] = {};    // MINCODE[l], l = 1..16
  int m_valPtr[18] = {};     // VALPTR[l]
  int m_maxCode[18] = {};    // MAXCODE[l]; -1 without codes; kNoLongerCodes from longest + 1
  int m_nCodes = 0;
  // For the next kFastBits bits: (length << 8) | symbol of the code they begin with, including the
  // "no such code" ending at kNoLongerCodes; 0 when the code is longer than kFastBits.
  uint16_t m_fast[1 << kFastBits] = {};
  // Which coefficients a table codes: its lookup entries differ, and a table is built for one.
  enum Use { kDcUse = 0, kAcUse = 1 };
  // For the next kLookupBits bits, a code with its value bits at once, as the table's use reads it:
  //   bits 0-5   the bits code and value take together; 0 when they are not all among the
  //              kLookupBits (the entry then gives the rest)
  //   bits 6-9   the code's length; 0 when the code is longer than kLookupBits
  //   bits 10-15 AC: the zero run before the coefficient; kEndRun for a symbol that ends the block
  //   bits 16-31 the value, extended, when bits 0-5 are not 0; otherwise the value's size
  // A zero run of sixteen (ZRL) is a run of 15 before a coefficient of value 0.
  enum { kEndRun = 63 };
  uint32_t m_lookup[1 << kLookupBits] = {};
  static int EntryBits(uint32_t entry) { return static_cast<int>(entry & 63); }
  static int EntryCodeLength(uint32_t entry) { return static_cast<int>((entry >> 6) & 15); }
  static int EntryRun(uint32_t entry) { return static_cast<int>((entry >> 10) & 63); }
  // The value when EntryBits is not 0, otherwise the value's size.
  static int EntryValue(uint32_t entry) { return static_cast<int32_t>(entry) >> 16; }
  // The entry of the next bits `peek`, left-aligned.
  static int LookupIndex(uint64_t peek) { return static_cast<int>(peek >> (64 - kLookupBits)); }

  // Builds the table from BITS[1..16] and the symbols for `use`; false when there are more than
  // 256 codes.
  bool Build(const BYTE* bits, const BYTE* symbols, Use use);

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
  // Decode for a code longer than kLookupBits, as the lookup entries' code length 0 says.
  int DecodeLong(uint32_t peek, int& symbol) const {
    return Search(peek, kLookupBits + 1, 17, symbol);
  }

 private:
  // The search of T.81 Figure F.16 over the lengths first..last; 0 when no length matched.
  int Search(uint32_t peek, int first, int last, int& symbol) const;
  // The lookup entry of a code of `length` bits with value size `size`, zero run `run` and the
  // next bits `peek` (left-aligned).
  static uint32_t LookupEntry(uint32_t peek, int length, int run, int size);
};
