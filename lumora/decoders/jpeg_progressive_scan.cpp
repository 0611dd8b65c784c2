#include "lumora/decoders/jpeg_progressive_scan.h"

#include "lumora/decoders/jpeg_entropy_decoder.h"
#include "lumora/decoders/jpeg_idct.h"

namespace {

// T.81 F.2.2.1 EXTEND.
inline int Extend(int value, int size) {
  return size == 0 ? 0 : (value < (1 << (size - 1)) ? value + 1 - (1 << size) : value);
}

// value * 2^shift in 16 bits; corrupt data wraps rather than overflows.
inline int16_t Scaled(int value, int shift) {
  return static_cast<int16_t>(static_cast<uint32_t>(value) << shift);
}

}  // namespace

void CTWJpegProgressiveScan::Start(int ss, int se, int ah, int al) {
  m_nKind = ss == 0 ? (ah == 0 ? kDcFirst : kDcRefine) : (ah == 0 ? kAcFirst : kAcRefine);
  m_nSs = ss;
  m_nSe = se;
  m_nAl = al;
  Restart();
}

int CTWJpegProgressiveScan::Stopped() const {
  return m_bits.m_nFillStatus == CTWJpegBitReader::kMarkerMet ? CTWJpegEntropyDecoder::kMarkerMet
                                                              : CTWJpegEntropyDecoder::kInputEnded;
}

int CTWJpegProgressiveScan::DecodeBlock(int16_t* block, const JPEGHuffTable* table,
                                        int& predictor) {
  switch (m_nKind) {
    case kDcFirst:
      return DecodeDcFirst(block, *table, predictor);
    case kDcRefine:
      return DecodeDcRefine(block);
    case kAcFirst:
      return DecodeAcFirst(block, *table);
    default:
      return DecodeAcRefine(block, *table);
  }
}

// G.1.2.1: the DC difference as in a sequential scan, scaled by 2^Al.
int CTWJpegProgressiveScan::DecodeDcFirst(int16_t* block, const JPEGHuffTable& table,
                                          int& predictor) {
  if (m_nState != kValueBits) {
    int symbol;
    if (!m_bits.DecodeHuffman(table, symbol)) return Stopped();
    m_nSize = symbol;
    m_nState = kValueBits;
  }
  int value;
  if (!m_bits.ReceiveBits(m_nSize, value)) return Stopped();
  predictor = static_cast<int>(static_cast<uint32_t>(predictor) +
                               static_cast<uint32_t>(Extend(value, m_nSize)));
  block[0] = Scaled(predictor, m_nAl);
  m_nState = kBlockStart;
  return CTWJpegEntropyDecoder::kBlockDone;
}

// G.1.2.1: one more bit of the DC coefficient.
int CTWJpegProgressiveScan::DecodeDcRefine(int16_t* block) {
  int bit;
  if (!m_bits.ReceiveBit(bit)) return Stopped();
  if (bit) block[0] = static_cast<int16_t>(block[0] | (1 << m_nAl));
  return CTWJpegEntropyDecoder::kBlockDone;
}

// An end-of-band run's length: 2^r and r more bits; the block that ends with it is the first.
int CTWJpegProgressiveScan::ReadRunLength() {
  int extra;
  if (!m_bits.ReceiveBits(m_nRun, extra)) return Stopped();
  m_nEobRun = (1 << m_nRun) + extra - 1;
  return CTWJpegEntropyDecoder::kBlockDone;
}

