// CTWGIF: the first image of a GIF87a or GIF89a file to 8-bit index rows, top down or pass by pass
// for interlaced images, parsed straight from the caller's blocks. The image's own colour table,
// when it has one, takes the place of the global one. Pixels are decoded into the string table's
// window and each complete row is copied out into the row buffer.
//
// A file without any colour table is shown with a grey ramp of 2^min(code size, 8) entries, black
// first and white last, so that a two-colour picture comes out black on white.
#pragma once

#include "lumora/decoders/gif_string_table.h"
#include "lumora/framework/image_decoder.h"
#include "lumora/lumora_api.h"

class LUMORA_API CTWGIF : public CTWImageDecoder {
 public:
  CTWGIF(TWImageCallback* pCallback, ULONG userData);
  ~CTWGIF() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int Decompress(const void* pData, LONG length) override;
  int EndDecompress() override;
  int GetFormatFactor() override { return 100; }

  enum {
    kHoldSize = 1024,
    kTableSize = CTWGifStringTable::kCodes,
    kMaxCodeSize = 12,
    kMaxMinCodeSize = 11,
  };
  // Parse states; one Decompress call passes through them in a fixed order.
  enum State {
    kBetweenBlocks = 0,
    kSignature = 1,
    kScreen = 2,
    kGlobalColours = 3,
    kLocalColours = 4,
    kImageDescriptor = 5,
    kExtensions = 6,
    kImageData = 7,
    kFinished = 8,
  };
  // Positions inside an extension.
  enum ExtState {
    kExtBetween = 0,
    kExtLabel = 1,
    kExtSkipRest = 2,
    kExtGraphicControl = 3,
    kExtSkipFirst = 4,
  };

  int m_state = kSignature;
  BYTE m_hold[kHoldSize] = {};
  BYTE* m_pBits = nullptr;
  int m_bitsHeld = 0;
  int m_heldBytes = 0;
  int m_blockLeft = 0;
  int m_maxLiteral = 0;
  int m_globalColours = 0;
  int m_localColours = 0;
  int m_clearCode = 0;
  int m_endCode = 0;
  int m_firstFreeCode = 0;
  int m_initialCodeSize = 0;
  int m_codeLimit = 0;
  int m_codeSize = 0;
  int m_nextCode = 0;
  int m_column = 0;
  int m_codeMask = 0;
  int m_pass = 0;
  int m_bitOffset = 0;
  int m_interlaced = 0;
  int m_hasGlobalColours = 0;
  int m_extState = kExtBetween;
  int m_resetPending = 1;
  int m_code = 0;
  int m_oldCode = 0;
  // While a fresh table waits for its first code, m_nextCode is kTableSize, the slot that takes
  // definitions for no code, as it is once the table is full; the size grows when m_nextCode
  // reaches m_growAt, 0 while the table is fresh, past any code at 12 bits.
  int m_growAt = 0;
  unsigned m_bitsEnd = 0;  // RunLzw's end of the held bits, counted from m_hold
  // Window offsets: where the next pixel goes and where the row being built starts; the previous
  // code's string, of m_oldLength pixels, ends where the next pixel goes.
  DWORD m_nOut = 0;
  DWORD m_nRowStart = 0;
  int m_oldLength = 0;
  CTWGifStringTable m_table;

 private:
  int HandleBetweenBlocks(const BYTE*& p, const BYTE* end);
  int HandleSignature(const BYTE*& p, const BYTE* end);
  int HandleScreen(const BYTE*& p, const BYTE* end);
  int HandleGlobalColours(const BYTE*& p, const BYTE* end);
  int HandleExtensions(const BYTE*& p, const BYTE* end);
  int HandleGraphicControl(const BYTE*& p, const BYTE* end);
  int SkipSubBlocks(const BYTE*& p, const BYTE* end, bool firstOnly);
  int HandleImageDescriptor(const BYTE*& p, const BYTE* end);
  int HandleLocalColours(const BYTE*& p, const BYTE* end);
  int StartImageData(int minCodeSize);
  bool StoreColourTable(const BYTE* table, int entries);
  int HandleImageData(const BYTE*& p, const BYTE* end);
  int NextBlockCheck(const BYTE* p, const BYTE* end);
  const BYTE* Collect(int count, const BYTE*& p, const BYTE* end);
  bool MakeDefaultPalette();
  void AppendCompressed(const BYTE* data, int count);
  void KeepUnreadBits();

  void ReleaseBuffers();
  int RunLzw();
  int DecodeSlowCode(int code);
  int EmitSlow(int code);
  void ClearTable();
  void GrowCodes();
  bool FinishRows();
  void RowComplete();
  bool RowsRemain() const { return m_firstRow < m_height; }

  int Fail(int status, int state);
};
