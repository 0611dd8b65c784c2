// CTWBMP: Windows and OS/2 bitmaps to rows of one colour index per byte (1-, 4- and 8-bit files,
// run-length coded ones too) or blue, green, red (24-bit files, and 16- and 32-bit ones through
// their colour masks), in the order the file stores them.
#pragma once

#include "lumora/decoders/bmp_bitfields.h"
#include "lumora/decoders/bmp_rle_reader.h"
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
  int CheckDepth(int bits, DWORD compression);
  int ReadMasks(const BYTE* header, int bits, DWORD compression);
  int StartImage(int width, int height, int fileBits, int entries, int tableEntrySize);
  int ReadColourTable(int entrySize);
  int ReadPixels();
  int ChoosePixelReader();
  bool SkipToPixels();
  int ReadPlainRows();
  int ReadMaskedRows();
  int ReadRunLengthRows();
  // Reports the finished row and steps to the next; true after the last row.
  bool FinishRow();

  // How the pixel data is read, chosen once its first byte is due.
  enum PixelReader { kUnchosen, kPlain, kMasked, kRunLength };

  // The information header's size (40, 52, 56, 108 or 124), and whether the colour masks of a 16-
  // or 32-bit file were read (from the header or, for the 40-byte one, the bytes behind it).
  DWORD m_headerSize = 0;
  bool m_bMasks = false;
  int m_pixelReader = kUnchosen;
  // Where the pixel data starts by the file header, and how many file bytes came before the
  // stage being parsed: a gap between the colour table and the pixels is skipped.
  DWORD m_pixelOffset = 0;
  DWORD m_bytesBefore = 0;
  DWORD m_skipBytes = 0;
  bool m_bTopDown = false;
  // File bytes of one stored row, and the output bytes each file byte becomes (palette files).
  int m_rowFileBytes = 0;
  int m_bytesPerFileByte = 1;
  CTWIndexExpansion m_expansion;
  CTWBmpBitFields m_bitFields;
  CTWBmpRleReader m_rle;
};
