/*
 * Decodes a TIFF image held in memory through libtiff and hands it out row by row, as one index
 * byte a pixel or as blue, green, red triples. Open has to succeed first: it connects libtiff to
 * the bytes, picks the row kind and sizes the band buffer. ReadRow then keeps one decoded band, a
 * strip or a row of tiles, and converts a single line of it per call, so reading from top to
 * bottom decodes a band once. The caller's bytes are not copied and must outlive the open reader.
 */
#include "lumora/decoders/tiff_libtiff_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lumora/codecs/libtiff_api.h"
#include "lumora/framework/image_decoder.h"

namespace {

// The client procedures over the bytes in memory; the file is read only.
using CMemoryFile = CTiffMemoryFile;

// Gives what is left when less remains than was asked: at position 90 of 100 bytes, a request for
// 20 yields 10. The position is compared with the size first, because a seek may have gone past
// the end and the subtraction would then wrap.
tmsize_t ReadProc(thandle_t handle, void* pBuffer, tmsize_t size) {
  auto* file = static_cast<CMemoryFile*>(handle);
  if (size <= 0 || file->position >= file->size) return 0;
  size_t count = std::min(static_cast<size_t>(size), file->size - file->position);
  std::memcpy(pBuffer, file->pData + file->position, count);
  file->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

// The offset is unsigned, so a step backwards arrives as a huge value and the addition wraps to
// the right place. A position past the end is accepted here; ReadProc then answers 0.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<CMemoryFile*>(handle);
  toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
  file->position = static_cast<size_t>(base + offset);
  return file->position;
}

// The bytes belong to the caller of Open, so closing and unmapping release nothing.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<CMemoryFile*>(handle)->size; }

// libtiff reads strips and tiles straight from the bytes in place.
int MapProc(thandle_t handle, void** pBase, toff_t* pSize) {
  auto* file = static_cast<CMemoryFile*>(handle);
  *pBase = const_cast<BYTE*>(file->pData);
  *pSize = file->size;
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Handled: nothing goes on to libtiff's process-wide handlers, which write to the terminal.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Depths IndexRow can unpack: below 8 bits, a whole number of pixels fills a byte.
bool IsIndexDepth(int bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

}  // namespace

// On failure the reader is closed again, but the refusal text stays, since Close leaves it alone;
// it is null when the failure has no specific reason.
bool CTiffLibtiffReader::Open(const BYTE* pFile, size_t size) {
  Close();
  m_pszRefusal = nullptr;
  // libtiff keeps the address of this member as its file handle until TIFFClose, so the reader
  // must stay where it is while open.
  m_file = {pFile, size, 0};
  m_pApi = TWGetLibtiff();
  if (!m_pApi) return RefuseWith("TIFF of this kind needs libtiff, which cannot be loaded");
  TIFFOpenOptions* options = m_pApi->TIFFOpenOptionsAlloc();
  if (!options) return false;
  m_pApi->TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
  m_pApi->TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
  // Bounds what a damaged size field can make libtiff allocate in one go; the open or the read
  // fails instead.
  m_pApi->TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxBandBytes));
  m_pTiff = m_pApi->TIFFClientOpenExt("memory", "r", &m_file, ReadProc, WriteProc, SeekProc,
                                      CloseProc, SizeProc, MapProc, UnmapProc, options);
  // libtiff has taken over the settings during the open, so the options go whether or not it
  // succeeded.
  m_pApi->TIFFOpenOptionsFree(options);
  if (!m_pTiff || !ChooseKind()) {
    Close();
    return false;
  }
  return true;
}

// Also runs on a half-opened reader: what was never created is null and skipped. The RGBA state
// ends before the TIFF it was begun on is closed.
void CTiffLibtiffReader::Close() {
  if (m_pRgba) {
    TIFFRGBAImage* image = static_cast<TIFFRGBAImage*>(m_pRgba);
    m_pApi->TIFFRGBAImageEnd(image);
    delete image;
    m_pRgba = nullptr;
  }
  if (m_pTiff) m_pApi->TIFFClose(m_pTiff);
  m_pTiff = nullptr;
  delete[] m_pBand;
  m_pBand = nullptr;
  delete[] m_pTile;
  m_pTile = nullptr;
  m_width = m_height = m_bits = m_photometric = m_bandRows = 0;
  // No band is loaded; 0 would claim that the first one is.
  m_bandTop = -1;
  m_bandRowBytes = 0;
  m_bIndexed = m_bTiled = m_bCutShort = false;
}

