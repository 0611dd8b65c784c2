#include "lumora/decoders/jpeg_huffman_table.h"

bool JPEGHuffTable::Build(const BYTE* bits, const BYTE* symbols, Use use) {
  int count = 0;
  for (int l = 1; l <= 16; ++l) count += bits[l - 1];
  if (count > 256) return false;
  m_nCodes = count;
  for (int i = 0; i < count; ++i) m_symbols[i] = symbols[i];

  // T.81 C.1 and C.2: codes of one length are consecutive, and the code doubles at each length.
  // Kept in an int, so that a table with too many short codes cannot wrap round.
  int code = 0;
  int index = 0;
  int longest = 0;
  for (int l = 1; l <= 16; ++l) {
    if (bits[l - 1] == 0) {
      m_maxCode[l] = -1;
      m_minCode[l] = 0;
      m_valPtr[l] = 0;
    } else {
      m_valPtr[l] = index;
      m_minCode[l] = code;
      code += bits[l - 1];
      index += bits[l - 1];
      m_maxCode[l] = code - 1;
      longest = l;
    }
    code <<= 1;
  }
  m_maxCode[17] = kNoLongerCodes;
  for (int l = 16; l > longest; --l) m_maxCode[l] = kNoLongerCodes;

  for (unsigned i = 0; i < (1u << kFastBits); ++i) {
    int symbol = 0;
    int length = Search(static_cast<uint32_t>(i) << (32 - kFastBits), 1, kFastBits, symbol);
    m_fast[i] = static_cast<uint16_t>(length == 0 ? 0 : (length << 8) | symbol);
  }
  for (unsigned i = 0; i < (1u << kLookupBits); ++i) {
    const uint32_t peek = static_cast<uint32_t>(i) << (32 - kLookupBits);
    int symbol = 0;
    const int length = Search(peek, 1, kLookupBits, symbol);
    if (length == 0) {
      m_lookup[i] = 0;
    } else if (use == kDcUse) {
      m_lookup[i] = LookupEntry(peek, length, 0, symbol);
    } else {
      // AC: a size of 0 is ZRL with run 15, and any other run ends the block.
      const int run = symbol >> 4, size = symbol & 15;
      m_lookup[i] = LookupEntry(peek, length, size || run == 15 ? run : kEndRun, size);
    }
  }
  return true;
}

int JPEGHuffTable::Search(uint32_t peek, int first, int last, int& symbol) const {
  for (int l = first; l <= last; ++l) {
    int code = static_cast<int>(peek >> (32 - l));
    if (code > m_maxCode[l]) continue;
    // No code matches these bits: they are taken as far as the longest code and mean symbol 0.
    int index = m_valPtr[l] + code - m_minCode[l];
    symbol =
        m_maxCode[l] == kNoLongerCodes || index < 0 || index >= m_nCodes ? 0 : m_symbols[index];
    return l;
  }
  return 0;
}

uint32_t JPEGHuffTable::LookupEntry(uint32_t peek, int length, int run, int size) {
  const uint32_t fields = static_cast<uint32_t>(length << 6) | static_cast<uint32_t>(run << 10);
  if (length + size > kLookupBits) return fields | static_cast<uint32_t>(size) << 16;
  int value = 0;
  if (size > 0) {
    value = static_cast<int>((peek << length) >> (32 - size));
    // T.81 F.2.2.1 EXTEND.
    if (value < (1 << (size - 1))) value += 1 - (1 << size);
  }
  return fields | static_cast<uint32_t>(length + size) | static_cast<uint32_t>(value) << 16;
}
