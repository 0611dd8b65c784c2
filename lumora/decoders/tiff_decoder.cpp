#include "lumora/decoders/tiff_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lumora/decoders/tiff_libtiff_reader.h"
#include "lumora/decoders/tiff_row_kernels.h"

namespace {

// TIFF 6.0 field types and tags this decoder reads.
constexpr int kTypeShort = 3;
constexpr int kTypeLong = 4;

constexpr int kTagImageWidth = 256;
constexpr int kTagImageLength = 257;
constexpr int kTagBitsPerSample = 258;
constexpr int kTagCompression = 259;
constexpr int kTagPhotometric = 262;
constexpr int kTagStripOffsets = 273;
constexpr int kTagRowsPerStrip = 278;
constexpr int kTagPlanarConfiguration = 284;
constexpr int kTagColorMap = 320;

constexpr int kLittleEndian = 0x4949;  // "II"
constexpr int kBigEndian = 0x4D4D;     // "MM"
constexpr int kHeaderSize = 8;
constexpr int kEntrySize = 12;
// Three 16-bit values per colour and at most 256 colours, the size byte 0 of the table can give.
constexpr DWORD kMaxColorMapValues = 768;

bool IsIndexDepth(int bits) { return bits == 1 || bits == 4 || bits == 8; }

// Decode's answer when something the file refers to lies past the end of the data: the file was
// cut short, which is no fault in what arrived. No decoder status is 0.
constexpr int kDataEnded = 0;

}  // namespace

CTWTIFF::CTWTIFF(TWImageCallback* pCallback, ULONG userData)
    : CTWImageDecoder(pCallback, userData) {
  m_bitsPerPixel = 1;
}

CTWTIFF::~CTWTIFF() { ReleaseImageBuffers(); }

void CTWTIFF::Reset() {
  ReleaseImageBuffers();
  ResetImageFields(1);
  m_tagFlags = 0;
  m_byteOrder = 0;
  m_photometric = -1;
  m_pixelBits = 1;
  m_compression = 1;
  m_pStripOffsets = nullptr;
  m_stripCount = 0;
  m_stripOffsetType = 0;
  m_rowsPerStrip = kNoRowsPerStrip;
  m_pFile = nullptr;
  m_fileSize = 0;
  m_bCollecting = false;
  m_endStatus = TW_DECODE_ERROR;
  m_bPhotometricSeen = false;
  m_bStripOffsetsSeen = false;
  m_bPastEnd = false;
  m_paletteEntries = 0;
  m_fileRowBytes = 0;
  m_rowsInData = 0;
  m_bRowsInPlace = false;
}

void CTWTIFF::GetUpdateRect(CRect& rect) { AdvanceUpdateRect(rect); }

int CTWTIFF::BeginDecompress() {
  Reset();
  if (!m_chunks.Start()) return TW_DECODE_ERROR;
  m_bCollecting = true;
  return TW_DECODE_MORE;
}

int CTWTIFF::Decompress(const void* pData, LONG length) {
  if (!m_bCollecting) return TW_DECODE_ERROR;
  if (FinalStatus()) return FinalStatus();
  if (!pData || length <= 0) return TW_DECODE_MORE;
  // A block that could not be stored leaves a hole in the file: nothing after it may be decoded.
  bool stored = m_chunks.Append(static_cast<const BYTE*>(pData), static_cast<size_t>(length));
  return Conclude(stored ? TW_DECODE_MORE : TW_DECODE_ERROR);
}

int CTWTIFF::EndDecompress() {
  // A second call decodes nothing again and answers as the first did.
  if (!m_bCollecting) return m_endStatus;
  m_bCollecting = false;
  if (FinalStatus()) {
    m_endStatus = FinalStatus();
  } else {
    m_endStatus = m_chunks.Join() ? Decode() : TW_DECODE_ERROR;
    // A file cut short ends as any image whose data ended: the rows it holds, no completion.
    if (m_endStatus == kDataEnded) m_endStatus = TW_DECODE_MORE;
  }
  ReleaseImageBuffers();
  return m_endStatus;
}

WORD CTWTIFF::Word(const BYTE* p) const {
  return m_byteOrder == kLittleEndian ? static_cast<WORD>(p[0] | p[1] << 8)
                                      : static_cast<WORD>(p[0] << 8 | p[1]);
}

DWORD CTWTIFF::Dword(const BYTE* p) const {
  if (m_byteOrder == kLittleEndian) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
  }
  return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 |
         static_cast<DWORD>(p[2]) << 8 | static_cast<DWORD>(p[3]);
}