// G.1.2.2: the band's first scan. A block inside an end-of-band run takes no bits.
int CTWJpegProgressiveScan::DecodeAcFirst(int16_t* block, const JPEGHuffTable& table) {
  if (m_nState == kBlockStart) {
    if (m_nEobRun > 0) {
      --m_nEobRun;
      return CTWJpegEntropyDecoder::kBlockDone;
    }
    m_k = m_nSs;
    m_nState = kSymbol;
  }
  for (;;) {
    if (m_nState == kRunBits) {
      int result = ReadRunLength();
      if (result == CTWJpegEntropyDecoder::kBlockDone) m_nState = kBlockStart;
      return result;
    }
    if (m_nState == kValueBits) {
      int value;
      if (!m_bits.ReceiveBits(m_nSize, value)) return Stopped();
      block[g_jpegNatural[m_k]] = Scaled(Extend(value, m_nSize), m_nAl);
      ++m_k;
      m_nState = kSymbol;
    }
    if (m_k > m_nSe) break;
    int symbol;
    if (!m_bits.DecodeHuffman(table, symbol)) return Stopped();
    int run = symbol >> 4;
    m_nSize = symbol & 15;
    if (m_nSize != 0) {
      m_k += run;
      // A run past the band's end is corrupt; the block ends without its value bits.
      if (m_k > m_nSe) break;
      m_nState = kValueBits;
    } else if (run == 15) {
      m_k += 16;
    } else {
      m_nRun = run;
      m_nState = kRunBits;
    }
  }
  m_nState = kBlockStart;
  return CTWJpegEntropyDecoder::kBlockDone;
}

bool CTWJpegProgressiveScan::Correct(int16_t* block, bool untilZero) {
  const int bit = 1 << m_nAl;
  for (; m_k <= m_nSe; ++m_k) {
    int16_t& coefficient = block[g_jpegNatural[m_k]];
    if (coefficient == 0) {
      if (!untilZero) continue;
      if (m_nRun == 0) return true;
      --m_nRun;
      continue;
    }
    int correction;
    if (!m_bits.ReceiveBit(correction)) return false;
    // The bit adds to the magnitude of a coefficient that does not have it yet.
    if (correction && (coefficient & bit) == 0) {
      coefficient = static_cast<int16_t>(coefficient >= 0 ? coefficient + bit : coefficient - bit);
    }
  }
  return true;
}

// G.1.2.3: the band's refinement. Every coefficient already non-zero takes a correction bit; a
// code names how many zero coefficients to pass before one becomes +-2^Al, or an end-of-band run.
int CTWJpegProgressiveScan::DecodeAcRefine(int16_t* block, const JPEGHuffTable& table) {
  if (m_nState == kBlockStart) {
    m_k = m_nSs;
    m_nState = m_nEobRun > 0 ? kBandTail : kSymbol;
  }
  for (;;) {
    switch (m_nState) {
      case kSymbol: {
        int symbol;
        if (!m_bits.DecodeHuffman(table, symbol)) return Stopped();
        m_nRun = symbol >> 4;
        m_nValue = 0;
        if ((symbol & 15) != 0) {
          m_nState = kValueBits;
        } else if (m_nRun == 15) {
          m_nState = kCorrection;
        } else {
          m_nEobRun = 1 << m_nRun;
          m_nState = m_nRun > 0 ? kRunBits : kBandTail;
        }
        break;
      }
      case kValueBits: {
        int sign;
        if (!m_bits.ReceiveBit(sign)) return Stopped();
        m_nValue = sign ? 1 << m_nAl : -(1 << m_nAl);
        m_nState = kCorrection;
        break;
      }
      case kRunBits: {
        int extra;
        if (!m_bits.ReceiveBits(m_nRun, extra)) return Stopped();
        m_nEobRun += extra;
        m_nState = kBandTail;
        break;
      }
      case kCorrection:
        if (!Correct(block, true)) return Stopped();
        if (m_nValue != 0 && m_k <= m_nSe)
          block[g_jpegNatural[m_k]] = static_cast<int16_t>(m_nValue);
        ++m_k;
        if (m_k <= m_nSe) {
          m_nState = kSymbol;
          break;
        }
        m_nState = kBlockStart;
        return CTWJpegEntropyDecoder::kBlockDone;
      default:  // kBandTail
        if (!Correct(block, false)) return Stopped();
        --m_nEobRun;
        m_nState = kBlockStart;
        return CTWJpegEntropyDecoder::kBlockDone;
    }
  }
}
