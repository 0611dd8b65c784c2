// CTWJPEG: baseline and extended sequential Huffman JPEG (SOF0, SOF1, 8-bit samples, one to four
// components) to bands of 24-bit rows, one band per row of MCUs, top down.
#pragma once

#include <cstdint>

#include "lumora/decoders/jpeg_huffman_table.h"
#include "lumora/framework/image_decoder.h"
#include "lumora/lumora_api.h"

// One component of the frame header, with the scan's table choices and its DC predictor.
struct JPEGComponent {
  BYTE m_id = 0;            // Ci
  BYTE m_index = 0;         // position in frame order, also its plane in the MCU buffer
  BYTE m_h = 1, m_v = 1;    // sampling factors
  BYTE m_tq = 0;            // quantisation table
  BYTE m_td = 0, m_ta = 0;  // DC and AC Huffman tables, from the scan header
  int m_dcPredictor = 0;
  int m_firstBlock = 0;  // position of its first block in the MCU's coding order
};

// Sees the quantised coefficients of every block (natural order, row-major) before reconstruction:
// the frame component, the MCU's number and the block's number among the component's blocks of
// that MCU. Used by tests; nothing is called while it is unset.
using TWJpegCoefficientObserver = void (*)(void* pContext, int component, int mcu, int block,
                                           const int* coefficients);

class LUMORA_API CTWJPEG : public CTWImageDecoder {
 public:
  CTWJPEG(TWImageCallback* pCallback, ULONG userData);
  ~CTWJPEG() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int Decompress(const void* pData, LONG length) override;
  int EndDecompress() override;
  int GetFormatFactor() override { return 200; }

  enum { kBufferSize = 4096, kMaxComponents = 4, kMaxBlocksPerMcu = 10, kMaxTables = 4 };
  // Entropy states: where DecodeBlocks resumes.
  enum EntropyState { kBlockStart = 0, kDcCode = 1, kDcBits = 2, kAcCode = 3, kAcBits = 4 };
  // What the bit reader met when it could not give the bits wanted.
  enum FillStatus { kBitsAvailable = 0, kInputEnded = 1, kMarkerMet = 2 };

  // Input: the staging area and, while the parser runs, its read position.
  BYTE m_input[kBufferSize];
  int m_nBuffered = 0;
  const BYTE* m_pRead = nullptr;
  int m_nAvailable = 0;  // unread bytes from m_pRead on
  int m_nSkip = 0;       // bytes of a passed-over segment still to come

  // Parser.
  int m_nMarker = 0;  // marker being handled; 0 while entropy-coded data is decoded
  int m_bNeedMarker = 1;
  int m_bScanOpen = 0;         // a scan header has been read: entropy-coded data may follow
  int m_bDiscardToMarker = 0;  // the frame is complete: data up to the next marker is passed
  int m_nFinalStatus = 0;      // 1 or 2 once the image is complete or has failed

  // Frame.
  BYTE m_nComponents = 0;
  JPEGComponent m_components[kMaxComponents];
  int m_nMcuWidth = 0, m_nMcuHeight = 0;
  int m_nMcusPerRow = 0;
  BYTE m_nBlocksPerMcu = 0;
  BYTE m_blockMap[kMaxBlocksPerMcu] = {};
  BYTE m_nCurrentBlock = 0;
  int m_nTotalMcus = 0;
  int m_nMcuCount = 0;

  // Tables, indexed by table number.
  WORD* m_pQuantTables[kMaxTables] = {};         // as read, zigzag order, until the next scan
  float* m_pScaledQuantTables[kMaxTables] = {};  // natural order, AAN factors folded in
  JPEGHuffTable* m_pDcTables[kMaxTables] = {};
  JPEGHuffTable* m_pAcTables[kMaxTables] = {};

  // Entropy decoding.
  int m_nState = kBlockStart;
  BYTE m_nDcSize = 0;
  int m_k = 0;  // next zigzag position
  BYTE m_nAcSize = 0, m_nAcRun = 0;
  int m_nCurrentComponent = 0;
  int m_bBlockHasAc = 0;                // an AC coefficient of the block has been stored
  alignas(16) int m_block[64] = {};     // coefficients in natural order; zero between blocks
  alignas(16) BYTE m_samples[64] = {};  // the block's samples after the inverse DCT

  // Bit reader: unread bits left-aligned (the next bit is the most significant).
  uint64_t m_bitBuffer = 0;
  int m_nBitCount = 0;
  int m_nFillStatus = kBitsAvailable;

  // Reconstruction: one plane per component, MCU width by MCU height samples each.
  BYTE* m_pMcuBuffer = nullptr;

  TWJpegCoefficientObserver m_pfnCoefficientObserver = nullptr;
  void* m_pObserverContext = nullptr;

 private:
  void ResetForImage();
  void StartEntropyData();
  void FreeBuffers();
  void Consume(int count) {
    m_pRead += count;
    m_nAvailable -= count;
  }

  int ParseMarkers();
  int EnterEntropyData();
  bool DiscardToMarker();
  int ReadFrameHeader(const BYTE* p, int length);
  int ReadQuantTables(const BYTE* p, int length);
  int ReadHuffmanTables(const BYTE* p, int length);
  int ReadScanHeader(const BYTE* p, int length);
  bool FrameComplete() const { return m_nMcuCount >= m_nTotalMcus; }

  void FillBitBuffer();
  int StopForInput();
  int DecodeBlocks();
  bool DecodeHuffman(const JPEGHuffTable& table, int& symbol);
  bool ReceiveBits(int count, int& value);
  int DecodeAcFast(const JPEGHuffTable& table, int k);
  void FinishBlock();

  // Sample reconstruction.
  int PrepareQuantTables();
  void ReconstructBlock();
  void StoreBlock();
  void EmitMCU(BYTE* band);
};