// A SHORT or LONG held in the entry's value field; other types give 0.
DWORD CTWTIFF::Value(int type, const BYTE* field) const {
  if (type == kTypeShort) return Word(field);
  if (type == kTypeLong) return Dword(field);
  return 0;
}

int CTWTIFF::Decode() {
  m_pFile = m_chunks.Data();
  m_fileSize = m_chunks.Size();
  if (m_fileSize >= 2) {
    m_byteOrder = m_pFile[0] | m_pFile[1] << 8;
    if (m_byteOrder != kLittleEndian && m_byteOrder != kBigEndian) return TW_DECODE_ERROR;
  }
  if (m_fileSize < kHeaderSize) return kDataEnded;
  // Only the first directory is read: the first image of the file.
  size_t directory = Dword(m_pFile + 4);
  if (!Fits(directory, 2)) return kDataEnded;
  size_t entries = Word(m_pFile + directory);
  if (!Fits(directory + 2, entries * kEntrySize)) return kDataEnded;
  // Every entry is read, so that a fault in a later one is not taken for a file cut short.
  for (size_t i = 0; i < entries; ++i) {
    if (ReadEntry(m_pFile + directory + 2 + i * kEntrySize) != TW_DECODE_MORE) {
      return DecodeWithLibtiff();
    }
  }
  if (m_bPastEnd) return kDataEnded;
  if (SetUp() != TW_DECODE_MORE) return DecodeWithLibtiff();

  ReportHeader();
  m_rowCount = 1;
  int rowsLeft = m_rowsInData;
  for (int strip = 0; strip < m_stripCount && rowsLeft > 0; ++strip) {
    int rows = std::min(m_rowsPerStrip, rowsLeft);
    rowsLeft -= rows;
    size_t offset = 0;
    StripStart(strip, offset);
    ReportStrip(m_pFile + offset, rows);
  }
  if (m_rowsInData < m_height) return kDataEnded;
  ReportComplete();
  return TW_DECODE_MORE;
}

// Notes values that lie past the end of the data; the walk goes on, and Decode answers for it.
bool CTWTIFF::InData(size_t offset, size_t length) {
  if (Fits(offset, length)) return true;
  m_bPastEnd = true;
  return false;
}

// What the own reading refuses, read from the same joined copy through libtiff. A file whose data
// breaks off ends without completion, one whose data is corrupt with status 2.
int CTWTIFF::DecodeWithLibtiff() {
  ReleaseImageBuffers();
  ResetImageFields(1);
  CTiffLibtiffReader reader;
  if (!reader.Open(m_pFile, m_fileSize)) return Refuse(reader.Refusal());
  m_width = reader.Width();
  m_height = reader.Height();
  m_bitsPerPixel = reader.BitsPerPixel();
  m_stride = m_bitsPerPixel == 24 ? 3 * m_width : m_width;
  m_updateRect.right = m_width;
  if (m_bitsPerPixel == 8 && !(m_pPalette = reader.NewColourTable())) return TW_DECODE_ERROR;
  m_pRows = new (std::nothrow) BYTE[m_stride];
  if (!m_pRows) return TW_DECODE_ERROR;
  ReportHeader();
  for (int line = 0; line < m_height; ++line, ++m_firstRow) {
    if (!reader.ReadRow(line, m_pRows)) {
      return reader.IsCutShort() ? TW_DECODE_MORE : Refuse("corrupt TIFF image data");
    }
    ReportRows();
  }
  ReportComplete();
  return TW_DECODE_MORE;
}

int CTWTIFF::ReadEntry(const BYTE* entry) {
  int tag = Word(entry);
  int type = Word(entry + 2);
  DWORD count = Dword(entry + 4);
  const BYTE* field = entry + 8;
  switch (tag) {
    case kTagImageWidth:
    case kTagImageLength: {
      DWORD value = Value(type, field);
      int size = value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
      if (tag == kTagImageWidth) {
        m_width = size;
        m_tagFlags |= kWidthSeen;
      } else {
        m_height = size;
        m_tagFlags |= kLengthSeen;
      }
      return TW_DECODE_MORE;
    }
    case kTagBitsPerSample:
      return ReadBitsPerSample(type, count, field);
    case kTagCompression: {
      DWORD value = Value(type, field);
      m_compression = value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
      return m_compression == 1 ? TW_DECODE_MORE : TW_DECODE_ERROR;
    }
    case kTagPhotometric:
      m_photometric = static_cast<int>(std::min<DWORD>(Value(type, field), 0xFFFF));
      m_bPhotometricSeen = true;
      return TW_DECODE_MORE;
    case kTagStripOffsets:
      return ReadStripOffsets(type, count, field);
    case kTagRowsPerStrip: {
      DWORD value = Value(type, field);
      m_rowsPerStrip = value > kNoRowsPerStrip ? kNoRowsPerStrip : static_cast<int>(value);
      return TW_DECODE_MORE;
    }
    case kTagPlanarConfiguration:
      return Value(type, field) == 1 ? TW_DECODE_MORE : TW_DECODE_ERROR;
    case kTagColorMap:
      return ReadColorMap(count, field);
    default:
      return TW_DECODE_MORE;
  }
}

