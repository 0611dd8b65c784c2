// The first page of a TIFF file held in memory, read through libtiff with a client that reads the
// bytes in place (no temporary file): every compression, tiles, planar configuration 2, 16 bits,
// CMYK, YCbCr, Lab and extra samples. Grey and palette images of 1 to 16 bits come out as one
// colour-table index a pixel; every other kind as blue, green, red through libtiff's RGBA
// conversion, its alpha dropped. libtiff's warnings and errors go nowhere.
#pragma once

#include <cstddef>

#include "platform/types.h"

struct tiff;
struct TWLibtiff;

// The file as libtiff's client procedures see it.
struct CTiffMemoryFile {
  const BYTE* pData;
  size_t size;
  size_t position;
};

class CTiffLibtiffReader {
 public:
  // Buffers (a strip or a row of tiles, decoded) above this are refused, as libtiff's own
  // allocations are.
  static constexpr size_t kMaxBandBytes = size_t{256} << 20;

  CTiffLibtiffReader() = default;
  ~CTiffLibtiffReader() { Close(); }
  CTiffLibtiffReader(const CTiffLibtiffReader&) = delete;
  CTiffLibtiffReader& operator=(const CTiffLibtiffReader&) = delete;

  // Opens the file's first directory; false when libtiff cannot read it or reports nothing this
  // reader can show. The file must stay in place until Close.
  bool Open(const BYTE* pFile, size_t size);
  void Close();

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // 8 (index rows) or 24 (blue, green, red).
  int BitsPerPixel() const { return m_bIndexed ? 8 : 24; }
  // For index rows, a new colour table in the decoder's layout (byte 0 entries - 1, then blue,
  // green, red); null on allocation failure.
  BYTE* NewColourTable() const;
  // Converts line `y` (0 = top; lines are read in order) into `pOut`. False when the data cannot
  // be decoded.
  bool ReadRow(int y, BYTE* pOut);
  // The data of a strip or tile reaches past the end of the file: a failed read means the file was
  // cut short, not that it is corrupt.
  bool IsCutShort() const { return m_bCutShort; }
  // Why Open refused a file libtiff itself can read; null when it names no reason.
  const char* Refusal() const { return m_pszRefusal; }

 private:
  bool ChooseKind();
  bool RefuseWith(const char* pszReason);
  bool LoadBand(int y);
  bool LoadIndexBand(int top);
  bool LoadRgbaBand(int top);
  void IndexRow(const BYTE* pIn, BYTE* pOut) const;
  void RgbaRow(const DWORD* pIn, BYTE* pOut) const;

  const TWLibtiff* m_pApi = nullptr;  // bound at the first Open
  tiff* m_pTiff = nullptr;
  CTiffMemoryFile m_file = {};
  int m_width = 0;
  int m_height = 0;
  int m_bits = 0;
  int m_photometric = 0;
  bool m_bIndexed = false;
  bool m_bTiled = false;
  bool m_bCutShort = false;
  const char* m_pszRefusal = nullptr;
  int m_bandRows = 0;         // rows per strip, or the tile height
  int m_bandTop = -1;         // the first line held in m_pBand; -1 none
  size_t m_bandRowBytes = 0;  // bytes of one held line
  BYTE* m_pBand = nullptr;    // decoded samples, or RGBA words, of the lines from m_bandTop
  BYTE* m_pTile = nullptr;    // one tile, for index images stored in tiles
  void* m_pRgba = nullptr;    // libtiff's TIFFRGBAImage state for the other kinds
};
