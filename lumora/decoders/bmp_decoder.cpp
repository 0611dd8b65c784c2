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
constexpr DWORD kCompressionNone = 0;            // BI_RGB
constexpr DWORD kCompressionRle8 = 1;            // BI_RLE8
constexpr DWORD kCompressionRle4 = 2;            // BI_RLE4
constexpr DWORD kCompressionBitFields = 3;       // BI_BITFIELDS
constexpr DWORD kCompressionJpeg = 4;            // BI_JPEG
constexpr DWORD kCompressionPng = 5;             // BI_PNG
constexpr DWORD kCompressionAlphaBitFields = 6;  // BI_ALPHABITFIELDS
// 11 to 13: BI_CMYK, BI_CMYKRLE8, BI_CMYKRLE4.
constexpr DWORD kCompressionCmyk = 11;
constexpr DWORD kCompressionCmykRle4 = 13;
// The 40-byte header, the V2 and V3 headers with the colour masks inside, and V4 and V5.
constexpr DWORD kInfoHeaderSizes[] = {40, 52, 56, 108, 124};
// OS/2 2.x headers, whose compression values mean other things.
constexpr DWORD kOs2HeaderShort = 16, kOs2HeaderLong = 64;
// Red, green and blue masks behind a 40-byte header, and an alpha mask after them for
// BI_ALPHABITFIELDS.
constexpr int kMaskBytesAfterHeader = 12;
constexpr int kAlphaMaskBytes = 4;

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

DWORD ReadDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

bool IsPaletteDepth(int bits) { return bits == 1 || bits == 4 || bits == 8; }
bool IsMaskedDepth(int bits) { return bits == 16 || bits == 32; }
bool IsBitFields(DWORD compression) {
  return compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
}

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
  m_headerSize = 0;
  m_bMasks = false;
  m_pixelReader = kUnchosen;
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
  if (size == kCoreHeaderSize) {
    m_state = kCoreHeader;
    return TW_DECODE_MORE;
  }
  if (size == kOs2HeaderShort || size == kOs2HeaderLong) {
    return Refuse("OS/2 2.x BMP is not supported");
  }
  for (DWORD known : kInfoHeaderSizes) {
    if (size == known) {
      m_headerSize = size;
      m_state = kInfoHeader;
      return TW_DECODE_MORE;
    }
  }
  return TW_DECODE_ERROR;
}

int CTWBMP::ReadInfoHeader() {
  int headerSize = static_cast<int>(m_headerSize);
  if (m_input.m_nBuffered < headerSize) return TW_DECODE_MORE;
  const BYTE* header = m_input.m_pCursor;
  int width = static_cast<LONG>(ReadDword(header + 4));
  int height = static_cast<LONG>(ReadDword(header + 8));
  int bits = ReadWord(header + 14);
  DWORD compression = ReadDword(header + 16);
  DWORD coloursUsed = ReadDword(header + 32);
  int status = CheckDepth(bits, compression);
  if (status != TW_DECODE_MORE) return status;
  // The 40-byte header keeps a bit-field file's masks in the bytes behind it.
  int maskBytes = 0;
  if (IsMaskedDepth(bits) && IsBitFields(compression) && headerSize == kInfoHeaderSize) {
    maskBytes =
        kMaskBytesAfterHeader + (compression == kCompressionAlphaBitFields ? kAlphaMaskBytes : 0);
    if (m_input.m_nBuffered < headerSize + maskBytes) return TW_DECODE_MORE;
  }
  int entries = 0;
  if (IsPaletteDepth(bits)) {
    // A larger table never fits the staging buffer, nor byte 0 of the colour table.
    if (coloursUsed > kMaxPaletteEntries) return TW_DECODE_ERROR;
    entries = coloursUsed ? static_cast<int>(coloursUsed) : 1 << bits;
  }
  status = ReadMasks(header, bits, compression);
  if (status != TW_DECODE_MORE) return status;
  // A negative height marks rows stored top down.
  bool topDown = height < 0;
  if (topDown) {
    if (height < -kTWMaxImageDimension) return TW_DECODE_ERROR;
    height = -height;
  }
  status = StartImage(width, height, bits, entries, 4);
  if (status != TW_DECODE_MORE) return status;
  // Compression is judged when the pixels begin, after the header and the colour table.
  m_compression = compression > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(compression);
  m_bTopDown = topDown;
  if (topDown) {
    m_firstRow = 0;
    m_updateRect.bottom = 0;
  }
  Consume(headerSize + maskBytes);
  m_bytesBefore += headerSize + maskBytes;
  ReportHeader();
  return TW_DECODE_MORE;
}

// The depths read, and the kinds of file known but not read, refused with their reason.
int CTWBMP::CheckDepth(int bits, DWORD compression) {
  // A bitmap that wraps a whole JPEG or PNG file (as printers take them) has no rows of its own.
  if (compression == kCompressionJpeg) {
    return Refuse("BMP with embedded JPEG data is not supported");
  }
  if (compression == kCompressionPng) return Refuse("BMP with embedded PNG data is not supported");
  if (bits == 2) return Refuse("BMP of 2 bits per pixel is not supported");
  if (bits == 64) return Refuse("BMP of 64 bits per pixel is not supported");
  if (IsPaletteDepth(bits) || bits == 24 || IsMaskedDepth(bits)) return TW_DECODE_MORE;
  return TW_DECODE_ERROR;
}

