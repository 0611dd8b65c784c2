#include "lumora/decoders/jpeg_entropy_decoder.h"

#include <cstdint>
#include <cstring>

#include "lumora/decoders/jpeg_idct.h"

namespace {

// T.81 F.2.2.1 EXTEND: a value below 2^(size-1) stands for a negative difference.
inline int Extend(int value, int size) {
  return size == 0 ? 0 : (value < (1 << (size - 1)) ? value + 1 - (1 << size) : value);
}

// Wraps rather than overflows on corrupt data.
inline int AddDifference(int predictor, int difference) {
  return static_cast<int>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(difference));
}

// The most bits a DC code and its value take on the fast path: a code of up to 17 bits and a
// value of up to 16. The table segments allow no size above 15; a larger one would go the
// resumable way.
constexpr int kDcFastBits = 33;
constexpr int kDcFastSize = 16;
// An AC code of up to 17 bits and its value of up to 15.
constexpr int kAcFastBits = 32;

}  // namespace

void CTWJpegEntropyDecoder::StartBlock() {
  m_nState = kBlockStart;
  std::memset(m_block, 0, sizeof m_block);
}

int CTWJpegEntropyDecoder::DecodeBlock(const JPEGHuffTable& dcTable, const JPEGHuffTable& acTable,
                                       int& predictor) {
  if (m_nState == kBlockStart) {
    if (!m_bits.HasInput()) {
      m_bits.m_nFillStatus = CTWJpegBitReader::kInputEnded;
      return kInputEnded;
    }
    m_nState = kDcCode;
  }
  for (;;) {
    if ((m_nState == kDcCode || m_nState == kAcCode) && DecodeFast(dcTable, acTable, predictor)) {
      return FinishBlock();
    }
    int result = DecodeStep(dcTable, acTable, predictor);
    if (result != kGoOn) return result;
  }
}

int CTWJpegEntropyDecoder::DecodeStep(const JPEGHuffTable& dcTable, const JPEGHuffTable& acTable,
                                      int& predictor) {
  int symbol, value;
  switch (m_nState) {
    case kDcCode:
      if (!m_bits.DecodeHuffman(dcTable, symbol)) return Stopped();
      m_nDcSize = static_cast<BYTE>(symbol);
      m_nState = kDcBits;
      return kGoOn;
    case kDcBits:
      if (!m_bits.ReceiveBits(m_nDcSize, value)) return Stopped();
      predictor = AddDifference(predictor, Extend(value, m_nDcSize));
      m_block[0] = predictor;
      m_bBlockHasAc = 0;
      m_k = 1;
      m_nState = kAcCode;
      return kGoOn;
    case kAcCode:
      if (!m_bits.DecodeHuffman(acTable, symbol)) return Stopped();
      m_nAcSize = static_cast<BYTE>(symbol & 15);
      m_nAcRun = static_cast<BYTE>(symbol >> 4);
      if (m_nAcSize == 0) {
        if (m_nAcRun != 15) return FinishBlock();
        m_k += 16;
        return m_k < 64 ? kGoOn : FinishBlock();
      }
      m_k += m_nAcRun;
      // A run past the block's end: the value bits are not read.
      if (m_k >= 64) return FinishBlock();
      m_nState = kAcBits;
      return kGoOn;
    default:
      if (!m_bits.ReceiveBits(m_nAcSize, value)) return Stopped();
      m_block[g_jpegNatural[m_k]] = Extend(value, m_nAcSize);
      m_bBlockHasAc = 1;
      m_nState = kAcCode;
      return ++m_k < 64 ? kGoOn : FinishBlock();
  }
}

