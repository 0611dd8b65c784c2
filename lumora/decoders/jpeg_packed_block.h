// A block of coefficients packed for the hand-off to the worker thread: most AC coefficients of a
// block are zero, so only the others cross to the other core, usually in one cache line instead of
// the four of a dense block. Words: the count of AC entries, the DC coefficient (all 32 bits:
// corrupt data overflows 16), then the AC entries as the entropy decoder makes them, each a
// natural position in the upper half and a 16-bit value in the lower.
#pragma once

#include <cstdint>

enum { kJpegPackedBlockWords = 2 + 63 };  // the most words a packed block takes

// Answers the number of words written at `pOut`. Copied a word at a time on purpose: the entries
// were just stored a word at a time, and a wider load of several of them would wait until those
// stores are done.
inline int JpegPackBlock(int dc, const uint32_t* pEntries, int count, uint32_t* pOut) {
  pOut[0] = static_cast<uint32_t>(count);
  pOut[1] = static_cast<uint32_t>(dc);
  for (int i = 0; i < count; ++i) pOut[2 + i] = pEntries[i];
  return 2 + count;
}

// An AC coefficient's entry: its natural position and its value, which fits 16 bits with its sign.
inline uint32_t JpegAcEntry(int natural, int value) {
  return static_cast<uint32_t>(natural) << 16 | (static_cast<uint32_t>(value) & 0xFFFF);
}

// Stores AC entries into a block of coefficients in natural order.
inline void JpegScatterAcEntries(const uint32_t* pEntries, int count, int* pCoefficients) {
  for (int i = 0; i < count; ++i) {
    const uint32_t entry = pEntries[i];
    pCoefficients[entry >> 16] = static_cast<int16_t>(entry & 0xFFFF);
  }
}

// Unpacks the block at `pIn` into `pCoefficients`, which must be all zero; answers the number of
// words read, and in `hasAc` whether an AC coefficient is set.
inline int JpegUnpackBlock(const uint32_t* pIn, int* pCoefficients, int& hasAc) {
  const int count = static_cast<int>(pIn[0]);
  pCoefficients[0] = static_cast<int>(pIn[1]);
  JpegScatterAcEntries(pIn + 2, count, pCoefficients);
  hasAc = count != 0;
  return 2 + count;
}
