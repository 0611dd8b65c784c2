#include "lumora/decoders/xbm_decoder.h"

#include <cstring>
#include <new>

namespace {

// An underscore needs this many characters buffered before its macro is matched and its number
// read, so that a number is never read cut off by the end of a block.
constexpr int kMacroLookahead = 20;
// An "x" needs itself and up to four hex digits buffered.
constexpr int kValueLookahead = 5;

bool IsHexDigit(BYTE c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Any character converts: 0-9 and a-f as usual, everything else by its distance from 'A', so that
// upper-case digits come out right and junk gives junk without being refused.
int DigitValue(BYTE c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

BYTE HexByte(const BYTE* digits) {
  unsigned high = static_cast<unsigned>(DigitValue(digits[0])) << 4;
  unsigned low = static_cast<unsigned>(DigitValue(digits[1]));
  return static_cast<BYTE>((high & 0xFF) | low);
}

// Reads a decimal the way atoi does, but only within [text, end), so the result never depends on
// how the input was split, and saturating instead of overflowing.
int ReadDecimal(const BYTE* text, const BYTE* end) {
  while (text < end && (*text == ' ' || (*text >= '\t' && *text <= '\r'))) ++text;
  bool negative = false;
  if (text < end && (*text == '+' || *text == '-')) negative = *text++ == '-';
  long long value = 0;
  while (text < end && *text >= '0' && *text <= '9') {
    if (value < (1LL << 40)) value = value * 10 + (*text - '0');
    ++text;
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (value < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<int>(value);
}

}  // namespace

CTWXBM::CTWXBM(TWImageCallback* pCallback, ULONG userData)
    : CTWStagedDecoder(pCallback, userData, kBufferSize) {
  m_bitsPerPixel = 1;
}

CTWXBM::~CTWXBM() { ReleaseImageBuffers(); }

void CTWXBM::GetUpdateRect(CRect& rect) { AdvanceUpdateRect(rect); }

int CTWXBM::BeginDecompress() {
  ReleaseImageBuffers();
  m_parseFlags = 0;
  m_rowPos = 0;
  ResetImageFields(1);
  return OpenInput();
}

int CTWXBM::Parse() {
  if (m_parseFlags < (kWidthRead | kHeightRead)) {
    if (ScanMacros() != TW_DECODE_MORE) return TW_DECODE_ERROR;
    if (m_parseFlags < (kWidthRead | kHeightRead)) return TW_DECODE_MORE;
  }
  if (m_parseFlags == (kWidthRead | kHeightRead)) {
    int status = StartRows();
    if (status != TW_DECODE_MORE) return status;
  }
  if (m_parseFlags == (kWidthRead | kHeightRead | kHeaderReported)) FindBrace();
  if (m_parseFlags == (kWidthRead | kHeightRead | kHeaderReported | kBraceFound)) ScanValues();
  if (m_parseFlags & kFinished) {
    ReportComplete();
    return TW_DECODE_COMPLETE;
  }
  return TW_DECODE_MORE;
}

int CTWXBM::ScanMacros() {
  while (m_input.m_nBuffered > 0 && m_parseFlags < (kWidthRead | kHeightRead)) {
    if (*m_input.m_pCursor == '_') {
      if (m_input.m_nBuffered < kMacroLookahead) return TW_DECODE_MORE;
      const BYTE* windowEnd = m_input.m_pCursor + kMacroLookahead;
      if (std::memcmp(m_input.m_pCursor, "_width ", 7) == 0) {
        Consume(7);
        m_width = ReadDecimal(m_input.m_pCursor, windowEnd);
        m_updateRect.right = m_width;
        m_parseFlags |= kWidthRead;
      } else if (std::memcmp(m_input.m_pCursor, "_height ", 8) == 0) {
        Consume(8);
        m_height = ReadDecimal(m_input.m_pCursor, windowEnd);
        m_parseFlags |= kHeightRead;
      }
    }
    // The number's own characters are passed over one by one after a match.
    Consume(1);
  }
  return TW_DECODE_MORE;
}

int CTWXBM::StartRows() {
  // A size of 0 or less (a macro without digits reads as 0) would leave the row buffer too small
  // for the values; refuse it, and sizes no real bitmap has.
  if (m_width <= 0 || m_height <= 0 || m_width > kTWMaxImageDimension ||
      m_height > kTWMaxImageDimension) {
    return TW_DECODE_ERROR;
  }
  m_stride = (m_width + 7) / 8;
  m_pRows = new (std::nothrow) BYTE[m_stride]();
  if (!m_pRows) return TW_DECODE_ERROR;
  ReportHeader();
  m_parseFlags |= kHeaderReported;
  return TW_DECODE_MORE;
}

void CTWXBM::FindBrace() {
  const void* brace = std::memchr(m_input.m_pCursor, '{', m_input.m_nBuffered);
  if (!brace) {
    Consume(m_input.m_nBuffered);
    return;
  }
  Consume(static_cast<int>(static_cast<const BYTE*>(brace) - m_input.m_pCursor));
  m_parseFlags |= kBraceFound;
}

void CTWXBM::ScanValues() {
  while (m_input.m_nBuffered > 0 && !(m_parseFlags & kFinished)) {
    BYTE c = *m_input.m_pCursor;
    if (c == '}') {
      m_parseFlags |= kFinished;
    } else if (c == 'x') {
      if (m_input.m_nBuffered < kValueLookahead) return;
      Consume(1);
      StoreByte(HexByte(m_input.m_pCursor));
      Consume(2);
      if (IsHexDigit(*m_input.m_pCursor) && !(m_parseFlags & kFinished)) {
        StoreByte(HexByte(m_input.m_pCursor));
        Consume(2);
      }
    } else {
      Consume(1);
    }
  }
}

void CTWXBM::StoreByte(BYTE value) {
  m_pRows[m_rowPos++] = value;
  if (m_rowPos < m_stride) return;
  ReportRows();
  m_rowPos = 0;
  ++m_firstRow;
  if (m_firstRow == m_height) m_parseFlags |= kFinished;
}