// Keeps only the pointer, so the reason must be a string that outlasts the reader, as literals do.
bool CTiffLibtiffReader::RefuseWith(const char* pszReason) {
  m_pszRefusal = pszReason;
  return false;
}

// Index rows for one-sample grey and palette images; libtiff's RGBA conversion for the rest.
bool CTiffLibtiffReader::ChooseKind() {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = 0, format = SAMPLEFORMAT_UINT;
  // The values are written through variadic arguments, which the compiler cannot check: width and
  // length need 32-bit variables, the photometric value a 16-bit one.
  if (!m_pApi->TIFFGetField(m_pTiff, TIFFTAG_IMAGEWIDTH, &width) ||
      !m_pApi->TIFFGetField(m_pTiff, TIFFTAG_IMAGELENGTH, &height) ||
      !m_pApi->TIFFGetField(m_pTiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
    return false;
  }
  m_pApi->TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_BITSPERSAMPLE, &bits);
  m_pApi->TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  m_pApi->TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_SAMPLEFORMAT, &format);
  if (width == 0 || height == 0) return false;
  // This limit also makes the conversions to int below lossless.
  if (width > kTWMaxImageDimension || height > kTWMaxImageDimension) {
    return RefuseWith("TIFF image wider or taller than 1048576 pixels is not supported");
  }
  if (format != SAMPLEFORMAT_UINT) {
    return RefuseWith("TIFF with floating-point or signed samples is not supported");
  }
  m_width = static_cast<int>(width);
  m_height = static_cast<int>(height);
  m_bits = bits;
  m_photometric = photometric;
  m_bTiled = m_pApi->TIFFIsTiled(m_pTiff) != 0;
  const uint32_t striles =
      m_bTiled ? m_pApi->TIFFNumberOfTiles(m_pTiff) : m_pApi->TIFFNumberOfStrips(m_pTiff);
  // A strip or tile reaching past the data only sets the flag, so that the rows before it can
  // still be read. With 1000 bytes, offset 900 and count 200, the 200 exceed the 100 left.
  // Comparing the offset first keeps the subtraction from wrapping.
  for (uint32_t strile = 0; strile < striles && !m_bCutShort; ++strile) {
    uint64_t offset = m_pApi->TIFFGetStrileOffset(m_pTiff, strile);
    uint64_t count = m_pApi->TIFFGetStrileByteCount(m_pTiff, strile);
    m_bCutShort = offset > m_file.size || count > m_file.size - offset;
  }
  // A 16-bit palette image is left out because its indices would not fit a table of 256 colours.
  m_bIndexed = samples == 1 && format == SAMPLEFORMAT_UINT && IsIndexDepth(bits) &&
               (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                (photometric == PHOTOMETRIC_PALETTE && bits <= 8));
  if (m_bTiled) {
    uint32_t tileWidth = 0, tileLength = 0;
    m_pApi->TIFFGetField(m_pTiff, TIFFTAG_TILEWIDTH, &tileWidth);
    m_pApi->TIFFGetField(m_pTiff, TIFFTAG_TILELENGTH, &tileLength);
    if (tileWidth == 0 || tileLength == 0) return false;
    m_bandRows = static_cast<int>(std::min<uint32_t>(tileLength, height));
    // Rounded up to whole tiles: a width of 1000 with tiles of 256 takes 4. An indexed band row
    // therefore has room for the full last tile, padding included.
    size_t across = (width + tileWidth - 1) / tileWidth;
    m_bandRowBytes = m_bIndexed ? across * static_cast<size_t>(m_pApi->TIFFTileRowSize64(m_pTiff))
                                : size_t{width} * 4;
  } else {
    uint32_t rowsPerStrip = height;
    m_pApi->TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing tag defaults to a huge value, meaning one strip for the whole image; clamping
    // brings it down to the height, and 0 up to 1.
    m_bandRows = static_cast<int>(std::clamp<uint32_t>(rowsPerStrip, 1, height));
    m_bandRowBytes =
        m_bIndexed ? static_cast<size_t>(m_pApi->TIFFScanlineSize64(m_pTiff)) : size_t{width} * 4;
  }
  // Dividing the limit avoids a product that could overflow; m_bandRows is at least 1 here.
  if (m_bandRowBytes == 0 || m_bandRowBytes > kMaxBandBytes / static_cast<size_t>(m_bandRows)) {
    return RefuseWith("TIFF strips or tiles too large to hold");
  }
  // Cleared, so that no line of a short last band reads memory nothing wrote.
  m_pBand = new (std::nothrow) BYTE[m_bandRowBytes * m_bandRows]();
  if (!m_pBand) return false;
  if (m_bIndexed) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // Checked now, since NewColourTable would otherwise fall back to a grey ramp for a palette
    // image.
    if (photometric == PHOTOMETRIC_PALETTE &&
        !m_pApi->TIFFGetField(m_pTiff, TIFFTAG_COLORMAP, &red, &green, &blue)) {
      return false;  // libtiff drops a colour map it cannot read
    }
    if (!m_bTiled) return true;
    tmsize_t tileBytes = m_pApi->TIFFTileSize(m_pTiff);
    if (tileBytes <= 0 || static_cast<size_t>(tileBytes) > kMaxBandBytes) return false;
    m_pTile = new (std::nothrow) BYTE[tileBytes];
    return m_pTile != nullptr;
  }
  char message[1024];
  if (!m_pApi->TIFFRGBAImageOK(m_pTiff, message)) {
    return RefuseWith("TIFF of this colour model or depth is not supported");
  }
  TIFFRGBAImage* image = new (std::nothrow) TIFFRGBAImage;
  if (!image) return false;
  // The 1 makes conversion stop at the first read error, so that LoadRgbaBand sees a failure.
  // m_pRgba is set only after success, so Close never ends an image that did not begin.
  if (!m_pApi->TIFFRGBAImageBegin(image, m_pTiff, 1, message)) {
    delete image;
    return false;
  }
  // Rows as the file stores them, as the own reading and the index rows take them: the file's own
  // orientation asked for, libtiff turns nothing.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  m_pApi->TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_ORIENTATION, &orientation);
  image->req_orientation = orientation;
  m_pRgba = image;
  return true;
}