// The colour masks of a 16- or 32-bit file: its own for bit fields (alpha is not used), the
// defaults when it is uncompressed. Files of other depths, or other compressions, have none.
int CTWBMP::ReadMasks(const BYTE* header, int bits, DWORD compression) {
  m_bMasks = false;
  if (!IsMaskedDepth(bits)) return TW_DECODE_MORE;
  if (compression == kCompressionNone) {
    m_bMasks = m_bitFields.BuildDefault(bits);
  } else if (IsBitFields(compression)) {
    // 52 bytes and more hold the masks at offset 40; the 40-byte header has them right behind it.
    const BYTE* masks = header + kInfoHeaderSize;
    if (!m_bitFields.Build(bits, ReadDword(masks), ReadDword(masks + 4), ReadDword(masks + 8))) {
      return TW_DECODE_ERROR;
    }
    m_bMasks = true;
  }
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
  m_bitsPerPixel = IsPaletteDepth(fileBits) ? 8 : 24;
  m_stride = stride;
  m_pRows = rows;
  m_pPalette = palette;
  m_paletteEntries = entries;
  m_bytesPerFileByte = fileBits == 1 ? 8 : fileBits == 4 ? 2 : 1;
  m_rowFileBytes = (fileBits * width + 31) / 32 * 4;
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
  if (m_pixelReader == kUnchosen) {
    int status = ChoosePixelReader();
    if (status != TW_DECODE_MORE) return status;
  }
  if (!SkipToPixels()) return TW_DECODE_MORE;
  switch (m_pixelReader) {
    case kMasked:
      return ReadMaskedRows();
    case kRunLength:
      return ReadRunLengthRows();
    default:
      return ReadPlainRows();
  }
}

// By the compression and the depth; what fits none of the readers is refused here, once the
// header and the colour table have been read.
int CTWBMP::ChoosePixelReader() {
  DWORD compression = static_cast<DWORD>(m_compression);
  if (m_bMasks) {
    m_pixelReader = kMasked;
  } else if (compression == kCompressionNone && !IsMaskedDepth(m_fileBits)) {
    m_pixelReader = kPlain;
  } else if ((compression == kCompressionRle8 && m_fileBits == 8) ||
             (compression == kCompressionRle4 && m_fileBits == 4)) {
    m_rle.Start(m_fileBits, m_stride, m_height, m_paletteEntries);
    m_pixelReader = kRunLength;
  } else if (compression >= kCompressionCmyk && compression <= kCompressionCmykRle4) {
    return Refuse("CMYK BMP is not supported");
  } else {
    return TW_DECODE_ERROR;
  }
  return TW_DECODE_MORE;
}

// The pixels start at the file header's offset when that lies beyond the colour table; an offset
// inside the headers is taken to mean the bytes right after them. True once they are due.
bool CTWBMP::SkipToPixels() {
  if (m_pixelOffset > m_bytesBefore) {
    m_skipBytes = m_pixelOffset - m_bytesBefore;
    m_bytesBefore = m_pixelOffset;
  }
  if (m_skipBytes > 0) {
    int skip = static_cast<int>(std::min<DWORD>(m_skipBytes, m_input.m_nBuffered));
    Consume(skip);
    m_skipBytes -= skip;
  }
  return m_skipBytes == 0;
}

bool CTWBMP::FinishRow() {
  ReportRows();
  m_column = 0;
  if (m_bTopDown ? ++m_firstRow == m_height : --m_firstRow < 0) {
    m_state = kComplete;
    return true;
  }
  return false;
}

// Palette and 24-bit rows: every file byte becomes whole output bytes, so any number of buffered
// bytes is taken. m_column counts output bytes.
int CTWBMP::ReadPlainRows() {
  while (m_input.m_nBuffered > 0) {
    int fileColumn = m_column / m_bytesPerFileByte;
    int count = std::min(m_input.m_nBuffered, m_rowFileBytes - fileColumn);
    m_expansion.ExpandBytes(m_pRows + m_column, m_input.m_pCursor, count);
    m_column += count * m_bytesPerFileByte;
    Consume(count);
    if (m_column < m_stride) continue;
    if (FinishRow()) break;
  }
  return TW_DECODE_MORE;
}

// 16- and 32-bit rows, whole pixels at a time, then the row's padding. m_column counts the file
// bytes of the row taken.
int CTWBMP::ReadMaskedRows() {
  int bytesPerPixel = m_bitFields.BytesPerPixel();
  int pixelBytes = m_width * bytesPerPixel;
  while (m_input.m_nBuffered > 0) {
    if (m_column < pixelBytes) {
      int count = std::min(m_input.m_nBuffered, pixelBytes - m_column) / bytesPerPixel;
      if (count == 0) break;  // part of a pixel: it waits for the rest
      m_bitFields.Convert(m_pRows + m_column / bytesPerPixel * 3, m_input.m_pCursor, count);
      Consume(count * bytesPerPixel);
      m_column += count * bytesPerPixel;
    } else {
      int padding = std::min(m_input.m_nBuffered, m_rowFileBytes - m_column);
      Consume(padding);
      m_column += padding;
    }
    if (m_column == m_rowFileBytes && FinishRow()) break;
  }
  return TW_DECODE_MORE;
}

// Each row is reported as soon as its commands are read; the row buffer is cleared behind it, so
// that what the next row's commands pass over is index 0.
int CTWBMP::ReadRunLengthRows() {
  for (;;) {
    int consumed = 0;
    int result = m_rle.Decode(m_pRows, m_input.m_pCursor, m_input.m_nBuffered, consumed);
    Consume(consumed);
    if (result == CTWBmpRleReader::kNeedMore) return TW_DECODE_MORE;
    if (result == CTWBmpRleReader::kBad) return TW_DECODE_ERROR;
    if (FinishRow()) return TW_DECODE_MORE;
    m_rle.ClearRow(m_pRows);
  }
}