// One value, or the sum over the samples of a pixel; values of up to four bytes sit in the entry.
int CTWTIFF::ReadBitsPerSample(int type, DWORD count, const BYTE* field) {
  m_tagFlags |= kBitsSeen;
  if (count <= 1) {
    m_pixelBits = static_cast<int>(std::min<DWORD>(Value(type, field), 0xFFFF));
    return TW_DECODE_MORE;
  }
  size_t size = type == kTypeLong ? 4 : 2;
  const BYTE* values = field;
  if (count * size > 4) {
    size_t offset = Dword(field);
    if (!InData(offset, count * size)) return TW_DECODE_MORE;
    values = m_pFile + offset;
  }
  int sum = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD bits = size == 4 ? Dword(values + 4 * i) : Word(values + 2 * i);
    sum = static_cast<int>(std::min<DWORD>(sum + std::min<DWORD>(bits, 0xFFFF), 0xFFFF));
  }
  m_pixelBits = sum;
  return TW_DECODE_MORE;
}

int CTWTIFF::ReadStripOffsets(int type, DWORD count, const BYTE* field) {
  if ((type != kTypeShort && type != kTypeLong) || count == 0 || count > 0x7FFFFFFF) {
    return TW_DECODE_ERROR;
  }
  size_t size = type == kTypeLong ? 4 : 2;
  m_stripCount = static_cast<int>(count);
  m_stripOffsetType = type;
  m_bStripOffsetsSeen = true;
  if (count == 1) {
    // The one strip itself; its length is checked once the row size is known.
    size_t offset = Value(type, field);
    if (!InData(offset, 0)) return TW_DECODE_MORE;
    m_pStripOffsets = m_pFile + offset;
  } else if (count * size <= 4) {
    m_pStripOffsets = field;  // two SHORT offsets held inside the entry
  } else {
    size_t offset = Dword(field);
    if (!InData(offset, count * size)) return TW_DECODE_MORE;
    m_pStripOffsets = m_pFile + offset;
  }
  return TW_DECODE_MORE;
}

int CTWTIFF::ReadColorMap(DWORD count, const BYTE* field) {
  if (count == 0 || count % 3 != 0 || count > kMaxColorMapValues) return TW_DECODE_ERROR;
  size_t offset = Dword(field);
  if (!InData(offset, count * 2)) return TW_DECODE_MORE;
  int entries = static_cast<int>(count / 3);
  BYTE* palette = new (std::nothrow) BYTE[3 * entries + 1];
  if (!palette) return TW_DECODE_ERROR;
  delete[] m_pPalette;
  m_pPalette = palette;
  m_paletteEntries = entries;
  palette[0] = static_cast<BYTE>(entries - 1);
  const BYTE* map = m_pFile + offset;
  for (int k = 0; k < entries; ++k) {
    // The 16-bit intensities' high bytes; the table holds blue, green, red.
    palette[1 + 3 * k] = static_cast<BYTE>(Word(map + 2 * (2 * entries + k)) >> 8);
    palette[2 + 3 * k] = static_cast<BYTE>(Word(map + 2 * (entries + k)) >> 8);
    palette[3 + 3 * k] = static_cast<BYTE>(Word(map + 2 * k) >> 8);
  }
  m_tagFlags |= kColorMapSeen;
  return TW_DECODE_MORE;
}

bool CTWTIFF::BuildGreyRamp() {
  int entries = 1 << m_pixelBits;
  BYTE* palette = new (std::nothrow) BYTE[3 * entries + 1];
  if (!palette) return false;
  palette[0] = static_cast<BYTE>(entries - 1);
  for (int i = 0; i < entries; ++i) {
    // Scaled to 0..255 so that 1- and 4-bit images show their full range.
    int level = i * 255 / (entries - 1);
    if (m_photometric == 0) level = 255 - level;  // white is zero
    std::memset(palette + 1 + 3 * i, level, 3);
  }
  m_pPalette = palette;
  m_paletteEntries = entries;
  return true;
}

