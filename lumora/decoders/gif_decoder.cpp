#include "lumora/decoders/gif_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr int kSignatureSize = 6;
constexpr int kScreenSize = 7;
// The separator, the nine bytes of the image descriptor and the minimum code size behind them.
constexpr int kDescriptorSize = 11;
// The colour table always has room for 256 entries, so that an index past the file's table reads
// black instead of past the allocation; byte 0 still gives the file's own number of entries.
constexpr int kPaletteBytes = 1 + 3 * 256;

// Interlace passes (GIF89a appendix E): first line, line increment and lines each row fills.
constexpr int kPassFirstLine[4] = {0, 4, 2, 1};
constexpr int kPassIncrement[4] = {8, 8, 4, 2};
constexpr int kPassRepeat[4] = {8, 4, 2, 1};

int ReadWord(const BYTE* p) { return p[0] | (p[1] << 8); }

// Eight bytes as a little-endian number, in one load where the machine allows it.
uint64_t ReadLittleEndian64(const BYTE* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// What DecodeSlowCode leaves the loop to do, besides status 4.
enum { kGoOn = 0, kStop = -1 };

bool SameIgnoringCase(const BYTE* data, const char* text, int count) {
  for (int i = 0; i < count; ++i) {
    BYTE c = data[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<BYTE>(c - 'A' + 'a');
    BYTE t = static_cast<BYTE>(text[i]);
    if (t >= 'A' && t <= 'Z') t = static_cast<BYTE>(t - 'A' + 'a');
    if (c != t) return false;
  }
  return true;
}

}  // namespace

CTWGIF::CTWGIF(TWImageCallback* pCallback, ULONG userData) : CTWImageDecoder(pCallback, userData) {}

CTWGIF::~CTWGIF() { ReleaseBuffers(); }

void CTWGIF::ReleaseBuffers() {
  m_table.Release();
  ReleaseImageBuffers();
}

void CTWGIF::GetUpdateRect(CRect& rect) { AdvanceUpdateRect(rect); }

int CTWGIF::BeginDecompress() {
  ReleaseBuffers();
  ResetImageFields(0);
  m_state = kSignature;
  m_pBits = m_hold;
  m_bitsHeld = m_heldBytes = m_blockLeft = 0;
  m_maxLiteral = m_globalColours = m_localColours = 0;
  m_clearCode = m_endCode = m_firstFreeCode = 0;
  m_initialCodeSize = m_codeLimit = m_codeSize = m_nextCode = m_codeMask = 0;
  m_column = m_pass = m_bitOffset = 0;
  m_interlaced = m_hasGlobalColours = 0;
  m_extState = kExtBetween;
  m_resetPending = 1;
  m_code = m_oldCode = m_growAt = m_oldLength = 0;
  m_nOut = m_nRowStart = 0;
  return TW_DECODE_MORE;
}

int CTWGIF::EndDecompress() {
  ReleaseBuffers();
  ConcludeAtEnd();
  return TW_DECODE_MORE;
}

int CTWGIF::Fail(int status, int state) {
  m_state = state;
  return Conclude(status);
}

int CTWGIF::Decompress(const void* pData, LONG length) {
  if (FinalStatus()) return FinalStatus();
  if (!pData || length <= 0) return TW_DECODE_MORE;
  const BYTE* p = static_cast<const BYTE*>(pData);
  const BYTE* end = p + length;
  int status = TW_DECODE_MORE;
  // Each state hands over to a later one in this order, so one call can pass through several.
  if (m_state == kBetweenBlocks) status = HandleBetweenBlocks(p, end);
  if (status == TW_DECODE_MORE && m_state == kSignature) status = HandleSignature(p, end);
  if (status == TW_DECODE_MORE && m_state == kScreen) status = HandleScreen(p, end);
  if (status == TW_DECODE_MORE && m_state == kGlobalColours) status = HandleGlobalColours(p, end);
  if (status == TW_DECODE_MORE && m_state == kExtensions) status = HandleExtensions(p, end);
  if (status == TW_DECODE_MORE && m_state == kImageDescriptor) {
    status = HandleImageDescriptor(p, end);
  }
  if (status == TW_DECODE_MORE && m_state == kLocalColours) status = HandleLocalColours(p, end);
  if (status == TW_DECODE_MORE && m_state == kImageData) status = HandleImageData(p, end);
  return status;
}

// Answers the structure of `count` bytes once it is whole, from the block when it lies there
// entirely, else from m_hold; null (with everything taken into m_hold) while it is still cut off.
const BYTE* CTWGIF::Collect(int count, const BYTE*& p, const BYTE* end) {
  int available = static_cast<int>(end - p);
  if (m_heldBytes + available < count) {
    std::memcpy(m_hold + m_heldBytes, p, available);
    m_heldBytes += available;
    p = end;
    return nullptr;
  }
  if (m_heldBytes == 0) {
    const BYTE* whole = p;
    p += count;
    return whole;
  }
  int take = count - m_heldBytes;
  std::memcpy(m_hold + m_heldBytes, p, take);
  p += take;
  m_heldBytes = 0;
  return m_hold;
}

int CTWGIF::NextBlockCheck(const BYTE* p, const BYTE* end) {
  m_state = kBetweenBlocks;
  if (p == end) return TW_DECODE_MORE;
  return HandleBetweenBlocks(p, end);
}

int CTWGIF::HandleBetweenBlocks(const BYTE*& p, const BYTE* end) {
  if (p == end) return TW_DECODE_MORE;
  if (*p == ',') {
    m_state = kImageDescriptor;
  } else if (*p == '!') {
    m_state = kExtensions;
  } else {
    return Fail(TW_DECODE_ERROR, kBetweenBlocks);
  }
  return TW_DECODE_MORE;
}

int CTWGIF::HandleSignature(const BYTE*& p, const BYTE* end) {
  const BYTE* signature = Collect(kSignatureSize, p, end);
  if (!signature) return TW_DECODE_MORE;
  if (!SameIgnoringCase(signature, "GIF87a", kSignatureSize) &&
      !SameIgnoringCase(signature, "GIF89a", kSignatureSize)) {
    return Fail(TW_DECODE_ERROR, kFinished);
  }
  m_state = kScreen;
  return TW_DECODE_MORE;
}

int CTWGIF::HandleScreen(const BYTE*& p, const BYTE* end) {
  const BYTE* screen = Collect(kScreenSize, p, end);
  if (!screen) return TW_DECODE_MORE;
  // Screen size, background colour and aspect ratio are not used.
  int entries = 1 << ((screen[4] & 7) + 1);
  m_maxLiteral = entries - 1;
  if (screen[4] & 0x80) {
    m_hasGlobalColours = 1;
    m_globalColours = entries;
    m_state = kGlobalColours;
    return TW_DECODE_MORE;
  }
  m_globalColours = 0;
  return NextBlockCheck(p, end);
}

int CTWGIF::HandleGlobalColours(const BYTE*& p, const BYTE* end) {
  const BYTE* table = Collect(3 * m_globalColours, p, end);
  if (!table) return TW_DECODE_MORE;
  if (!StoreColourTable(table, m_globalColours)) return Fail(TW_DECODE_ERROR, kFinished);
  return NextBlockCheck(p, end);
}

// A table of red, green, blue entries as the colour table; a local table replaces the global one
// whole, so that an index past it reads black, as past any table.
bool CTWGIF::StoreColourTable(const BYTE* table, int entries) {
  if (!m_pPalette) m_pPalette = new (std::nothrow) BYTE[kPaletteBytes];
  if (!m_pPalette) return false;
  std::memset(m_pPalette, 0, kPaletteBytes);
  m_pPalette[0] = static_cast<BYTE>(entries - 1);
  for (int i = 0; i < entries; ++i) {
    m_pPalette[1 + 3 * i] = table[3 * i + 2];
    m_pPalette[2 + 3 * i] = table[3 * i + 1];
    m_pPalette[3 + 3 * i] = table[3 * i];
  }
  return true;
}

int CTWGIF::HandleExtensions(const BYTE*& p, const BYTE* end) {
  while (m_state == kExtensions) {
    int status = TW_DECODE_MORE;
    switch (m_extState) {
      case kExtBetween:
        // Zero bytes between blocks are passed over, whatever wrote them.
        while (p < end && *p == 0) ++p;
        if (p == end) return TW_DECODE_MORE;
        if (*p == ',') {
          m_state = kImageDescriptor;
        } else if (*p == '!') {
          ++p;
          m_extState = kExtLabel;
        } else {
          return Fail(TW_DECODE_ERROR, kBetweenBlocks);
        }
        break;
      case kExtLabel:
        if (p == end) return TW_DECODE_MORE;
        m_extState = *p == 0xFE ? kExtSkipRest : *p == 0xF9 ? kExtGraphicControl : kExtSkipFirst;
        ++p;
        break;
      case kExtGraphicControl:
        status = HandleGraphicControl(p, end);
        break;
      default:
        status = SkipSubBlocks(p, end, m_extState == kExtSkipFirst);
        break;
    }
    if (status != TW_DECODE_MORE || (p == end && m_extState != kExtBetween)) return status;
  }
  return TW_DECODE_MORE;
}

int CTWGIF::HandleGraphicControl(const BYTE*& p, const BYTE* end) {
  if (m_blockLeft == 0) {
    if (p == end) return TW_DECODE_MORE;
    m_blockLeft = *p++;
    // A first sub-block of length 0 is already the extension's terminator.
    if (m_blockLeft == 0) {
      m_extState = kExtBetween;
      return TW_DECODE_MORE;
    }
  }
  const BYTE* block = Collect(m_blockLeft, p, end);
  if (!block) return TW_DECODE_MORE;
  // The index is the fourth byte; a sub-block too short to hold it gives none.
  if (m_blockLeft >= 4 && (block[0] & 1)) m_transparentIndex = block[3];
  m_blockLeft = 0;
  m_extState = kExtSkipRest;
  return TW_DECODE_MORE;
}

// Passes over sub-blocks by their lengths up to the terminator, whatever their data holds.
int CTWGIF::SkipSubBlocks(const BYTE*& p, const BYTE* end, bool firstOnly) {
  while (p < end) {
    if (m_blockLeft == 0) {
      m_blockLeft = *p++;
      if (m_blockLeft == 0) {
        m_extState = kExtBetween;
        return TW_DECODE_MORE;
      }
    }
    int skip = std::min(static_cast<int>(end - p), m_blockLeft - m_heldBytes);
    p += skip;
    m_heldBytes += skip;
    if (m_heldBytes < m_blockLeft) return TW_DECODE_MORE;
    m_heldBytes = 0;
    m_blockLeft = 0;
    m_extState = kExtSkipRest;
    if (firstOnly) return TW_DECODE_MORE;
  }
  return TW_DECODE_MORE;
}

bool CTWGIF::MakeDefaultPalette() {
  m_pPalette = new (std::nothrow) BYTE[kPaletteBytes]();
  if (!m_pPalette) return false;
  int entries = 1 << std::min(m_initialCodeSize - 1, 8);
  m_pPalette[0] = static_cast<BYTE>(entries - 1);
  for (int i = 0; i < entries; ++i) {
    BYTE grey = static_cast<BYTE>(entries == 1 ? 0 : i * 255 / (entries - 1));
    std::memset(m_pPalette + 1 + 3 * i, grey, 3);
  }
  return true;
}

int CTWGIF::HandleImageDescriptor(const BYTE*& p, const BYTE* end) {
  const BYTE* d = Collect(kDescriptorSize, p, end);
  if (!d) return TW_DECODE_MORE;
  if (d[0] != ',') return Fail(TW_DECODE_ERROR, kFinished);
  // Left and top (bytes 1 to 4) are not used.
  int width = ReadWord(d + 5);
  int height = ReadWord(d + 7);
  // A size of 0 would never complete a row.
  if (width == 0 || height == 0) return Fail(TW_DECODE_ERROR, kFinished);
  m_width = width;
  m_height = height;
  m_updateRect.right = m_width;
  if (d[9] & 0x40) {
    m_interlaced = 1;
    m_repeatCount = kPassRepeat[0];
  }
  if (!(d[9] & 0x80)) return StartImageData(d[10]);
  // With a local colour table the eleventh byte is the table's first, and the minimum code size
  // follows the table: the byte goes back to the holding area, where the table is collected.
  m_localColours = 1 << ((d[9] & 7) + 1);
  m_hold[0] = d[10];
  m_heldBytes = 1;
  m_state = kLocalColours;
  return TW_DECODE_MORE;
}

int CTWGIF::HandleLocalColours(const BYTE*& p, const BYTE* end) {
  const BYTE* table = Collect(3 * m_localColours + 1, p, end);
  if (!table) return TW_DECODE_MORE;
  if (!StoreColourTable(table, m_localColours)) return Fail(TW_DECODE_ERROR, kFinished);
  return StartImageData(table[3 * m_localColours]);
}

int CTWGIF::StartImageData(int minCodeSize) {
  // A code size above 11 leaves no room for the clear code in 12-bit codes.
  if (minCodeSize > kMaxMinCodeSize) return Fail(TW_DECODE_ERROR, kFinished);
  m_bitsPerPixel = 8;
  m_stride = (m_width + 3) & ~3;
  m_rowCount = 1;
  m_pRows = new (std::nothrow) BYTE[m_stride]();
  if (!m_pRows || !m_table.Allocate(m_width, m_height)) return Fail(TW_DECODE_ERROR, kFinished);

  m_clearCode = 1 << minCodeSize;
  m_endCode = m_clearCode + 1;
  m_firstFreeCode = m_clearCode + 2;
  m_initialCodeSize = m_codeSize = minCodeSize + 1;
  m_codeLimit = 1 << m_codeSize;
  m_codeMask = m_codeLimit - 1;
  // The data decodes as if it began with a clear code.
  m_nextCode = kTableSize;
  m_growAt = 0;
  // Every code below the clear code stands for itself, whatever the colour table's size, so that
  // no such code is ever looked up in the string table.
  m_maxLiteral = m_clearCode - 1;
  m_table.Start(m_clearCode);
  m_nOut = m_nRowStart = CTWGifStringTable::kHistoryStart;
  if (!m_pPalette && !MakeDefaultPalette()) return Fail(TW_DECODE_ERROR, kFinished);

  m_state = kImageData;
  ReportHeader();
  return TW_DECODE_MORE;
}

void CTWGIF::AppendCompressed(const BYTE* data, int count) {
  std::memcpy(m_hold + m_heldBytes, data, count);
  m_heldBytes += count;
  m_bitsHeld += 8 * count;
}

// Moves the bytes that still hold unread bits to the front of m_hold; m_bitOffset stays.
void CTWGIF::KeepUnreadBits() {
  int bytes = (m_bitOffset + m_bitsHeld + 7) / 8;
  std::memmove(m_hold, m_pBits, bytes);
  m_heldBytes = bytes;
  m_pBits = m_hold;
}

int CTWGIF::HandleImageData(const BYTE*& p, const BYTE* end) {
  if (p == end) return TW_DECODE_MORE;
  int n = m_blockLeft;
  if (n == 0) n = *p++;
  while (n != 0) {
    int available = static_cast<int>(end - p);
    if (available < n) {
      AppendCompressed(p, available);
      m_blockLeft = n - available;
      p = end;
      return TW_DECODE_MORE;
    }
    AppendCompressed(p, n);
    p += n;
    m_blockLeft = 0;
    m_pBits = m_hold;
    int status = RunLzw();
    if (status != TW_DECODE_MORE) return Fail(status, kImageData);
    KeepUnreadBits();
    if (p == end) return TW_DECODE_MORE;
    n = *p++;
  }
  // The block terminator ends the image; a later image and the trailer are never read. This call
  // still answers 3, the following ones 1.
  ReportComplete();
  m_state = kFinished;
  Conclude(TW_DECODE_COMPLETE);
  return TW_DECODE_MORE;
}

// Decodes every whole code held, resuming where the previous sub-block left off. Each code is
// processed completely before the next is read, so a return never leaves one half done.
//
// The loop keeps the fields in locals, which the compiler can hold in registers although pixels
// are written through a byte pointer, and handles only the common code: one whose string lies in
// the window and ends before the row does. Everything else goes through DecodeSlowCode on the
// fields, with the locals stored before and loaded after.
int CTWGIF::RunLzw() {
  // Data after the end code is passed over until the block terminator.
  if (m_code == m_endCode) {
    m_bitsHeld = 0;
    m_bitOffset = 0;
    return TW_DECODE_MORE;
  }
  BYTE* const window = m_table.m_pWindow;
  int next, old, oldLength;
  DWORD out, rowLast;
  auto load = [&] {
    next = m_nextCode;
    old = m_oldCode;
    oldLength = m_oldLength;
    out = m_nOut;
    rowLast = m_nRowStart + static_cast<DWORD>(m_width) - 1;
  };
  auto store = [&] {
    m_nextCode = next;
    m_oldCode = old;
    m_oldLength = oldLength;
    m_nOut = out;
  };
  load();

  // A code is the m_codeSize bits at bit `at` of m_hold, least significant first, read with one
  // 64-bit load; the bytes read ahead lie inside m_hold, behind its sub-block. The code size and
  // mask and the end of the bits are read from the fields, which leaves the registers to what
  // changes with every code.
  const unsigned first = static_cast<unsigned>(8 * (m_pBits - m_hold) + m_bitOffset);
  m_bitsEnd = first + static_cast<unsigned>(m_bitsHeld);
  unsigned at = first;
  int code = m_code;
  int status = TW_DECODE_MORE;
  bool stopped = false;

  while (at + m_codeSize <= m_bitsEnd) {
    code = static_cast<int>((ReadLittleEndian64(m_hold + (at >> 3)) >> (at & 7)) & m_codeMask);
    at += m_codeSize;

    // A string that reaches the row's last pixel, and with kNoSpan (which no row is as wide as)
    // one that is not in the window, goes the slow way.
    DWORD span = m_table.m_span[code];
    if (out + span >= rowLast) {
      store();
      int result = DecodeSlowCode(code);
      load();
      if (result == kGoOn) continue;
      if (result == kStop) {
        stopped = true;
        code = m_endCode;
      } else {
        status = result;
      }
      break;
    }
    DWORD length = span + 1;
    TWCopyString(window + out, window + m_table.m_pos[code], static_cast<int>(length));
    // The new string is the previous one and this one's first pixel, which follow each other in
    // the window. A fresh table or a full one puts it in the spare slot.
    m_table.Define(next, out - oldLength, oldLength + 1, old);
    next += next < kTableSize;
    old = code;
    oldLength = static_cast<int>(length);
    out += length;
    if (next >= m_growAt) {
      store();
      GrowCodes();
      load();
    }
  }

  store();
  m_code = code;
  m_column = static_cast<int>(m_nOut - m_nRowStart);
  if (stopped) {
    m_bitsHeld = 0;
    m_bitOffset = 0;
  } else {
    m_pBits = m_hold + (at >> 3);
    m_bitOffset = static_cast<int>(at & 7);
    m_bitsHeld = static_cast<int>(m_bitsEnd - at);
  }
  return status;
}

// One code that the loop does not handle, processed on the fields: answers kGoOn, kStop after the
// end code or the last row, or status 4.
int CTWGIF::DecodeSlowCode(int code) {
  if (code == m_clearCode) {
    ClearTable();
    return kGoOn;
  }
  if (code == m_endCode) return kStop;
  // The first code of a fresh table must be a pixel: nothing is defined to refer to.
  if (m_resetPending ? code > m_maxLiteral : code > m_nextCode) return TW_DECODE_CORRUPT;
  DWORD start = m_nOut;
  int length = EmitSlow(code);
  if (!m_resetPending) {
    m_table.Define(m_nextCode, start - m_oldLength, m_oldLength + 1, m_oldCode);
    m_nextCode += m_nextCode < kTableSize;
  }
  m_oldCode = code;
  m_oldLength = length;
  m_nOut += static_cast<DWORD>(length);
  if (m_nextCode >= m_growAt) GrowCodes();
  // Every line is reported: the rest of the data has nowhere to go and is passed over unread up
  // to the block terminator, as after the end code.
  return FinishRows() ? kGoOn : kStop;
}

// Writes the string of `code` at m_nOut; answers its length.
int CTWGIF::EmitSlow(int code) {
  BYTE* window = m_table.m_pWindow;
  int span = m_table.m_span[code];
  if (m_resetPending || (code != m_nextCode && span != CTWGifStringTable::kNoSpan)) {
    TWCopyString(window + m_nOut, window + m_table.m_pos[code], span + 1);
    return span + 1;
  }
  if (code == m_nextCode) {
    // The string being defined: the previous string followed by its own first pixel.
    DWORD previous = m_nOut - m_oldLength;
    TWCopyString(window + m_nOut, window + previous, m_oldLength);
    window[m_nOut + m_oldLength] = window[previous];
    return m_oldLength + 1;
  }
  return m_table.Spell(code, m_nOut);
}

void CTWGIF::ClearTable() {
  if (!m_resetPending) m_table.Forget(m_firstFreeCode, m_nextCode);
  m_codeSize = m_initialCodeSize;
  m_codeLimit = 1 << m_codeSize;
  m_codeMask = m_codeLimit - 1;
  m_nextCode = kTableSize;
  m_growAt = 0;
  m_resetPending = 1;
}

// After each code: a fresh table now has its first string, and the code size grows by one bit
// when the next free code no longer fits. With the table full no entry is added and the size
// stays at 12 until a clear code.
void CTWGIF::GrowCodes() {
  if (m_resetPending) {
    m_resetPending = 0;
    m_nextCode = m_firstFreeCode;
  }
  if (m_nextCode >= m_codeLimit && m_codeSize < kMaxCodeSize) {
    ++m_codeSize;
    m_codeLimit <<= 1;
    m_codeMask = m_codeLimit - 1;
  }
  m_growAt = m_codeSize < kMaxCodeSize ? m_codeLimit : kTableSize + 1;
}

// Reports the rows the output has completed; false once every line is reported. Pixels past the
// last row (or past the last interlace pass) have no line to go to and are dropped. The window
// slides when the row being built could run past its end.
bool CTWGIF::FinishRows() {
  DWORD width = static_cast<DWORD>(m_width);
  while (m_nOut >= m_nRowStart + width) {
    // Handed over in the row buffer, which stays where it was at the header for the whole image,
    // while the window slides.
    std::memcpy(m_pRows, m_table.m_pWindow + m_nRowStart, width);
    RowComplete();
    if (!RowsRemain()) return false;
    m_nRowStart += width;
  }
  if (!m_table.Fits(m_nRowStart + width)) {
    DWORD keepFrom = std::min(m_nRowStart, m_nOut - CTWGifStringTable::kKeep);
    DWORD shift = m_table.Slide(keepFrom, m_nOut);
    m_nOut -= shift;
    m_nRowStart -= shift;
  }
  return true;
}

void CTWGIF::RowComplete() {
  ReportRows();
  m_column = 0;
  if (!m_interlaced) {
    ++m_firstRow;
    return;
  }
  m_firstRow += kPassIncrement[m_pass];
  // A pass whose first line lies past the bottom is passed over; after the last pass none follows.
  while (m_firstRow >= m_height && m_pass < 3) {
    ++m_pass;
    m_firstRow = kPassFirstLine[m_pass];
    m_repeatCount = kPassRepeat[m_pass];
  }
}
