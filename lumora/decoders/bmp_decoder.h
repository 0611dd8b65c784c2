// CTWBMP: uncompressed Windows and OS/2 bitmaps of 1, 4, 8 and 24 bits to rows of one colour index
// per byte (palette files) or blue, green, red (24-bit files), in the order the file stores them.
#pragma once

#include "lumora/framework/image_decoder.h"
#include "lumora/framework/index_expansion.h"
#include "lumora/framework/staged_decoder.h"
#include "lumora/lumora_api.h"

class LUMORA_API CTWBMP : public CTWStagedDecoder {
 public:
  CTWBMP(TWImageCallback* pCallback, ULONG userData);
  ~CTWBMP() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int GetFormatFactor() override { return 50; }

  enum { kBufferSize = 1024 };
  enum State {
    kFileHeader = 0,
    kHeaderSize = 1,
    kInfoHeader = 2,
    kCoreHeader = 3,
    kQuadTable = 4,
    kTripleTable = 5,
    kPixels = 6,
    kComplete = 7,
  };

  int m_state = kFileHeader;
  int m_paletteEntries = 0;
  int m_fileBits = 0;
  int m_compression = 0;
  int m_column = 0;

 private:
  int Parse() override;
  int ReadFileHeader();
  int ReadHeaderSize();
  int ReadInfoHeader();
  int ReadCoreHeader();
  int StartImage(int width, int height, int fileBits, int entries, int tableEntrySize);
  int ReadColourTable(int entrySize);
  int ReadPixels();

  // Where the pixel data starts by the file header, and how many file bytes came before the
  // stage being parsed: a gap between the colour table and the pixels is skipped.
  DWORD m_pixelOffset = 0;
  DWORD m_bytesBefore = 0;
  DWORD m_skipBytes = 0;
  bool m_bTopDown = false;
  // File bytes that fill one row buffer, and the output bytes each file byte becomes.
  int m_rowFileBytes = 0;
  int m_bytesPerFileByte = 1;
  CTWIndexExpansion m_expansion;
};
