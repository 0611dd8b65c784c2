#include "lumora/decoders/bmp_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The file's records are read field by field from their little-endian bytes, so nothing depends on
// the host's layout or byte order.
constexpr int kFileHeaderSize = 14;  // BITMAPFILEHEADER
constexpr int kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr int kCoreHeaderSize = 12;  // BITMAPCOREHEADER
constexpr int kMaxPaletteEntries = 256;
// biCompression values.
constexpr DWORD kCompressionJpeg = 4;  // BI_JPEG
constexpr DWORD kCompressionPng = 5;   // BI_PNG

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

DWORD ReadDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

bool IsPaletteDepth(int bits) { return bits == 1 || bits == 4 || bits == 8; }

// Bytes of the row buffer: the whole stored row (a multiple of 4 bytes in the file), expanded to
// one byte per pixel for palette files, padding pixels included.
int StrideFor(int width, int bits) {
  switch (bits) {
    case 1:
      return (width + 31) / 32 * 32;
    case 4:
      return (width + 7) / 8 * 8;
    case 8:
      return (width + 3) / 4 * 4;
    default:
      return (3 * width + 3) / 4 * 4;
  }
}

}  // namespace

CTWBMP::CTWBMP(TWImageCallback* pCallback, ULONG userData)
    : CTWStagedDecoder(pCallback, userData, kBufferSize) {
  m_bitsPerPixel = 1;
}

CTWBMP::~CTWBMP() { ReleaseImageBuffers(); }

void CTWBMP::GetUpdateRect(CRect& rect) {
  m_updateRect.right = m_width;
  AdvanceUpdateRect(rect);
}

int CTWBMP::BeginDecompress() {
  ReleaseImageBuffers();
  m_state = kFileHeader;
  m_column = 0;
  ResetImageFields(1);
  m_paletteEntries = 0;
  m_fileBits = 0;
  m_compression = 0;
  m_pixelOffset = 0;
  m_bytesBefore = 0;
  m_skipBytes = 0;
  m_bTopDown = false;
  m_rowFileBytes = 0;
  m_bytesPerFileByte = 1;
  return OpenInput();
}

// One pass: each stage acts only in its state and with its whole structure buffered, so a pass can
// run from the file header to the pixels or stop at any stage to wait for more.
int CTWBMP::Parse() {
  int status = TW_DECODE_MORE;
  if (m_state == kFileHeader && (status = ReadFileHeader()) != TW_DECODE_MORE) return status;
  if (m_state == kHeaderSize && (status = ReadHeaderSize()) != TW_DECODE_MORE) return status;
  if (m_state == kInfoHeader && (status = ReadInfoHeader()) != TW_DECODE_MORE) return status;
  if (m_state == kCoreHeader && (status = ReadCoreHeader()) != TW_DECODE_MORE) return status;
  if (m_state == kQuadTable && (status = ReadColourTable(4)) != TW_DECODE_MORE) return status;
  if (m_state == kTripleTable && (status = ReadColourTable(3)) != TW_DECODE_MORE) return status;
  if (m_state == kPixels && (status = ReadPixels()) != TW_DECODE_MORE) return status;
  if (m_state == kComplete) {
    ReportComplete();
    return TW_DECODE_COMPLETE;
  }
  return TW_DECODE_MORE;
}

int CTWBMP::ReadFileHeader() {
  if (m_input.m_nBuffered < kFileHeaderSize) return TW_DECODE_MORE;
  if (m_input.m_pCursor[0] != 'B' || m_input.m_pCursor[1] != 'M') return TW_DECODE_ERROR;
  m_pixelOffset = ReadDword(m_input.m_pCursor + 10);
  Consume(kFileHeaderSize);
  m_bytesBefore = kFileHeaderSize;
  m_state = kHeaderSize;
  return TW_DECODE_MORE;
}

int CTWBMP::ReadHeaderSize() {
  if (m_input.m_nBuffered < 4) return TW_DECODE_MORE;
  DWORD size = ReadDword(m_input.m_pCursor);
  if (size == kInfoHeaderSize) {
    m_state = kInfoHeader;
  } else if (size == kCoreHeaderSize) {
    m_state = kCoreHeader;
  } else {
    return TW_DECODE_ERROR;
  }
  return TW_DECODE_MORE;
}

int CTWBMP::ReadInfoHeader() {
  if (m_input.m_nBuffered < kInfoHeaderSize) return TW_DECODE_MORE;
  const BYTE* header = m_input.m_pCursor;
  int width = static_cast<LONG>(ReadDword(header + 4));
  int height = static_cast<LONG>(ReadDword(header + 8));
  int bits = ReadWord(header + 14);
  DWORD compression = ReadDword(header + 16);
  DWORD coloursUsed = ReadDword(header + 32);
  // A bitmap that wraps a whole JPEG or PNG file (as printers take them) has no rows of its own.
  if (compression == kCompressionJpeg)
    return Refuse("BMP with embedded JPEG data is not supported");
  if (compression == kCompressionPng) return Refuse("BMP with embedded PNG data is not supported");
  if (!IsPaletteDepth(bits) && bits != 24) return TW_DECODE_ERROR;
  int entries = 0;
  if (IsPaletteDepth(bits)) {
    // A larger table never fits the staging buffer, nor byte 0 of the colour table.
    if (coloursUsed > kMaxPaletteEntries) return TW_DECODE_ERROR;
    entries = coloursUsed ? static_cast<int>(coloursUsed) : 1 << bits;
  }
  // A negative height marks rows stored top down.
  bool topDown = height < 0;
  if (topDown) {
    if (height < -kTWMaxImageDimension) return TW_DECODE_ERROR;
    height = -height;
  }
  int status = StartImage(width, height, bits, entries, 4);
  if (status != TW_DECODE_MORE) return status;
  // Any value but 0 is refused when the pixels begin, after the header and the colour table.
  m_compression = compression > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(compression);
  m_bTopDown = topDown;
  if (topDown) {
    m_firstRow = 0;
    m_updateRect.bottom = 0;
  }
  Consume(kInfoHeaderSize);
  m_bytesBefore += kInfoHeaderSize;
  ReportHeader();
  return TW_DECODE_MORE;
}