// The caller owns the array. Byte 0 holds the highest index, then come blue, green, red for each
// entry: 4 bits give 16 entries in 49 bytes. 16-bit samples use 256 entries, as IndexRow reduces
// them to 8 bits.
BYTE* CTiffLibtiffReader::NewColourTable() const {
  int entries = 1 << std::min(m_bits, 8);
  BYTE* table = new (std::nothrow) BYTE[1 + 3 * entries];
  if (!table) return nullptr;
  table[0] = static_cast<BYTE>(entries - 1);
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (m_photometric == PHOTOMETRIC_PALETTE &&
      m_pApi->TIFFGetField(m_pTiff, TIFFTAG_COLORMAP, &red, &green, &blue)) {
    for (int i = 0; i < entries; ++i) {
      // The 16-bit intensities' high bytes, as the own reading takes them.
      table[1 + 3 * i] = static_cast<BYTE>(blue[i] >> 8);
      table[2 + 3 * i] = static_cast<BYTE>(green[i] >> 8);
      table[3 + 3 * i] = static_cast<BYTE>(red[i] >> 8);
    }
    return table;
  }
  for (int i = 0; i < entries; ++i) {
    // Spreads the levels over 0 to 255: at 4 bits, index 5 becomes 5 * 255 / 15 = 85, or 170 when
    // white is zero.
    int level = i * 255 / (entries - 1);
    if (m_photometric == PHOTOMETRIC_MINISWHITE) level = 255 - level;
    std::memset(table + 1 + 3 * i, level, 3);
  }
  return table;
}

// Rows may be asked for in any order, but leaving the loaded band costs a decode. pOut needs
// m_width bytes for index rows and three times that otherwise.
bool CTiffLibtiffReader::ReadRow(int y, BYTE* pOut) {
  if (!m_pTiff || y < 0 || y >= m_height) return false;
  if (m_bandTop < 0 || y < m_bandTop || y >= m_bandTop + m_bandRows) {
    if (!LoadBand(y / m_bandRows * m_bandRows)) return false;
  }
  const BYTE* line = m_pBand + static_cast<size_t>(y - m_bandTop) * m_bandRowBytes;
  if (m_bIndexed) {
    IndexRow(line, pOut);
  } else {
    RgbaRow(reinterpret_cast<const DWORD*>(line), pOut);
  }
  return true;
}

bool CTiffLibtiffReader::LoadBand(int top) {
  // Forgotten before decoding, because a failed load may have overwritten part of the buffer.
  m_bandTop = -1;
  bool loaded = m_bIndexed ? LoadIndexBand(top) : LoadRgbaBand(top);
  if (loaded) m_bandTop = top;
  return loaded;
}

