#include "lumora/decoders/jpeg_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lumora/decoders/jpeg_idct.h"
#include "lumora/framework/staging_feed.h"

namespace {

int BigEndian16(const BYTE* p) { return (p[0] << 8) | p[1]; }

// T.81 F.2.2.1 EXTEND: a value below 2^(size-1) stands for a negative difference.
inline int Extend(int value, int size) {
  return size == 0 ? 0 : (value < (1 << (size - 1)) ? value + 1 - (1 << size) : value);
}

// True when one of the four bytes of `word` is 0xFF.
inline bool HasFF(uint32_t word) {
  uint32_t inverted = ~word;
  return ((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0;
}

}  // namespace

CTWJPEG::CTWJPEG(TWImageCallback* pCallback, ULONG userData)
    : CTWImageDecoder(pCallback, userData) {
  m_transparentIndex = -1;
  m_repeatCount = 1;
}

CTWJPEG::~CTWJPEG() { FreeBuffers(); }

void CTWJPEG::FreeBuffers() {
  delete[] m_pRows;
  m_pRows = nullptr;
  delete[] m_pMcuBuffer;
  m_pMcuBuffer = nullptr;
  for (int i = 0; i < kMaxTables; ++i) {
    delete[] m_pQuantTables[i];
    m_pQuantTables[i] = nullptr;
    delete[] m_pScaledQuantTables[i];
    m_pScaledQuantTables[i] = nullptr;
    delete m_pDcTables[i];
    m_pDcTables[i] = nullptr;
    delete m_pAcTables[i];
    m_pAcTables[i] = nullptr;
  }
  m_nComponents = 0;
}

void CTWJPEG::ResetForImage() {
  m_nBuffered = 0;
  m_pRead = m_input;
  m_nAvailable = 0;
  m_nSkip = 0;
  m_nMarker = 0;
  m_bNeedMarker = 1;
  m_bScanOpen = 0;
  m_bDiscardToMarker = 0;
  m_nFinalStatus = 0;
  m_nCurrentBlock = 0;
  m_nMcuCount = 0;
  m_nTotalMcus = 0;
  m_nState = kBlockStart;
  m_nBitCount = 0;
  m_bitBuffer = 0;
  m_nFillStatus = kBitsAvailable;
  std::memset(m_block, 0, sizeof m_block);
}

void CTWJPEG::GetUpdateRect(CRect& rect) { AdvanceUpdateRect(rect); }

int CTWJPEG::BeginDecompress() {
  FreeBuffers();
  ResetForImage();
  for (JPEGComponent& component : m_components) component = JPEGComponent();
  ResetImageFields(0);
  return TW_DECODE_MORE;
}

int CTWJPEG::Decompress(const void* pData, LONG length) {
  // A finished image takes no more data and is not announced twice.
  if (m_nFinalStatus != 0) return m_nFinalStatus;
  if (!pData || length <= 0) return TW_DECODE_MORE;
  int status = TWStagingFeed(m_input, kBufferSize, m_nBuffered, pData, length,
                             [this](const BYTE* data, int count, int& consumed) {
                               m_pRead = data;
                               m_nAvailable = count;
                               int result = ParseMarkers();
                               consumed = count - m_nAvailable;
                               return result;
                             });
  m_pRead = m_input;
  m_nAvailable = 0;
  if (status != TW_DECODE_MORE) m_nFinalStatus = status;
  return status;
}

int CTWJPEG::EndDecompress() {
  FreeBuffers();
  // The tables are gone: whatever comes without a new BeginDecompress is parsed from scratch.
  m_nBuffered = 0;
  m_nSkip = 0;
  m_nMarker = 0;
  m_bNeedMarker = 1;
  m_bScanOpen = 0;
  m_bDiscardToMarker = 0;
  return TW_DECODE_MORE;
}

int CTWJPEG::ParseMarkers() {
  if (m_nSkip > 0) {
    int pass = std::min(m_nAvailable, m_nSkip);
    Consume(pass);
    m_nSkip -= pass;
    if (m_nSkip > 0) return TW_DECODE_MORE;
    m_bNeedMarker = 1;
    if (m_nAvailable == 0) return TW_DECODE_MORE;
  }
  for (;;) {
    if (m_bDiscardToMarker && !DiscardToMarker()) return TW_DECODE_MORE;
    if (m_bNeedMarker) {
      if (m_nAvailable == 0) return TW_DECODE_MORE;
      m_nMarker = *m_pRead;
      Consume(1);
      m_bNeedMarker = 0;
    }
    const BYTE* p = m_pRead;
    const int marker = m_nMarker;
    if (marker == 0x00) {
      int status = EnterEntropyData();
      if (status != TW_DECODE_COMPLETE) return status;
      continue;
    }
    if (marker >= 0xD0 && marker <= 0xD7) {
      // A restart: the bits before the marker are padding.
      for (int i = 0; i < m_nComponents; ++i) m_components[i].m_dcPredictor = 0;
      StartEntropyData();
      int status = EnterEntropyData();
      if (status != TW_DECODE_COMPLETE) return status;
      continue;
    }
    switch (marker) {
      case 0x01:  // TEM
      case 0xD8:  // SOI
      case 0xFF:  // fill byte
        m_bNeedMarker = 1;
        continue;
      case 0xC2:  // SOF2, SOF3: progressive and lossless frames are not decoded
      case 0xC3:
        return TW_DECODE_ERROR;
      case 0xD9:  // EOI
        if (m_pCallback) m_pCallback->OnProgress(this, 1);
        return TW_DECODE_COMPLETE;
      case 0xDC:  // DNL
        if (m_nAvailable < 4) return TW_DECODE_MORE;
        m_height = BigEndian16(p + 2);
        Consume(4);
        m_bNeedMarker = 1;
        continue;
      case 0xDF:  // EXP
        if (m_nAvailable < 3) return TW_DECODE_MORE;
        Consume(3);
        m_bNeedMarker = 1;
        continue;
      default:
        break;
    }
    if (m_nAvailable < 2) return TW_DECODE_MORE;
    const int length = BigEndian16(p);
    const bool isTable = marker == 0xC4 || marker == 0xDB;
    const bool isRead = isTable || marker == 0xC0 || marker == 0xC1 || marker == 0xDA;
    if (!isRead) {
      // Any other segment is passed over, across calls when it is longer than what is buffered.
      if (m_nAvailable >= length) {
        Consume(length);
      } else {
        m_nSkip = length - m_nAvailable;
        Consume(m_nAvailable);
        return TW_DECODE_MORE;
      }
      m_bNeedMarker = 1;
      continue;
    }
    // Table readers stop at the byte after the segment, so they need it buffered too. A segment
    // that cannot fit the staging area would never be complete.
    const int needs = isTable ? length + 1 : length;
    if (needs > kBufferSize || length < 2) return TW_DECODE_ERROR;
    if (m_nAvailable < needs) return TW_DECODE_MORE;
    int status = TW_DECODE_MORE;
    if (marker == 0xC0 || marker == 0xC1) {
      status = ReadFrameHeader(p, length);
      if (status != TW_DECODE_MORE) return status;
      if (m_pCallback) m_pCallback->OnHeader(this);
    } else if (marker == 0xC4) {
      status = ReadHuffmanTables(p, length);
    } else if (marker == 0xDB) {
      status = ReadQuantTables(p, length);
    } else {
      status = ReadScanHeader(p, length);
      if (status == TW_DECODE_MORE) status = PrepareQuantTables();
    }
    if (status != TW_DECODE_MORE) return status;
    Consume(length);
    if (marker != 0xDA) {
      m_bNeedMarker = 1;
      continue;
    }
    StartEntropyData();
    m_bScanOpen = 1;
    status = EnterEntropyData();
    if (status != TW_DECODE_COMPLETE) return status;
  }
}

// At a scan header and a restart marker: a new block, and the bits before were padding.
void CTWJPEG::StartEntropyData() {
  m_nState = kBlockStart;
  m_nBitCount = 0;
  m_bitBuffer = 0;
  m_nMarker = 0;
  std::memset(m_block, 0, sizeof m_block);
}

// Decodes entropy-coded data as far as the buffered bytes go. Answers 3 when they ran out (the
// next call continues the data) and 1 when a marker ends the data, the need-marker flag then set.
int CTWJPEG::EnterEntropyData() {
  m_bNeedMarker = 1;
  // Entropy-coded data without a scan of the frame, or after the frame's last MCU, has nothing to
  // fill; it is passed over up to the next marker.
  if (!m_bScanOpen || FrameComplete()) {
    m_bDiscardToMarker = 1;
    return TW_DECODE_COMPLETE;
  }
  m_bNeedMarker = 0;
  m_nFillStatus = kBitsAvailable;
  if (DecodeBlocks() == 0) return TW_DECODE_MORE;
  m_bNeedMarker = 1;
  if (FrameComplete()) m_bDiscardToMarker = 1;
  return TW_DECODE_COMPLETE;
}

// Passes bytes up to the 0xFF of the next marker; false while it has not been met.
bool CTWJPEG::DiscardToMarker() {
  while (m_nAvailable > 0) {
    if (*m_pRead == 0xFF) {
      if (m_nAvailable < 2) return false;
      if (m_pRead[1] != 0x00) {
        m_bDiscardToMarker = 0;
        m_bNeedMarker = 1;
        return true;
      }
      Consume(2);
      continue;
    }
    Consume(1);
  }
  return false;
}

int CTWJPEG::ReadFrameHeader(const BYTE* p, int length) {
  if (length < 8) return TW_DECODE_ERROR;
  const int count = p[7];
  if (count < 1 || count > kMaxComponents || length < 8 + 3 * count) return TW_DECODE_ERROR;
  const int height = BigEndian16(p + 3);
  const int width = BigEndian16(p + 5);
  if (width == 0 || width > kTWMaxImageDimension || height > kTWMaxImageDimension) {
    return TW_DECODE_ERROR;
  }
  // A later frame header starts a new image.
  delete[] m_pRows;
  m_pRows = nullptr;
  delete[] m_pMcuBuffer;
  m_pMcuBuffer = nullptr;
  m_nComponents = 0;
  m_bScanOpen = 0;
  m_nCurrentBlock = 0;
  m_nMcuCount = 0;
  m_nState = kBlockStart;
  std::memset(m_block, 0, sizeof m_block);
  m_firstRow = 0;
  m_updateRect.SetRectEmpty();

  int blocks = 0;
  int largestH = 0, largestV = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE* c = p + 8 + 3 * i;
    JPEGComponent& component = m_components[i];
    component.m_id = c[0];
    component.m_index = static_cast<BYTE>(i);
    component.m_h = c[1] >> 4;
    component.m_v = c[1] & 15;
    component.m_tq = c[2];
    if (component.m_h < 1 || component.m_h > 4 || component.m_v < 1 || component.m_v > 4 ||
        component.m_tq >= kMaxTables) {
      return TW_DECODE_ERROR;
    }
    // A frame of one component is coded in single blocks whatever its factors say (T.81 A.2.2).
    if (count == 1) component.m_h = component.m_v = 1;
    component.m_dcPredictor = 0;
    component.m_firstBlock = blocks;
    largestH = std::max<int>(largestH, component.m_h);
    largestV = std::max<int>(largestV, component.m_v);
    int own = component.m_h * component.m_v;
    if (blocks + own > kMaxBlocksPerMcu) return TW_DECODE_ERROR;
    for (int b = 0; b < own; ++b) m_blockMap[blocks++] = static_cast<BYTE>(i);
  }
  m_nBlocksPerMcu = static_cast<BYTE>(blocks);
  m_nMcuWidth = 8 * largestH;
  m_nMcuHeight = 8 * largestV;
  m_nMcusPerRow = (width + m_nMcuWidth - 1) / m_nMcuWidth;
  // A height of 0 is left to a DNL segment after the scan; until it comes the frame may have as
  // many lines as a DNL can name, so that the MCU and line counters stay bounded.
  const int lines = height != 0 ? height : 0xFFFF;
  m_nTotalMcus = ((lines + m_nMcuHeight - 1) / m_nMcuHeight) * m_nMcusPerRow;

  m_pMcuBuffer = new (std::nothrow) BYTE[count * m_nMcuWidth * m_nMcuHeight]();
  if (!m_pMcuBuffer) return TW_DECODE_ERROR;
  const int stride = (3 * width + 3) & ~3;
  m_pRows = new (std::nothrow) BYTE[static_cast<size_t>(m_nMcuHeight) * stride]();
  if (!m_pRows) {
    delete[] m_pMcuBuffer;
    m_pMcuBuffer = nullptr;
    return TW_DECODE_ERROR;
  }
  m_nComponents = static_cast<BYTE>(count);
  m_height = height;
  m_width = width;
  m_updateRect.right = width;
  m_bitsPerPixel = 24;
  m_stride = stride;
  m_rowCount = m_nMcuHeight;
  return TW_DECODE_MORE;
}

int CTWJPEG::ReadQuantTables(const BYTE* p, int length) {
  int pos = 2;
  while (pos < length && p[pos] != 0xFF) {
    const int precision = p[pos] >> 4;
    const int number = p[pos] & 15;
    const int size = precision == 0 ? 64 : 128;
    if (number >= kMaxTables || pos + 1 + size > length) return TW_DECODE_ERROR;
    if (!m_pQuantTables[number]) {
      m_pQuantTables[number] = new (std::nothrow) WORD[64];
      if (!m_pQuantTables[number]) return TW_DECODE_ERROR;
    }
    const BYTE* values = p + pos + 1;
    for (int i = 0; i < 64; ++i) {
      m_pQuantTables[number][i] =
          static_cast<WORD>(precision == 0 ? values[i] : BigEndian16(values + 2 * i));
    }
    pos += 1 + size;
  }
  return TW_DECODE_MORE;
}

int CTWJPEG::ReadHuffmanTables(const BYTE* p, int length) {
  int pos = 2;
  while (pos < length && p[pos] != 0xFF) {
    const bool isDc = (p[pos] >> 4) == 0;
    const int number = p[pos] & 15;
    if (number >= kMaxTables || pos + 17 > length) return TW_DECODE_ERROR;
    const BYTE* bits = p + pos + 1;
    int count = 0;
    for (int l = 0; l < 16; ++l) count += bits[l];
    if (count > 256 || pos + 17 + count > length) return TW_DECODE_ERROR;
    const BYTE* symbols = bits + 16;
    // A DC difference has at most 15 bits (T.81 F.1.2.1); a larger size cannot be read.
    if (isDc) {
      for (int i = 0; i < count; ++i) {
        if (symbols[i] > 15) return TW_DECODE_ERROR;
      }
    }
    JPEGHuffTable*& table = isDc ? m_pDcTables[number] : m_pAcTables[number];
    if (!table) {
      table = new (std::nothrow) JPEGHuffTable;
      if (!table) return TW_DECODE_ERROR;
    }
    table->Build(bits, symbols);
    pos += 17 + count;
  }
  return TW_DECODE_MORE;
}

int CTWJPEG::ReadScanHeader(const BYTE* p, int length) {
  if (m_nComponents == 0 || length < 3) return TW_DECODE_ERROR;
  const int count = p[2];
  if (count < 1 || count > kMaxComponents || length < 3 + 2 * count) return TW_DECODE_ERROR;
  int from = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE* s = p + 3 + 2 * i;
    int found = from;
    while (found < m_nComponents && m_components[found].m_id != s[0]) ++found;
    if (found == m_nComponents) return TW_DECODE_ERROR;
    m_components[found].m_td = s[1] >> 4;
    m_components[found].m_ta = s[1] & 15;
    from = found;
  }
  // Every block of the MCU is decoded with its component's tables; all must exist.
  for (int i = 0; i < m_nComponents; ++i) {
    const JPEGComponent& component = m_components[i];
    if (component.m_td >= kMaxTables || component.m_ta >= kMaxTables ||
        !m_pDcTables[component.m_td] || !m_pAcTables[component.m_ta] ||
        (!m_pQuantTables[component.m_tq] && !m_pScaledQuantTables[component.m_tq])) {
      return TW_DECODE_ERROR;
    }
  }
  return TW_DECODE_MORE;
}

