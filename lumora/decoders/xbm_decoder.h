// CTWXBM: X bitmap text (size macros and an array of hex bytes) to 1-bit rows, top row first.
#pragma once

#include "lumora/framework/image_decoder.h"
#include "lumora/framework/staged_decoder.h"
#include "lumora/lumora_api.h"

class LUMORA_API CTWXBM : public CTWStagedDecoder {
 public:
  CTWXBM(TWImageCallback* pCallback, ULONG userData);
  ~CTWXBM() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int GetFormatFactor() override { return 50; }

  enum { kBufferSize = 1024 };
  enum ParseFlags {
    kWidthRead = 1,
    kHeightRead = 2,
    kHeaderReported = 4,
    kBraceFound = 8,
    kFinished = 16,
  };

  int m_parseFlags = 0;
  int m_rowPos = 0;

 private:
  int Parse() override;
  int ScanMacros();
  int StartRows();
  void FindBrace();
  void ScanValues();
  void StoreByte(BYTE value);
};