// A strip, or a row of tiles laid side by side, as libtiff decodes them.
bool CTiffLibtiffReader::LoadIndexBand(int top) {
  if (!m_bTiled) {
    // A strip that decodes to fewer bytes than its rows take is corrupt.
    const tmsize_t needed =
        static_cast<tmsize_t>(m_bandRowBytes * std::min(m_bandRows, m_height - top));
    uint32_t strip = m_pApi->TIFFComputeStrip(m_pTiff, static_cast<uint32_t>(top), 0);
    return m_pApi->TIFFReadEncodedStrip(m_pTiff, strip, m_pBand, needed) == needed;
  }
  uint32_t tileWidth = 0;
  m_pApi->TIFFGetField(m_pTiff, TIFFTAG_TILEWIDTH, &tileWidth);
  const size_t tileRowBytes = static_cast<size_t>(m_pApi->TIFFTileRowSize64(m_pTiff));
  const tmsize_t tileBytes = m_pApi->TIFFTileSize(m_pTiff);
  for (uint32_t x = 0, k = 0; x < static_cast<uint32_t>(m_width); x += tileWidth, ++k) {
    uint32_t tile = m_pApi->TIFFComputeTile(m_pTiff, x, static_cast<uint32_t>(top), 0, 0);
    // Tiles at the right and bottom edges are stored at full size too, so anything but tileBytes,
    // including the error value -1, is a failure.
    if (m_pApi->TIFFReadEncodedTile(m_pTiff, tile, m_pTile, tileBytes) != tileBytes) return false;
    for (int r = 0; r < m_bandRows; ++r) {
      // Tile k goes k tile widths to the right: with 8-bit tiles 256 wide, tile 2 starts at byte
      // 512 of the line. Padding past the image width is copied along, and IndexRow stops before
      // it.
      std::memcpy(m_pBand + r * m_bandRowBytes + k * tileRowBytes, m_pTile + r * tileRowBytes,
                  tileRowBytes);
    }
  }
  return true;
}

bool CTiffLibtiffReader::LoadRgbaBand(int top) {
  TIFFRGBAImage* image = static_cast<TIFFRGBAImage*>(m_pRgba);
  // The last band may be shorter: 100 rows in bands of 32 leave 4 from row 96. The raster is
  // exactly m_width words wide, which matches m_bandRowBytes.
  int rows = std::min(m_bandRows, m_height - top);
  image->row_offset = top;
  image->col_offset = 0;
  return m_pApi->TIFFRGBAImageGet(image, reinterpret_cast<uint32_t*>(m_pBand),
                                  static_cast<uint32_t>(m_width), static_cast<uint32_t>(rows)) != 0;
}

// Samples first pixel in the high-order bits; of 16-bit samples (in the machine's order once
// libtiff has read them) the high byte, as libtiff's own RGBA conversion takes it. A palette of
// 2^bits entries holds every index.
void CTiffLibtiffReader::IndexRow(const BYTE* pIn, BYTE* pOut) const {
  if (m_bits == 16) {
    const uint16_t* samples = reinterpret_cast<const uint16_t*>(pIn);
    for (int x = 0; x < m_width; ++x) pOut[x] = static_cast<BYTE>(samples[x] >> 8);
    return;
  }
  if (m_bits == 8) {
    std::memcpy(pOut, pIn, m_width);
    return;
  }
  const int perByte = 8 / m_bits, mask = (1 << m_bits) - 1;
  for (int x = 0; x < m_width; ++x) {
    // At 2 bits, pixel 5 is the second in byte 1, so the shift is 8 - 2 * 2 = 4 and the mask keeps
    // bits 5 and 4.
    int shift = 8 - m_bits * (x % perByte + 1);
    pOut[x] = static_cast<BYTE>(pIn[x / perByte] >> shift & mask);
  }
}

// TIFFRGBAImage words hold red in the low byte, then green, blue and alpha.
void CTiffLibtiffReader::RgbaRow(const DWORD* pIn, BYTE* pOut) const {
  for (int x = 0; x < m_width; ++x, pOut += 3) {
    DWORD word = pIn[x];
    // Stored as blue, green, red, with alpha dropped: 0xFF112233 becomes 0x11, 0x22, 0x33.
    pOut[0] = static_cast<BYTE>(word >> 16);
    pOut[1] = static_cast<BYTE>(word >> 8);
    pOut[2] = static_cast<BYTE>(word);
  }
}
