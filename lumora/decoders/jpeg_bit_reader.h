// CTWJpegBitReader: the bits of entropy-coded data (T.81 F.2.2.5), read from a staging feed's
// cursor with the 0x00 stuffed after each 0xFF undone. It stops before a marker and before an 0xFF
// that is the last buffered byte, whose meaning the next byte decides.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "lumora/decoders/jpeg_huffman_table.h"
#include "lumora/framework/staging_feed.h"
#include "platform/types.h"

// True when one of the four bytes of `word` is 0xFF.
inline bool JpegWordHasFF(uint32_t word) {
  uint32_t inverted = ~word;
  return ((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0;
}

inline uint32_t JpegBigEndian32(const BYTE* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// True when one of the eight bytes of `word` is 0xFF.
inline bool JpegWordHasFF(uint64_t word) {
  uint64_t inverted = ~word;
  return ((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) != 0;
}

inline uint64_t JpegBigEndian64(const BYTE* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

class CTWJpegBitReader {
 public:
  // What the reader met when it could not give the bits wanted.
  enum FillStatus { kBitsAvailable = 0, kInputEnded = 1, kMarkerMet = 2 };

  explicit CTWJpegBitReader(CTWStagingFeed& input) : m_pInput(&input) {}

  // Bits before a scan, a restart marker or after the frame's last MCU are padding.
  void Drop() {
    m_bitBuffer = 0;
    m_nBitCount = 0;
  }
  bool HasInput() const { return m_nBitCount > 0 || m_pInput->m_nBuffered > 0; }

  // Moves whole bytes into the bit buffer while they fit.
  void Fill();
  // One Huffman code's symbol, or false (with the fill status set) while its bits are not at hand;
  // an incomplete code stays in the bit buffer until the rest of its bits arrive.
  bool DecodeHuffman(const JPEGHuffTable& table, int& symbol);
  // The next `count` bits, or false like DecodeHuffman.
  bool ReceiveBits(int count, int& value);
  // One bit, the refinement scans' unit: taken in place while the buffer holds one.
  bool ReceiveBit(int& value) {
    if (m_nBitCount == 0) return ReceiveBits(1, value);
    value = static_cast<int>(m_bitBuffer >> 63);
    m_bitBuffer <<= 1;
    --m_nBitCount;
    return true;
  }

  // Unread bits left-aligned: the next bit is the most significant.
  uint64_t m_bitBuffer = 0;
  int m_nBitCount = 0;
  int m_nFillStatus = kBitsAvailable;
  CTWStagingFeed* m_pInput;

 private:
  void Stop();
};
