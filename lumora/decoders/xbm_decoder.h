// CTWXBM: X bitmap text (size macros and an array of hex bytes) to 1-bit rows, top row first.
#pragma once

#include "lumora/framework/image_decoder.h"
#include "lumora/framework/staging_feed.h"
#include "lumora/lumora_api.h"

class LUMORA_API CTWXBM : public CTWImageDecoder {
 public:
  CTWXBM(TWImageCallback* pCallback, ULONG userData);
  ~CTWXBM() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int Decompress(const void* pData, LONG length) override;
  int EndDecompress() override;
  int GetFormatFactor() override { return 50; }

  enum { kBufferSize = 1024 };
  enum ParseFlags {
    kWidthRead = 1,
    kHeightRead = 2,
    kHeaderReported = 4,
    kBraceFound = 8,
    kFinished = 16,
  };

  CTWStagingFeed m_input;
  int m_parseFlags = 0;
  int m_rowPos = 0;

 private:
  int Parse();
  int ScanMacros();
  int StartRows();
  void FindBrace();
  void ScanValues();
  void StoreByte(BYTE value);
  void Consume(int count) { m_input.Consume(count); }
  void FreeBuffers();
};
