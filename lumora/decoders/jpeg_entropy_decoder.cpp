#include "lumora/decoders/jpeg_entropy_decoder.h"

#include <cstdint>
#include <cstring>

#include "lumora/decoders/jpeg_idct.h"

namespace {

// T.81 F.2.2.1 EXTEND: a value below 2^(size-1) stands for a negative difference.
inline int Extend(int value, int size) {
  return size == 0 ? 0 : (value < (1 << (size - 1)) ? value + 1 - (1 << size) : value);
}

}  // namespace

void CTWJpegEntropyDecoder::StartBlock() {
  m_nState = kBlockStart;
  std::memset(m_block, 0, sizeof m_block);
}

int CTWJpegEntropyDecoder::DecodeBlock(const JPEGHuffTable& dcTable, const JPEGHuffTable& acTable,
                                       int& predictor) {
  switch (m_nState) {
    case kBlockStart:
      if (!m_bits.HasInput()) {
        m_bits.m_nFillStatus = CTWJpegBitReader::kInputEnded;
        return kInputEnded;
      }
      m_nState = kDcCode;
      [[fallthrough]];
    case kDcCode: {
      int symbol;
      if (!m_bits.DecodeHuffman(dcTable, symbol)) return Stopped();
      m_nDcSize = static_cast<BYTE>(symbol);
      m_nState = kDcBits;
    }
      [[fallthrough]];
    case kDcBits: {
      int value;
      if (!m_bits.ReceiveBits(m_nDcSize, value)) return Stopped();
      // Wraps rather than overflows on corrupt data.
      predictor = static_cast<int>(static_cast<uint32_t>(predictor) +
                                   static_cast<uint32_t>(Extend(value, m_nDcSize)));
      m_block[0] = predictor;
      m_bBlockHasAc = 0;
      m_k = 1;
      m_nState = kAcCode;
    }
      [[fallthrough]];
    default:
      return DecodeAc(acTable);
  }
}

// The AC coefficients from m_k on, in state kAcCode or kAcBits.
int CTWJpegEntropyDecoder::DecodeAc(const JPEGHuffTable& table) {
  int k = m_k;
  if (m_nState == kAcBits) {
    int value;
    if (!m_bits.ReceiveBits(m_nAcSize, value)) return Stopped();
    m_block[g_jpegNatural[k]] = Extend(value, m_nAcSize);
    m_bBlockHasAc = 1;
    ++k;
    m_nState = kAcCode;
  }
  while (k < 64) {
    if (m_bits.m_nBitCount < 32) m_bits.Fill();
    if (m_bits.m_nBitCount >= 32) {
      k = DecodeAcFast(table, k);
      continue;
    }
    int symbol;
    if (!m_bits.DecodeHuffman(table, symbol)) {
      m_k = k;
      return Stopped();
    }
    m_nAcSize = static_cast<BYTE>(symbol & 15);
    m_nAcRun = static_cast<BYTE>(symbol >> 4);
    if (m_nAcSize == 0) {
      if (m_nAcRun != 15) break;
      k += 16;
      continue;
    }
    k += m_nAcRun;
    if (k >= 64) {
      k = 65;
      break;
    }
    int value;
    if (!m_bits.ReceiveBits(m_nAcSize, value)) {
      m_k = k;
      m_nState = kAcBits;
      return Stopped();
    }
    m_block[g_jpegNatural[k]] = Extend(value, m_nAcSize);
    m_bBlockHasAc = 1;
    ++k;
  }
  m_k = k;
  m_nState = kBlockStart;
  return kBlockDone;
}

// AC coefficients from position k on while a code (at most 17 bits) and its value bits (at most
// 15) are surely at hand, refilling four bytes at a time where they hold no 0xFF. Answers the
// next position, 64 or more when the block is complete.
int CTWJpegEntropyDecoder::DecodeAcFast(const JPEGHuffTable& table, int k) {
  uint64_t bits = m_bits.m_bitBuffer;
  int count = m_bits.m_nBitCount;
  CTWStagingFeed& input = *m_bits.m_pInput;
  const BYTE* start = input.m_pCursor;
  const BYTE* p = start;
  const BYTE* end = p + input.m_nBuffered;
  int* block = m_block;
  int hasAc = 0;
  while (k < 64) {
    if (count < 32) {
      if (end - p < 4) break;
      uint32_t word = JpegBigEndian32(p);
      if (JpegWordHasFF(word)) break;
      bits |= static_cast<uint64_t>(word) << (32 - count);
      count += 32;
      p += 4;
    }
    int32_t entry = table.m_acFast[bits >> (64 - JPEGHuffTable::kAcFastBits)];
    if (entry != 0 && k + ((entry >> 8) & 15) < 64) {
      k += (entry >> 8) & 15;
      block[g_jpegNatural[k]] = entry >> 16;
      hasAc = 1;
      ++k;
      bits <<= entry & 0xFF;
      count -= entry & 0xFF;
      continue;
    }
    int symbol;
    int length = table.Decode(static_cast<uint32_t>(bits >> 32), symbol);
    bits <<= length;
    count -= length;
    int s = symbol & 15;
    int r = symbol >> 4;
    if (s == 0) {
      if (r != 15) {
        k = 64;
        break;
      }
      k += 16;
      continue;
    }
    k += r;
    if (k >= 64) {
      k = 65;  // a run past the block's end: the value bits are not read
      break;
    }
    int value = static_cast<int>(bits >> (64 - s));
    bits <<= s;
    count -= s;
    block[g_jpegNatural[k]] = Extend(value, s);
    hasAc = 1;
    ++k;
  }
  m_bits.m_bitBuffer = bits;
  m_bits.m_nBitCount = count;
  input.Consume(static_cast<int>(p - start));
  m_bBlockHasAc |= hasAc;
  return k;
}
