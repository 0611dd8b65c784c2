// The row converters of palette displays (8 bits, 4 bits packed, 4 bits planar): true-colour (with
// or without alpha) and indexed rows go through the shared error diffusion onto the system palette,
// one-bit rows take the palette's black and white indices.
#include <bit>

#include "lumora/display/display_image.h"
#include "lumora/display/error_diffusion.h"
#include "lumora/display/image_rows.h"
#include "lumora/display/pixel_writers.h"
#include "lumora/display/row_conversion.h"
#include "lumora/framework/simd_level.h"

using namespace twdisplay;

// Zero-initialised, so it lies in .bss: a process that never dithers makes none of its pages, and
// the loader has no pointers in it to relocate. The keys are made before the first dithered row.
CDitherTables twdisplay::g_ditherTables;

namespace {

BYTE BlackIndex() { return CTWImage::s_greyIndex[0]; }
BYTE WhiteIndex() { return CTWImage::s_greyIndex[4]; }

// Transparent pixels are painted by OR with the image and AND with the mask, which leaves the
// destination alone only for all bits clear and all bits set. The palette's nearest-to-white index
// need not be all ones (the 8-bit palette's cube holds white at 225, before 255), so transparency
// uses the bit patterns themselves: index 0 (black) and the last index (white).
constexpr BYTE kTransparentImage = 0x00;
constexpr BYTE kTransparentMask = 0xFF;  // the 4-bit writers keep the low four bits

// The plain loop where it is forced; the packed one needs the error block's terms in the order of
// its lanes.
bool Packed() {
  static const bool s_packed =
      TWGetSimdLevel() != kTWSimdScalar && std::endian::native == std::endian::little;
  return s_packed;
}

}  // namespace

void twdisplay::MergeDitherCells(const BYTE* pITable, const PALETTEENTRY* pEntries) {
  const bool packed = Packed();
  for (int key = 0; key < 4096; ++key) {
    const BYTE index = pITable[key];
    if (packed) {
      SetPackedDitherCell(g_ditherTables, key, index, pEntries[index]);
    } else {
      SetPlainDitherCell(g_ditherTables, key, index, pEntries[index]);
    }
  }
}

namespace {

const CDitherTables* Tables() {
  static const bool s_keysMade = [] {
    g_ditherTables.m_keys = MakeDitherKeys(g_ditherTables.m_cells);
    g_ditherTables.m_packedRed = MakePackedRedKeys(g_ditherTables.m_packedCells);
    return true;
  }();
  (void)s_keysMade;
  return &g_ditherTables;
}

template <bool kShift>
CErrorDiffusion<kShift> Diffusion(const CImageRows& rows) {
  return CErrorDiffusion<kShift>(rows.m_pErrors, Tables(), Packed());
}

// makeSource(row) gives the source kind over one source row; with a next line in the rows, both
// lines are dithered in one pass.
template <bool kShift, class MakeSource, class Writer>
void Diffuse(const CImageRows& rows, const MakeSource& makeSource, const Writer& writer,
             bool masked) {
  const CErrorDiffusion<kShift> diffusion = Diffusion<kShift>(rows);
  BYTE* const pMask = masked ? rows.m_pMask : nullptr;
  if (!rows.m_pNextSource) {
    diffusion.Row(makeSource(rows.m_pSource), writer, rows.m_pImage, pMask, rows.m_width,
                  kTransparentImage, kTransparentMask);
    return;
  }
  BYTE* const pImages[2] = {rows.m_pImage, rows.m_pNextImage};
  BYTE* const pMasks[2] = {pMask, masked ? rows.m_pNextMask : nullptr};
  diffusion.TwoRows(makeSource(rows.m_pSource), makeSource(rows.m_pNextSource), writer, pImages,
                    pMasks, rows.m_width, kTransparentImage, kTransparentMask);
}

template <bool kShift, class Writer>
void ConvertRgb(const CImageRows& rows, const Writer& writer) {
  Diffuse<kShift>(
      rows, [](const BYTE* pRow) { return CRgbSource{pRow}; }, writer, false);
}

// With every pixel opaque, the same result as the true-colour row.
template <bool kShift, class Writer>
void ConvertRgba(const CImageRows& rows, const Writer& writer) {
  Diffuse<kShift>(
      rows, [](const BYTE* pRow) { return CRgbaSource{pRow}; }, writer, true);
}

template <class Writer>
void ConvertIndex(const CImageRows& rows, const Writer& writer) {
  const CIndexColours colours(rows.m_pTable, rows.m_transparentIndex);
  const uint64_t* const pColours = colours.m_colours;
  if (rows.m_transparentIndex == -1) {
    Diffuse<false>(
        rows,
        [pColours](const BYTE* pRow) {
          return CIndexColourSource<false>{pRow, pColours};
        },
        writer, true);
  } else {
    Diffuse<false>(
        rows,
        [pColours](const BYTE* pRow) {
          return CIndexColourSource<true>{pRow, pColours};
        },
        writer, true);
  }
}

template <class Writer>
void ConvertMono(const CImageRows& rows, const Writer& writer) {
  ConvertMonoPixels(rows.m_pSource, rows.m_monoBytes, writer, rows.m_pImage, BlackIndex(),
                    WhiteIndex());
}

CWriterPlanar Planar(const CImageRows& rows) { return CWriterPlanar{PlaneBytes(rows.m_width)}; }

}  // namespace

// The only converter that divides its errors by shifts; the others round toward zero. Intended.
void CTWImage::ConvertRGBTo8() { ConvertRgb<true>(CurrentRows(), CWriterIndex8()); }
void CTWImage::ConvertIndexTo8() { ConvertIndex(CurrentRows(), CWriterIndex8()); }
void CTWImage::ConvertMonoTo8() { ConvertMono(CurrentRows(), CWriterIndex8()); }
void CTWImage::ConvertRGBTo4() { ConvertRgb<false>(CurrentRows(), CWriterPacked4()); }
void CTWImage::ConvertIndexTo4() { ConvertIndex(CurrentRows(), CWriterPacked4()); }
void CTWImage::ConvertMonoTo4() { ConvertMono(CurrentRows(), CWriterPacked4()); }
void CTWImage::ConvertRGBToPlanar() {
  const CImageRows rows = CurrentRows();
  ConvertRgb<false>(rows, Planar(rows));
}
void CTWImage::ConvertIndexToPlanar() {
  const CImageRows rows = CurrentRows();
  ConvertIndex(rows, Planar(rows));
}
void CTWImage::ConvertRGBATo8() { ConvertRgba<true>(CurrentRows(), CWriterIndex8()); }
void CTWImage::ConvertRGBATo4() { ConvertRgba<false>(CurrentRows(), CWriterPacked4()); }
void CTWImage::ConvertRGBAToPlanar() {
  const CImageRows rows = CurrentRows();
  ConvertRgba<false>(rows, Planar(rows));
}
void CTWImage::ConvertMonoToPlanar() {
  const CImageRows rows = CurrentRows();
  ConvertMono(rows, Planar(rows));
}
