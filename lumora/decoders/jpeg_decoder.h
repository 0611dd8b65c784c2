// CTWJPEG: baseline, extended sequential and progressive Huffman JPEG (SOF0, SOF1, SOF2, 8-bit
// samples, one to four components) to bands of 24-bit rows, one band per row of MCUs, top down; a
// progressive frame shows its whole picture so far after each scan.
#pragma once

#include <cstdint>

#include "lumora/decoders/jpeg_band_builder.h"
#include "lumora/decoders/jpeg_coefficient_buffer.h"
#include "lumora/decoders/jpeg_component.h"
#include "lumora/decoders/jpeg_entropy_decoder.h"
#include "lumora/decoders/jpeg_huffman_table.h"
#include "lumora/decoders/jpeg_pipeline.h"
#include "lumora/decoders/jpeg_progressive_scan.h"
#include "lumora/framework/image_decoder.h"
#include "lumora/framework/staged_decoder.h"
#include "lumora/lumora_api.h"

// Sees the quantised coefficients of every block (natural order, row-major) before reconstruction:
// the frame component, the MCU's number and the block's number among the component's blocks of
// that MCU. Used by tests; nothing is called while it is unset. Progressive frames keep their
// coefficients in m_coefficients instead and call no observer.
using TWJpegCoefficientObserver = void (*)(void* pContext, int component, int mcu, int block,
                                           const int* coefficients);

class LUMORA_API CTWJPEG : public CTWStagedDecoder {
 public:
  CTWJPEG(TWImageCallback* pCallback, ULONG userData);
  ~CTWJPEG() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int EndDecompress() override;
  int Decompress(const void* pData, LONG length) override;
  int GetFormatFactor() override { return 200; }

  enum { kBufferSize = 4096, kMaxComponents = 4, kMaxBlocksPerMcu = 10, kMaxTables = 4 };
  // Where Parse resumes.
  enum ParseState {
    kMarkerCode = 0,   // the next byte is a marker code
    kSegment = 1,      // m_nMarker's segment waits for the rest of its bytes
    kSkipSegment = 2,  // a passed-over segment, m_nSkip bytes of it still to come
    kEntropyData = 3,  // entropy-coded data of the scan, decoded
    kDiscardData = 4,  // entropy-coded data with nothing to fill, passed up to the next marker
    kDataEnded = 5,    // an end-of-image marker came before the frame was whole: the rest is passed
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

  // Reconstruction: the band builder turns blocks into bands, inline, or on the worker thread of
  // m_pipeline while one runs. The band is m_pRows; the worker fills it with a row only after the
  // row before has been reported, so it never writes the band a callback is reading.
  enum WorkerMode {
    kWorkerNever = 1,   // the default: everything on the caller's thread
    kWorkerAlways = 2,  // TARNWICK_JPEG_THREADS=2: a worker for every sequential frame
  };
  int m_nWorkerMode = kWorkerNever;  // from the environment at construction
  CTWJpegBandBuilder m_builder;
  CTWJpegPipeline m_pipeline;
  BYTE* m_pBand = nullptr;
  int m_nMcusPublished = 0;  // MCUs handed to the worker
  int m_nBandsReported = 0;  // of the frame, while the worker runs

  TWJpegCoefficientObserver m_pfnCoefficientObserver = nullptr;
  void* m_pObserverContext = nullptr;

  // Progressive frames: every block's coefficients, and the scan being decoded into them. A unit
  // is an MCU of the scan's components when the scan has several, otherwise one block of its
  // component in raster order.
  int m_bProgressive = 0;
  CTWJpegCoefficientBuffer m_coefficients;
  CTWJpegProgressiveScan m_progressive{m_entropy.m_bits};
  int m_nScanUnits = 0;
  int m_nScanUnit = 0;
  int m_nScans = 0;           // scans of the frame so far, each one a rebuild of the whole picture
  int m_nScanBlocksWide = 0;  // a scan of one component: its blocks a row; 0 when interleaved
  BYTE m_nScanBlocksPerUnit = 0;
  BYTE m_nScanBlock = 0;
  BYTE m_scanBlockComponent[kMaxBlocksPerMcu] = {};  // for each block of a unit: its component
  BYTE m_scanBlockNumber[kMaxBlocksPerMcu] = {};     // and its number among that one's blocks
  int m_bPictureChanged = 0;  // blocks were decoded since the picture was last shown
  // DRI's interval in units, and the units left before the next restart marker. A progressive
  // scan stops at the interval's end: refinement bits would take the padding before the marker.
  int m_nRestartInterval = 0;
  int m_nRestartCountdown = 0;
  int m_bAwaitRestart = 0;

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
  int EndOfImage();
  void SetFrameLines(int lines);
  int ReadFrameHeader(const BYTE* p, int length);
  int ReadQuantTables(const BYTE* p, int length);
  int ReadHuffmanTables(const BYTE* p, int length);
  int ReadScanHeader(const BYTE* p, int length);
  bool ReadScanComponents(const BYTE* selectors, int count, int advance, int* components);
  // A progressive frame: the scan under way, if any, has had all its blocks.
  bool FrameComplete() const {
    return m_bProgressive ? m_nScanUnits > 0 && m_nScanUnit >= m_nScanUnits
                          : m_nMcuCount >= m_nTotalMcus;
  }

  int DecodeBlocks();
  void FinishBlock();

  // Progressive frames.
  int StartProgressiveFrame();
  int ReadProgressiveScanHeader(const BYTE* p, int length);
  bool ProgressionAllowed(const int* components, int count, int ss, int se, int ah, int al) const;
  void StartProgressiveScan(const int* components, int count);
  int DecodeScanBlocks();
  void ReconstructPicture();

  // Sample reconstruction.
  int PrepareQuantTables();
  bool StartBands(int components, int width, int stride);
  void FreeBands();
  bool WantWorker() const;
  void StartWorker();
  void StopWorker();
  void BindTables();
  void HandBlock();
  void FinishMcu();
  void ReportBand(BYTE* band);
  void PublishMcus();
  void ReportFinishedBands(bool wait);
  void FlushBands();
};
