/*
 * Turns the coefficient blocks of one MCU row into band pixels, a chunk of 32 MCU columns at a
 * time. Setup sizes one plane per shown component and records where each block of an MCU lands,
 * and SetTables then supplies the scale tables that AddBlock needs. For each column the caller
 * adds the blocks and then calls FinishMcu, which converts the planes at a chunk's end. The next
 * chunk reuses the same plane memory, so columns must come in order.
 */
#include "lumora/decoders/jpeg_band_builder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lumora/decoders/jpeg_idct.h"
#include "lumora/decoders/jpeg_reconstruction.h"

namespace {

void Transform(int* coefficients, int hasAc, const float* table, BYTE* out, int stride) {
  if (hasAc) {
    JpegInverseDCT(coefficients, table, out, stride);
  } else {
    JpegInverseDCTDcOnly(coefficients, table, out, stride);
  }
}

}  // namespace

bool CTWJpegBandBuilder::Setup(const JPEGComponent* components, int count, int mcuWidth,
                               int mcuHeight, int width, int stride) {
  Free();
  m_nMcuWidth = mcuWidth;
  m_nMcuHeight = mcuHeight;
  // Rounds up so that a partly filled last MCU counts: 100 pixels at 16 per MCU give 7.
  m_nMcusPerRow = (width + mcuWidth - 1) / mcuWidth;
  m_nWidth = width;
  m_nStride = stride;
  // Two components have no colour of their own to convert; they show as grey from the first.
  const int planes = count >= 3 ? 3 : 1;
  const int largestH = mcuWidth / 8, largestV = mcuHeight / 8;
  // Both chroma components must qualify, because the converter takes a single column shift for the
  // two.
  const bool halfChroma =
      planes == 3 && largestH / components[1].m_h == 2 && largestH / components[2].m_h == 2;
  size_t bytes = 0;
  for (int p = 0; p < planes; ++p) {
    Plane& plane = m_planes[p];
    plane = Plane();
    plane.m_nColumnShift = p > 0 && halfChroma ? 1 : 0;
    // With a largest factor of 2 over 1 in both chroma components, shift 1 leaves a store factor
    // of 1 and 8 bytes per MCU; 4 over 1 gives shift 0, factor 4 and 32 bytes.
    plane.m_nStoreFactor = (largestH / components[p].m_h) >> plane.m_nColumnShift;
    plane.m_nRowFactor = largestV / components[p].m_v;
    plane.m_nRegion = mcuWidth >> plane.m_nColumnShift;
    plane.m_nStride = kChunkMcus * plane.m_nRegion;
    // A row for each band row: with a factor that does not divide the largest one, the rows
    // below the component's blocks are read, and stay zero.
    bytes += static_cast<size_t>(plane.m_nStride) * mcuHeight;
  }
  m_pStorage = new (std::nothrow) BYTE[bytes]();
  if (!m_pStorage) return false;
  BYTE* next = m_pStorage;
  for (int p = 0; p < planes; ++p) {
    m_planes[p].m_pSamples = next;
    next += static_cast<size_t>(m_planes[p].m_nStride) * mcuHeight;
  }
  m_nPlanes = planes;
  for (BlockPlace& place : m_places) place = BlockPlace();
  for (int p = 0; p < planes; ++p) {
    const JPEGComponent& component = components[p];
    const Plane& plane = m_planes[p];
    for (int j = 0; j < component.m_h * component.m_v; ++j) {
      BlockPlace& place = m_places[component.m_firstBlock + j];
      place.m_nPlane = p;
      // Blocks run row by row within the component: for 2x2 luma with a stride of 512, block 3
      // starts at 1 * 8 * 512 + 8 = 4104.
      place.m_nOffset = (j / component.m_h) * 8 * plane.m_nStride +
                        (j % component.m_h) * 8 * plane.m_nStoreFactor;
    }
  }
  return true;
}

void CTWJpegBandBuilder::Free() {
  delete[] m_pStorage;
  m_pStorage = nullptr;
  m_nPlanes = 0;
  for (BlockPlace& place : m_places) place = BlockPlace();
}

// Setup resets the table pointers and the plane count used here, so this has to follow it.
void CTWJpegBandBuilder::SetTables(const float* const* tables) {
  for (int p = 0; p < m_nPlanes; ++p) m_planes[p].m_pTable = tables[p];
}

// Planes are not cleared between chunks; a shown block that is left out keeps samples from an
// earlier chunk.
void CTWJpegBandBuilder::AddBlock(int column, int block, int* coefficients, int hasAc) {
  const BlockPlace& place = m_places[block];
  if (place.m_nPlane < 0) {
    // A hidden block still has to hand its coefficients back zeroed, as the transforms do for
    // shown ones.
    JpegClearCoefficients(coefficients, hasAc);
    return;
  }
  const Plane& plane = m_planes[place.m_nPlane];
  BYTE* out = plane.m_pSamples + (column % kChunkMcus) * plane.m_nRegion + place.m_nOffset;
  if (plane.m_nStoreFactor == 1) {
    Transform(coefficients, hasAc, plane.m_pTable, out, plane.m_nStride);
    return;
  }
  alignas(16) BYTE samples[64];
  Transform(coefficients, hasAc, plane.m_pTable, samples, 8);
  StoreWidened(samples, out, plane);
}

// Each sample m_nStoreFactor times across.
void CTWJpegBandBuilder::StoreWidened(const BYTE* samples, BYTE* out, const Plane& plane) {
  const int factor = plane.m_nStoreFactor;
  for (int r = 0; r < 8; ++r) {
    BYTE* row = out + r * plane.m_nStride;
    for (int c = 0; c < 8; ++c) std::memset(row + c * factor, samples[8 * r + c], factor);
  }
}

void CTWJpegBandBuilder::FinishMcu(int column, BYTE* band) {
  // With 70 MCUs per row, columns 31, 63 and 69 convert, the last covering 64 to 69.
  if ((column + 1) % kChunkMcus != 0 && column != m_nMcusPerRow - 1) return;
  ConvertChunk(column - column % kChunkMcus, column, band);
}

// MCU columns first..last into the band; only the pixels inside the picture's width are written,
// on every band row, also those below the picture's last row.
void CTWJpegBandBuilder::ConvertChunk(int first, int last, BYTE* band) {
  const int left = first * m_nMcuWidth;
  const int count = std::min((last + 1) * m_nMcuWidth, m_nWidth) - left;
  BYTE* out = band + 3 * static_cast<size_t>(left);
  for (int r = 0; r < m_nMcuHeight; ++r) {
    BYTE* bgr = out + static_cast<size_t>(r) * m_nStride;
    if (m_nPlanes == 1) {
      JpegConvertGrey(PlaneRow(0, r), bgr, count);
    } else {
      JpegConvertYCbCrRow(PlaneRow(0, r), PlaneRow(1, r), PlaneRow(2, r), bgr, count,
                          m_planes[1].m_nColumnShift);
    }
  }
}
