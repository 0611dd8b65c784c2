/*
 * Refills a left-aligned 64-bit buffer from the staging feed and hands out Huffman symbols and raw
 * bit fields from its top. Both readers compare the bit count before removing anything, so a
 * failed read keeps its bits and can be repeated once more input is buffered.
 */
#include "lumora/decoders/jpeg_bit_reader.h"

void CTWJpegBitReader::Fill() {
  uint64_t bits = m_bitBuffer;
  int count = m_nBitCount;
  const BYTE* p = m_pInput->m_pCursor;
  const BYTE* end = p + m_pInput->m_nBuffered;
  while (count <= 56) {
    // Four bytes without 0xFF need no unstuffing and go in at once; with 20 bits held the word
    // shifts left by 12, landing just below them.
    if (count <= 32 && end - p >= 4) {
      uint32_t word = JpegBigEndian32(p);
      if (!JpegWordHasFF(word)) {
        bits |= static_cast<uint64_t>(word) << (32 - count);
        count += 32;
        p += 4;
        continue;
      }
    }
    if (p == end) break;
    BYTE b = *p;
    if (b == 0xFF) {
      if (end - p < 2 || p[1] != 0x00) break;
      p += 2;
    } else {
      p += 1;
    }
    bits |= static_cast<uint64_t>(b) << (56 - count);
    count += 8;
  }
  m_bitBuffer = bits;
  m_nBitCount = count;
  m_pInput->Consume(static_cast<int>(p - m_pInput->m_pCursor));
}

// The bits wanted are not all at hand: either the input ran out, or a marker follows (its 0xFF is
// taken, so that the parser reads the marker code next).
void CTWJpegBitReader::Stop() {
  const BYTE* p = m_pInput->m_pCursor;
  if (m_pInput->m_nBuffered >= 2 && p[0] == 0xFF && p[1] != 0x00) {
    m_pInput->Consume(1);
    m_nFillStatus = kMarkerMet;
  } else {
    m_nFillStatus = kInputEnded;
  }
}

bool CTWJpegBitReader::DecodeHuffman(const JPEGHuffTable& table, int& symbol) {
  if (m_nBitCount < 17) Fill();
  int length = table.Decode(static_cast<uint32_t>(m_bitBuffer >> 32), symbol);
  if (length > m_nBitCount) {
    Stop();
    return false;
  }
  m_bitBuffer <<= length;
  m_nBitCount -= length;
  return true;
}

bool CTWJpegBitReader::ReceiveBits(int count, int& value) {
  // Shifting a 64-bit value by 64 is undefined, so a count of 0 must return before the shift
  // below.
  if (count == 0) {
    value = 0;
    return true;
  }
  if (m_nBitCount < count) {
    Fill();
    if (m_nBitCount < count) {
      Stop();
      return false;
    }
  }
  value = static_cast<int>(m_bitBuffer >> (64 - count));
  m_bitBuffer <<= count;
  m_nBitCount -= count;
  return true;
}