// Moves whole bytes of entropy-coded data into the bit buffer while they fit, undoing the 0x00
// stuffed after each 0xFF. It stops before a marker and before an 0xFF that is the last buffered
// byte, whose meaning the next byte decides.
void CTWJPEG::FillBitBuffer() {
  uint64_t bits = m_bitBuffer;
  int count = m_nBitCount;
  const BYTE* p = m_pRead;
  const BYTE* end = p + m_nAvailable;
  while (count <= 56) {
    if (count <= 32 && end - p >= 4) {
      uint32_t word = (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
      if (!HasFF(word)) {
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
  m_nAvailable -= static_cast<int>(p - m_pRead);
  m_pRead = p;
}

// The bits wanted are not all at hand: either the input ran out, or a marker follows (its 0xFF is
// taken, so that the parser reads the marker code next).
int CTWJPEG::StopForInput() {
  if (m_nAvailable >= 2 && m_pRead[0] == 0xFF && m_pRead[1] != 0x00) {
    Consume(1);
    m_nFillStatus = kMarkerMet;
  } else {
    m_nFillStatus = kInputEnded;
  }
  return m_nFillStatus;
}

bool CTWJPEG::DecodeHuffman(const JPEGHuffTable& table, int& symbol) {
  if (m_nBitCount < 17) FillBitBuffer();
  int length = table.Decode(static_cast<uint32_t>(m_bitBuffer >> 32), symbol);
  if (length > m_nBitCount) {
    StopForInput();
    return false;
  }
  m_bitBuffer <<= length;
  m_nBitCount -= length;
  return true;
}

bool CTWJPEG::ReceiveBits(int count, int& value) {
  if (count == 0) {
    value = 0;
    return true;
  }
  if (m_nBitCount < count) {
    FillBitBuffer();
    if (m_nBitCount < count) {
      StopForInput();
      return false;
    }
  }
  value = static_cast<int>(m_bitBuffer >> (64 - count));
  m_bitBuffer <<= count;
  m_nBitCount -= count;
  return true;
}

// Decodes blocks until the input runs out (answers 0) or a marker or the end of the frame stops
// the data (answers 1). It resumes in the entropy state where it stopped; a code or value that
// was not complete stays in the bit buffer until the rest of its bits arrive.
int CTWJPEG::DecodeBlocks() {
  for (;;) {
    switch (m_nState) {
      case kBlockStart:
        if (m_nAvailable == 0 && m_nBitCount == 0) {
          m_nFillStatus = kInputEnded;
          return 0;
        }
        m_nCurrentComponent = m_blockMap[m_nCurrentBlock];
        m_nState = kDcCode;
        [[fallthrough]];
      case kDcCode: {
        int symbol;
        const JPEGComponent& component = m_components[m_nCurrentComponent];
        if (!DecodeHuffman(*m_pDcTables[component.m_td], symbol)) {
          return m_nFillStatus == kMarkerMet ? 1 : 0;
        }
        m_nDcSize = static_cast<BYTE>(symbol);
        m_nState = kDcBits;
      }
        [[fallthrough]];
      case kDcBits: {
        int value;
        if (!ReceiveBits(m_nDcSize, value)) return m_nFillStatus == kMarkerMet ? 1 : 0;
        JPEGComponent& component = m_components[m_nCurrentComponent];
        // Wraps rather than overflows on corrupt data.
        component.m_dcPredictor = static_cast<int>(static_cast<uint32_t>(component.m_dcPredictor) +
                                                   static_cast<uint32_t>(Extend(value, m_nDcSize)));
        m_block[0] = component.m_dcPredictor;
        m_bBlockHasAc = 0;
        m_k = 1;
        m_nState = kAcCode;
      }
        [[fallthrough]];
      case kAcCode:
      case kAcBits: {
        const JPEGHuffTable& table = *m_pAcTables[m_components[m_nCurrentComponent].m_ta];
        int k = m_k;
        if (m_nState == kAcBits) {
          int value;
          if (!ReceiveBits(m_nAcSize, value)) return m_nFillStatus == kMarkerMet ? 1 : 0;
          m_block[g_jpegNatural[k]] = Extend(value, m_nAcSize);
          m_bBlockHasAc = 1;
          ++k;
          m_nState = kAcCode;
        }
        while (k < 64) {
          if (m_nBitCount < 32) FillBitBuffer();
          if (m_nBitCount >= 32) {
            k = DecodeAcFast(table, k);
            continue;
          }
          int symbol;
          if (!DecodeHuffman(table, symbol)) {
            m_k = k;
            return m_nFillStatus == kMarkerMet ? 1 : 0;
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
          if (!ReceiveBits(m_nAcSize, value)) {
            m_k = k;
            m_nState = kAcBits;
            return m_nFillStatus == kMarkerMet ? 1 : 0;
          }
          m_block[g_jpegNatural[k]] = Extend(value, m_nAcSize);
          m_bBlockHasAc = 1;
          ++k;
        }
        m_k = k;
        FinishBlock();
        if (FrameComplete()) {
          // The frame's last MCU ends the data; what is left in the bit buffer is padding.
          m_nFillStatus = kMarkerMet;
          m_nBitCount = 0;
          m_bitBuffer = 0;
          return 1;
        }
        break;
      }
      default:
        m_nState = kBlockStart;
        break;
    }
  }
}

// AC coefficients from position k on while a code (at most 17 bits) and its value bits (at most
// 15) are surely at hand, refilling four bytes at a time where they hold no 0xFF. Answers the
// next position, 64 or more when the block is complete.
int CTWJPEG::DecodeAcFast(const JPEGHuffTable& table, int k) {
  uint64_t bits = m_bitBuffer;
  int count = m_nBitCount;
  const BYTE* p = m_pRead;
  const BYTE* end = p + m_nAvailable;
  int* block = m_block;
  int hasAc = 0;
  while (k < 64) {
    if (count < 32) {
      if (end - p < 4) break;
      uint32_t word = (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
      if (HasFF(word)) break;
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
  m_bitBuffer = bits;
  m_nBitCount = count;
  m_nAvailable -= static_cast<int>(p - m_pRead);
  m_pRead = p;
  m_bBlockHasAc |= hasAc;
  return k;
}

void CTWJPEG::FinishBlock() {
  if (m_pfnCoefficientObserver) {
    const JPEGComponent& component = m_components[m_nCurrentComponent];
    m_pfnCoefficientObserver(m_pObserverContext, m_nCurrentComponent, m_nMcuCount,
                             m_nCurrentBlock - component.m_firstBlock, m_block);
  }
  ReconstructBlock();
  m_nCurrentBlock = static_cast<BYTE>((m_nCurrentBlock + 1) % m_nBlocksPerMcu);
  m_nState = kBlockStart;
  if (m_nCurrentBlock == 0) {
    EmitMCU(m_pRows);
    ++m_nMcuCount;
  }
}
