// CTWJpegBandBuilder: the blocks of a row of MCUs to the band of blue, green, red rows reported for
// it. The blocks of a chunk of a few MCUs go through the inverse DCT into one plane per component;
// once the chunk's last MCU (or the row's) is in, the chunk is converted into the band a whole
// band row at a time. Subsampled chroma is widened while it is converted where that is exact
// (every row factor, and a column factor of 2); other factors are replicated when stored. Either
// way each pixel reads the sample that replicating into full-size planes would have put there,
// zero where no block of the component reaches.
#pragma once

#include "lumora/decoders/jpeg_component.h"
#include "platform/types.h"

class CTWJpegBandBuilder {
 public:
  enum { kChunkMcus = 32, kMaxPlanes = 3, kMaxBlocks = 10 };

  CTWJpegBandBuilder() = default;
  CTWJpegBandBuilder(const CTWJpegBandBuilder&) = delete;
  CTWJpegBandBuilder& operator=(const CTWJpegBandBuilder&) = delete;
  ~CTWJpegBandBuilder() { Free(); }

  // The frame's layout: its components (their blocks in the order of m_firstBlock), the MCU size,
  // the picture's width and the band's stride. False when memory runs out.
  bool Setup(const JPEGComponent* components, int count, int mcuWidth, int mcuHeight, int width,
             int stride);
  void Free();
  // The scaled quantisation table of each component, by frame position.
  void SetTables(const float* const* tables);

  // Whether block `block` of an MCU shows: with fewer than three components only the first one
  // does, and a fourth never.
  bool UsesBlock(int block) const { return m_places[block].m_nPlane >= 0; }
  // Block `block` of the MCU in column `column`, coefficients in natural order; they are left all
  // zero. `hasAc` false: the AC coefficients are all zero already.
  void AddBlock(int column, int block, int* coefficients, int hasAc);
  // The MCU of column `column` has had all its blocks: at the end of a chunk or of the row, the
  // chunk goes into `band`.
  void FinishMcu(int column, BYTE* band);

 private:
  struct Plane {
    BYTE* m_pSamples = nullptr;
    int m_nStride = 0;       // bytes per plane row: kChunkMcus regions
    int m_nRegion = 0;       // bytes of a plane row per MCU
    int m_nStoreFactor = 1;  // each sample stored this many times across
    int m_nColumnShift = 0;  // 1: each stored sample covers two pixels across when converted
    int m_nRowFactor = 1;    // each plane row covers this many band rows
    const float* m_pTable = nullptr;
  };
  struct BlockPlace {
    int m_nPlane = -1;  // -1: not shown
    int m_nOffset = 0;  // of the block's first sample within the MCU's region
  };

  void StoreWidened(const BYTE* samples, BYTE* out, const Plane& plane);
  void ConvertChunk(int first, int last, BYTE* band);
  const BYTE* PlaneRow(int plane, int row) const {
    const Plane& p = m_planes[plane];
    return p.m_pSamples + (row / p.m_nRowFactor) * p.m_nStride;
  }

  Plane m_planes[kMaxPlanes];
  int m_nPlanes = 0;
  BlockPlace m_places[kMaxBlocks];
  int m_nMcuWidth = 0, m_nMcuHeight = 0, m_nMcusPerRow = 0;
  int m_nWidth = 0, m_nStride = 0;
  BYTE* m_pStorage = nullptr;
};
