// CTWTIFF: the first image of a TIFF file. Uncompressed, strip-organised grey, palette or RGB
// images (in either byte order) are read by its own code; whatever that refuses (compression,
// tiles, 16 bits, CMYK, separate planes, extra samples) through libtiff from the same bytes. The
// blocks are only stored as they arrive; EndDecompress joins them and decodes the whole image,
// making every callback from inside that call.
#pragma once

#include <cstddef>

#include "lumora/decoders/tiff_chunk_list.h"
#include "lumora/framework/image_decoder.h"
#include "lumora/framework/index_expansion.h"
#include "lumora/lumora_api.h"

class LUMORA_API CTWTIFF : public CTWImageDecoder {
 public:
  CTWTIFF(TWImageCallback* pCallback, ULONG userData);
  ~CTWTIFF() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int Decompress(const void* pData, LONG length) override;
  int EndDecompress() override;
  int GetFormatFactor() override { return 50; }

  enum TagFlags {
    kWidthSeen = 1,
    kLengthSeen = 2,
    kBitsSeen = 4,
    kColorMapSeen = 8,
  };
  enum { kNoRowsPerStrip = 0x7FFFFFFF };

  CTiffChunkList m_chunks;  // m_chunks.m_pChunks and m_pLastChunk: the stored file
  int m_tagFlags = 0;
  int m_byteOrder = 0;
  int m_photometric = -1;
  int m_pixelBits = 1;
  int m_compression = 1;
  const BYTE* m_pStripOffsets = nullptr;
  int m_stripCount = 0;
  int m_stripOffsetType = 0;
  int m_rowsPerStrip = kNoRowsPerStrip;

 private:
  void Reset();
  int Decode();
  int DecodeWithLibtiff();
  int ReadEntry(const BYTE* entry);
  int ReadBitsPerSample(int type, DWORD count, const BYTE* field);
  int ReadStripOffsets(int type, DWORD count, const BYTE* field);
  int ReadColorMap(DWORD count, const BYTE* field);
  int SetUp();
  bool BuildGreyRamp();
  bool StripStart(int strip, size_t& offset) const;
  bool InData(size_t offset, size_t length);
  void ReportStrip(const BYTE* in, int rows);
  void ConvertRow(const BYTE* in);

  WORD Word(const BYTE* p) const;
  DWORD Dword(const BYTE* p) const;
  DWORD Value(int type, const BYTE* field) const;
  bool Fits(size_t offset, size_t length) const {
    return offset <= m_fileSize && length <= m_fileSize - offset;
  }

  const BYTE* m_pFile = nullptr;
  size_t m_fileSize = 0;
  bool m_bCollecting = false;
  int m_endStatus = TW_DECODE_ERROR;
  bool m_bPhotometricSeen = false;
  bool m_bStripOffsetsSeen = false;
  bool m_bPastEnd = false;  // a value of the directory lies past the end of the data
  int m_paletteEntries = 0;
  int m_fileRowBytes = 0;
  int m_rowsInData = 0;         // the rows, from the top, whose bytes all arrived
  bool m_bRowsInPlace = false;  // rows are announced in the file copy, not the row buffer
  // Index rows are reported one index byte per pixel.
  CTWIndexExpansion m_expansion;
};