int CTWTIFF::SetUp() {
  if (!m_bPhotometricSeen || !m_bStripOffsetsSeen) return TW_DECODE_ERROR;
  if (!(m_tagFlags & kWidthSeen) || !(m_tagFlags & kLengthSeen) || m_width <= 0 || m_height <= 0 ||
      m_width > kTWMaxImageDimension || m_height > kTWMaxImageDimension) {
    return TW_DECODE_ERROR;
  }
  const int kSizeTags = kWidthSeen | kLengthSeen | kBitsSeen;
  if ((m_photometric == 0 || m_photometric == 1) && IsIndexDepth(m_pixelBits)) {
    if (m_tagFlags != kSizeTags || !BuildGreyRamp()) return TW_DECODE_ERROR;
  } else if (m_photometric >= 2 && IsIndexDepth(m_pixelBits)) {
    if (m_tagFlags != (kSizeTags | kColorMapSeen)) return TW_DECODE_ERROR;
  } else if (m_photometric == 2 && m_pixelBits == 24) {
    // Other photometric values with three samples (YCbCr, CIELab, inks) would show false colours.
    if (m_tagFlags != kSizeTags) return TW_DECODE_ERROR;
  } else {
    return TW_DECODE_ERROR;
  }

  m_bitsPerPixel = m_pixelBits == 24 ? 24 : 8;
  m_stride = m_pixelBits == 24 ? 3 * m_width : m_width;
  m_fileRowBytes = static_cast<int>((static_cast<long long>(m_pixelBits) * m_width + 7) / 8);
  m_expansion.Build(m_pixelBits, m_paletteEntries);
  // Every byte of an 8-bit row indexes a full table, so the file's bytes are the row.
  m_bRowsInPlace = m_pixelBits == 8 && m_paletteEntries >= 256;
  m_updateRect.right = m_width;
  if (m_rowsPerStrip == kNoRowsPerStrip) m_rowsPerStrip = m_height;
  if (m_rowsPerStrip <= 0) return TW_DECODE_ERROR;

  // Too few strips for the rows is a fault of the file; a strip that reaches past the end of the
  // data ends the rows that can be shown, in order, at its last whole row.
  if ((m_height + static_cast<long long>(m_rowsPerStrip) - 1) / m_rowsPerStrip > m_stripCount) {
    return TW_DECODE_ERROR;
  }
  m_rowsInData = 0;
  for (int strip = 0; m_rowsInData < m_height; ++strip) {
    int rows = std::min(m_rowsPerStrip, m_height - m_rowsInData);
    size_t offset = 0;
    if (!StripStart(strip, offset)) break;
    size_t whole = (m_fileSize - offset) / static_cast<size_t>(m_fileRowBytes);
    m_rowsInData += static_cast<int>(std::min<size_t>(rows, whole));
    if (whole < static_cast<size_t>(rows)) break;
  }

  m_pRows = new (std::nothrow) BYTE[m_stride];
  if (!m_pRows) return TW_DECODE_ERROR;
  return TW_DECODE_MORE;
}

// The file offset of a strip's first byte; false when the offset lies outside the file.
bool CTWTIFF::StripStart(int strip, size_t& offset) const {
  if (m_stripCount == 1) {
    offset = static_cast<size_t>(m_pStripOffsets - m_pFile);
  } else if (m_stripOffsetType == kTypeShort) {
    offset = Word(m_pStripOffsets + 2 * static_cast<size_t>(strip));
  } else {
    offset = Dword(m_pStripOffsets + 4 * static_cast<size_t>(strip));
  }
  return offset <= m_fileSize;
}

// Index rows that need no change are announced where they lie in the file copy, which the
// decoder owns and keeps past EndDecompress; the others are converted into the row buffer.
void CTWTIFF::ReportStrip(const BYTE* in, int rows) {
  BYTE* rowBuffer = m_pRows;
  for (int row = 0; row < rows; ++row, in += m_fileRowBytes) {
    if (m_bRowsInPlace) {
      m_pRows = const_cast<BYTE*>(in);
    } else {
      ConvertRow(in);
    }
    ReportRows();
    ++m_firstRow;
  }
  m_pRows = rowBuffer;  // released, as every decoder's, at the end
}

// The row buffer never overlaps the file copy, which lets the compiler vectorise the loop.
void CTWTIFF::ConvertRow(const BYTE* __restrict in) {
  if (m_pixelBits != 24) {
    m_expansion.ExpandPixels(m_pRows, in, m_width);
    return;
  }
  BYTE* __restrict out = m_pRows;
  for (int x = 3 * TiffSwapRgbRun(in, out, m_width); x < 3 * m_width; x += 3) {
    out[x] = in[x + 2];
    out[x + 1] = in[x + 1];
    out[x + 2] = in[x];
  }
}