// The bit buffer and the input cursor stay in registers. Eight bytes are loaded at a time when
// none of them is 0xFF: the bits below the count are then the next bits of the data, so that the
// next load may lay them down again. Near an 0xFF or the end of the buffered data the bit reader
// fills byte by byte.
bool CTWJpegEntropyDecoder::DecodeFast(const JPEGHuffTable& dcTable, const JPEGHuffTable& acTable,
                                       int& predictor) {
  CTWStagingFeed& input = *m_bits.m_pInput;
  uint64_t bits = m_bits.m_bitBuffer;
  int count = m_bits.m_nBitCount;
  const BYTE* p = input.m_pCursor;
  const BYTE* end = p + input.m_nBuffered;
  int* const block = m_block;
  int k = m_k;
  int hasAc = m_bBlockHasAc;

  // Hands the bit buffer back to the bit reader, with the bits below the count cleared as it
  // keeps them.
  auto writeBack = [&]() {
    m_bits.m_bitBuffer = count == 0 ? 0 : bits & (~uint64_t{0} << (64 - count));
    m_bits.m_nBitCount = count;
    input.Consume(static_cast<int>(p - input.m_pCursor));
  };
  // At least `wanted` bits in the buffer, or false.
  auto refill = [&](int wanted) {
    if (count >= wanted) return true;
    if (end - p >= 8) {
      const uint64_t word = JpegBigEndian64(p);
      if (!JpegWordHasFF(word)) {
        bits |= word >> count;
        p += (63 - count) >> 3;
        count |= 56;
        return true;
      }
    }
    writeBack();
    m_bits.Fill();
    bits = m_bits.m_bitBuffer;
    count = m_bits.m_nBitCount;
    p = input.m_pCursor;
    end = p + input.m_nBuffered;
    return count >= wanted;
  };

  if (m_nState == kDcCode) {
    if (!refill(kDcFastBits)) {
      writeBack();
      return false;
    }
    const uint32_t entry = dcTable.m_lookup[JPEGHuffTable::LookupIndex(bits)];
    int difference;
    if (JPEGHuffTable::EntryBits(entry) != 0) {
      difference = JPEGHuffTable::EntryValue(entry);
      bits <<= JPEGHuffTable::EntryBits(entry);
      count -= JPEGHuffTable::EntryBits(entry);
    } else {
      int length = JPEGHuffTable::EntryCodeLength(entry);
      int size = JPEGHuffTable::EntryValue(entry);
      if (length == 0) length = dcTable.DecodeLong(static_cast<uint32_t>(bits >> 32), size);
      bits <<= length;
      count -= length;
      if (size > kDcFastSize) {
        m_nDcSize = static_cast<BYTE>(size);
        m_nState = kDcBits;
        writeBack();
        return false;
      }
      difference = size == 0 ? 0 : Extend(static_cast<int>(bits >> (64 - size)), size);
      bits <<= size;
      count -= size;
    }
    predictor = AddDifference(predictor, difference);
    block[0] = predictor;
    hasAc = 0;
    k = 1;
    m_nState = kAcCode;
  }

  const uint32_t* lookup = acTable.m_lookup;
  // Topped up after every code while eight clear bytes are at hand, without asking the count.
  auto topUp = [&]() {
    if (end - p >= 8) [[likely]] {
      const uint64_t word = JpegBigEndian64(p);
      if (!JpegWordHasFF(word)) [[likely]] {
        bits |= word >> count;
        p += (63 - count) >> 3;
        count |= 56;
        return true;
      }
    }
    return refill(kAcFastBits);
  };
  bool more = refill(kAcFastBits);
  uint32_t entry = lookup[JPEGHuffTable::LookupIndex(bits)];
  while (more && k < 64) {
    if (JPEGHuffTable::EntryBits(entry) != 0) [[likely]] {
      k += JPEGHuffTable::EntryRun(entry);
      if (k >= 64) [[unlikely]] {
        // The end of the block, or a run past it: the value bits are not read.
        bits <<= JPEGHuffTable::EntryCodeLength(entry);
        count -= JPEGHuffTable::EntryCodeLength(entry);
        k = 64;
        break;
      }
      const int value = JPEGHuffTable::EntryValue(entry);
      block[g_jpegNatural[k]] = value;
      hasAc |= value;
      bits <<= JPEGHuffTable::EntryBits(entry);
      count -= JPEGHuffTable::EntryBits(entry);
      ++k;
      // The next code's bits are among the 20 or more left: its entry is read before the top-up,
      // which only adds bits below them.
      entry = lookup[JPEGHuffTable::LookupIndex(bits)];
      more = topUp();
      continue;
    }
    int length = JPEGHuffTable::EntryCodeLength(entry);
    int run, size;
    if (length != 0) {
      run = JPEGHuffTable::EntryRun(entry);
      size = JPEGHuffTable::EntryValue(entry);
    } else {
      int symbol;
      length = acTable.DecodeLong(static_cast<uint32_t>(bits >> 32), symbol);
      run = symbol >> 4;
      size = symbol & 15;
    }
    bits <<= length;
    count -= length;
    if (size == 0) {
      k += run == 15 ? 16 : 64;
      more = topUp();
      entry = lookup[JPEGHuffTable::LookupIndex(bits)];
      continue;
    }
    k += run;
    if (k >= 64) break;
    block[g_jpegNatural[k]] = Extend(static_cast<int>(bits >> (64 - size)), size);
    hasAc = 1;
    bits <<= size;
    count -= size;
    ++k;
    more = topUp();
    entry = lookup[JPEGHuffTable::LookupIndex(bits)];
  }
  m_k = k;
  m_bBlockHasAc = hasAc != 0;
  writeBack();
  return k >= 64;
}