int CTWBMP::ReadCoreHeader() {
  if (m_input.m_nBuffered < kCoreHeaderSize) return TW_DECODE_MORE;
  const BYTE* header = m_input.m_pCursor;
  int bits = ReadWord(header + 10);
  if (!IsPaletteDepth(bits) && bits != 24) return TW_DECODE_ERROR;
  int status =
      StartImage(ReadWord(header + 4), ReadWord(header + 6), bits, bits == 24 ? 0 : 1 << bits, 3);
  if (status != TW_DECODE_MORE) return status;
  m_compression = 0;
  Consume(kCoreHeaderSize);
  m_bytesBefore += kCoreHeaderSize;
  ReportHeader();
  return TW_DECODE_MORE;
}

// Sizes, buffers and the next state for a header that has been read; nothing is consumed here, so
// a refused header leaves the state as it was.
int CTWBMP::StartImage(int width, int height, int fileBits, int entries, int tableEntrySize) {
  // A width of 0 would give a row buffer of no bytes that the pixels overrun.
  if (width <= 0 || height <= 0 || width > kTWMaxImageDimension || height > kTWMaxImageDimension) {
    return TW_DECODE_ERROR;
  }
  int stride = StrideFor(width, fileBits);
  BYTE* rows = new (std::nothrow) BYTE[stride]();
  if (!rows) return TW_DECODE_ERROR;
  BYTE* palette = nullptr;
  if (entries > 0) {
    palette = new (std::nothrow) BYTE[3 * entries + 1]();
    if (!palette) {
      delete[] rows;
      return TW_DECODE_ERROR;
    }
    palette[0] = static_cast<BYTE>(entries - 1);
  }
  m_width = width;
  m_height = height;
  m_fileBits = fileBits;
  m_bitsPerPixel = fileBits == 24 ? 24 : 8;
  m_stride = stride;
  m_pRows = rows;
  m_pPalette = palette;
  m_paletteEntries = entries;
  m_bytesPerFileByte = fileBits == 1 ? 8 : fileBits == 4 ? 2 : 1;
  m_rowFileBytes = stride / m_bytesPerFileByte;
  m_firstRow = height - 1;
  m_updateRect.right = width;
  m_updateRect.bottom = height - 1;
  m_expansion.Build(fileBits, entries);

  if (entries > 0) {
    m_state = tableEntrySize == 4 ? kQuadTable : kTripleTable;
  } else {
    m_state = kPixels;
  }
  return TW_DECODE_MORE;
}

int CTWBMP::ReadColourTable(int entrySize) {
  int tableBytes = entrySize * m_paletteEntries;
  if (m_input.m_nBuffered < tableBytes) return TW_DECODE_MORE;
  m_pPalette[0] = static_cast<BYTE>(m_paletteEntries - 1);
  const BYTE* entry = m_input.m_pCursor;
  for (int k = 0; k < m_paletteEntries; ++k, entry += entrySize) {
    std::memcpy(m_pPalette + 1 + 3 * k, entry, 3);  // blue, green, red; a fourth byte is skipped
  }
  Consume(tableBytes);
  m_bytesBefore += tableBytes;
  m_state = kPixels;
  return TW_DECODE_MORE;
}

int CTWBMP::ReadPixels() {
  if (m_compression != 0) return TW_DECODE_ERROR;
  // The pixels start at the file header's offset when that lies beyond the colour table; an
  // offset inside the headers is taken to mean the bytes right after them.
  if (m_pixelOffset > m_bytesBefore) {
    m_skipBytes = m_pixelOffset - m_bytesBefore;
    m_bytesBefore = m_pixelOffset;
  }
  if (m_skipBytes > 0) {
    int skip = static_cast<int>(std::min<DWORD>(m_skipBytes, m_input.m_nBuffered));
    Consume(skip);
    m_skipBytes -= skip;
    if (m_skipBytes > 0) return TW_DECODE_MORE;
  }
  while (m_input.m_nBuffered > 0) {
    int fileColumn = m_column / m_bytesPerFileByte;
    int count = std::min(m_input.m_nBuffered, m_rowFileBytes - fileColumn);
    m_expansion.ExpandBytes(m_pRows + m_column, m_input.m_pCursor, count);
    m_column += count * m_bytesPerFileByte;
    Consume(count);
    if (m_column < m_stride) continue;
    ReportRows();
    m_column = 0;
    if (m_bTopDown ? ++m_firstRow == m_height : --m_firstRow < 0) {
      m_state = kComplete;
      break;
    }
  }
  return TW_DECODE_MORE;
}
