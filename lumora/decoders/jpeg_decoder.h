// CTWJPEG: baseline and extended sequential Huffman JPEG (SOF0, SOF1, 8-bit samples, one to four
// components) to bands of 24-bit rows, one band per row of MCUs, top down.
#pragma once

#include <cstdint>

#include "lumora/decoders/jpeg_entropy_decoder.h"
#include "lumora/decoders/jpeg_huffman_table.h"
#include "lumora/framework/image_decoder.h"
#include "lumora/framework/staged_decoder.h"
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

class LUMORA_API CTWJPEG : public CTWStagedDecoder {
 public:
  CTWJPEG(TWImageCallback* pCallback, ULONG userData);
  ~CTWJPEG() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int EndDecompress() override;
  int GetFormatFactor() override { return 200; }

  enum { kBufferSize = 4096, kMaxComponents = 4, kMaxBlocksPerMcu = 10, kMaxTables = 4 };
  // Where Parse resumes.
  enum ParseState {
    kMarkerCode = 0,   // the next byte is a marker code
    kSegment = 1,      // m_nMarker's segment waits for the rest of its bytes
    kSkipSegment = 2,  // a passed-over segment, m_nSkip bytes of it still to come
    kEntropyData = 3,  // entropy-coded data of the scan, decoded
    kDiscardData = 4,  // entropy-coded data with nothing to fill, passed up to the next marker
  };

  // Input: the staging area inside the object, which m_input feeds from.
  BYTE m_inputStorage[kBufferSize];
  int m_nSkip = 0;  // bytes of a passed-over segment still to come

  // Parser.
  int m_nParseState = kMarkerCode;
  int m_nMarker = 0;  // marker being handled; 0 while entropy-coded data is decoded

  // Frame.
  BYTE m_nComponents = 0;
  JPEGComponent m_components[kMaxComponents];
  int m_nMcuWidth = 0, m_nMcuHeight = 0;
  int m_nMcusPerRow = 0;
  BYTE m_nBlocksPerMcu = 0;
  BYTE m_blockMap[kMaxBlocksPerMcu] = {};
  BYTE m_nCurrentBlock = 0;
  int m_nCurrentComponent = 0;  // of the block being decoded
  int m_nTotalMcus = 0;
  int m_nMcuCount = 0;
  int m_bScanOpen = 0;  // a scan header of the frame has been read: its data has blocks to fill

  // Tables, indexed by table number.
  WORD* m_pQuantTables[kMaxTables] = {};         // as read, zigzag order, until the next scan
  float* m_pScaledQuantTables[kMaxTables] = {};  // natural order, AAN factors folded in
  JPEGHuffTable* m_pDcTables[kMaxTables] = {};
  JPEGHuffTable* m_pAcTables[kMaxTables] = {};

  CTWJpegEntropyDecoder m_entropy;

  // Reconstruction: the block's samples after the inverse DCT, and one plane per component, MCU
  // width by MCU height samples each.
  alignas(16) BYTE m_samples[64] = {};
  BYTE* m_pMcuBuffer = nullptr;

  TWJpegCoefficientObserver m_pfnCoefficientObserver = nullptr;
  void* m_pObserverContext = nullptr;

 private:
  void ResetForImage();
  void FreeBuffers();

  int Parse() override;
  int SkipSegment();
  int ReadMarkerCode();
  int HandleMarker();
  int PassSegment(int length);
  int ReadSegment(int length);
  int StartScanData();
  int EnterEntropyData();
  int DiscardToMarker();
  int ReadFrameHeader(const BYTE* p, int length);
  int ReadQuantTables(const BYTE* p, int length);
  int ReadHuffmanTables(const BYTE* p, int length);
  int ReadScanHeader(const BYTE* p, int length);
  bool FrameComplete() const { return m_nMcuCount >= m_nTotalMcus; }

  int DecodeBlocks();
  void FinishBlock();

  // Sample reconstruction.
  int PrepareQuantTables();
  void ReconstructBlock();
  void StoreBlock();
  void EmitMCU(BYTE* band);
};
