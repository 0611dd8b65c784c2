// Colour resolution: converting a picture to 1, 4, 8, 16, 24 or 32 bits per pixel.
//
// At palette depths the palette is, in this order of precedence: the caller's entries
// (L_CRF_USER_PALETTE with entries; uColors 0 means as many as the depth holds), one chosen for
// the picture by libimagequant (L_CRF_OPTIMIZED), or a fixed one: black and white at 1 bit, 16 or
// 256 greys for a grey picture, otherwise the 16- or 256-colour system palette. Pixels take the
// nearest entry with L_CRF_NEAREST; otherwise (L_CRF_DIFFUSION, or no method named) their error is
// diffused, Floyd-Steinberg, rows from the top. Direct depths take every pixel's colour as it is.
#include <algorithm>
#include <memory>
#include <new>

#include "imaging/ops/canvas.h"
#include "imaging/ops/color_loop.h"
#include "imaging/ops/depth_dispatch.h"
#include "imaging/ops/nearest_color.h"
#include "imaging/ops/optimized_palette.h"
#include "platform/gdi/system_palette.h"

namespace {

void CopySystemPalette(const PALETTEENTRY* pEntries, int count, LBITMAPHANDLE* pCanvas) {
  for (int i = 0; i < count; ++i)
    pCanvas->Palette[i] = RGBQUAD{pEntries[i].peBlue, pEntries[i].peGreen, pEntries[i].peRed, 0};
  pCanvas->nColors = count;
}

// Fills the canvas's palette for a reduction of `pSource` to the canvas's depth.
int ChoosePalette(const LBITMAPHANDLE* pSource, UINT flags, const RGBQUAD* pEntries, UINT count,
                  LBITMAPHANDLE* pCanvas) {
  const int capacity = 1 << pCanvas->BitsPerPixel;
  std::memset(pCanvas->Palette, 0, sizeof(pCanvas->Palette));
  if ((flags & L_CRF_USER_PALETTE) && pEntries) {
    const int n = count == 0 ? capacity : std::min<int>(int(std::min<UINT>(count, 256)), capacity);
    for (int i = 0; i < n; ++i)
      pCanvas->Palette[i] =
          RGBQUAD{pEntries[i].rgbBlue, pEntries[i].rgbGreen, pEntries[i].rgbRed, 0};
    pCanvas->nColors = n;
    return L_SUCCESS;
  }
  if (flags & L_CRF_OPTIMIZED) {
    int n = 0;
    const int status = BuildOptimizedPalette(pSource, capacity, pCanvas->Palette, &n);
    pCanvas->nColors = n;
    return status;
  }
  if (capacity == 2 || (pSource->Flags & L_BITMAP_GREY)) {
    CTWEngineBitmap::SetGreyPalette(pCanvas, capacity);
  } else if (capacity == 16) {
    CopySystemPalette(g_systemPalette16, 16, pCanvas);
  } else {
    CopySystemPalette(g_systemPalette256, 256, pCanvas);
  }
  return L_SUCCESS;
}

// One row of colours from the source into the canvas: the canvas's depth fixed at compile time.
template <int Bits>
class CTWRowMapper {
 public:
  CTWRowMapper(CTWNearestColor* pNearest, int* pErrors, int width, bool bDiffuse)
      : m_pNearest(pNearest), m_pErrors(pErrors), m_nWidth(width), m_bDiffuse(bDiffuse) {}

  void Map(const DWORD* pColors, BYTE* pOut) {
    if constexpr (Bits > 8) {
      for (int x = 0; x < m_nWidth; ++x)
        SetRawPixel(pOut, x, Bits, Bits == 16 ? Raw555FromBgrx(pColors[x]) : pColors[x]);
    } else if (!m_bDiffuse) {
      for (int x = 0; x < m_nWidth; ++x) SetRawPixel(pOut, x, Bits, m_pNearest->Find(pColors[x]));
    } else {
      Diffuse(pColors, pOut);
    }
  }

 private:
  // m_pErrors holds two rows of (width + 2) x 3 terms: this row's and the next one's, each with a
  // column of slack on both sides so that the neighbours of the edge pixels need no test.
  void Diffuse(const DWORD* pColors, BYTE* pOut) {
    const size_t rowTerms = size_t(m_nWidth + 2) * 3;
    int* here = m_pErrors + (m_bSecond ? rowTerms : 0);
    int* below = m_pErrors + (m_bSecond ? 0 : rowTerms);
    std::fill(below, below + rowTerms, 0);
    for (int x = 0; x < m_nWidth; ++x) {
      int* e = here + size_t(x + 1) * 3;
      DWORD wanted = 0;
      for (int c = 0; c < 3; ++c) {
        const int v = std::clamp(int((pColors[x] >> (8 * c)) & 0xFF) + e[c] / 16, 0, 255);
        wanted |= DWORD(v) << (8 * c);
      }
      const BYTE index = m_pNearest->Find(wanted);
      SetRawPixel(pOut, x, Bits, index);
      const DWORD chosen = m_pNearest->Entry(index);
      int* next = below + size_t(x + 1) * 3;
      for (int c = 0; c < 3; ++c) {
        // Terms are kept in sixteenths, so the four shares add up to the whole error.
        const int error = int((wanted >> (8 * c)) & 0xFF) - int((chosen >> (8 * c)) & 0xFF);
        e[3 + c] += 7 * error;
        next[c - 3] += 3 * error;
        next[c] += 5 * error;
        next[c + 3] += error;
      }
    }
    m_bSecond = !m_bSecond;
  }

  CTWNearestColor* m_pNearest;
  int* m_pErrors;
  int m_nWidth;
  bool m_bDiffuse;
  bool m_bSecond = false;
};

int MapPixels(const LBITMAPHANDLE* pSource, LBITMAPHANDLE* pCanvas, bool bDiffuse) {
  const int width = pSource->Width;
  std::unique_ptr<DWORD[]> colors(new (std::nothrow) DWORD[size_t(width)]);
  std::unique_ptr<int[]> errors(new (std::nothrow) int[size_t(width + 2) * 6]());
  if (!colors || !errors) return L_ERROR_NO_MEMORY;
  std::unique_ptr<CTWNearestColor> nearest;
  if (CTWEngineBitmap::IsPaletteDepth(pCanvas->BitsPerPixel)) {
    nearest.reset(new (std::nothrow) CTWNearestColor(pCanvas->Palette, pCanvas->nColors));
    if (!nearest || !nearest->IsReady()) return L_ERROR_NO_MEMORY;
  }
  WithDepth(pCanvas->BitsPerPixel, [&](auto bits) {
    CTWRowMapper<bits()> mapper(nearest.get(), errors.get(), width, bDiffuse);
    for (int y = 0; y < pSource->Height; ++y) {  // shown order: diffusion runs down the picture
      ReadBgrxRow(pSource, pSource->Height - 1 - y, colors.get());
      mapper.Map(colors.get(), CTWEngineBitmap::ShownRow(pCanvas, y));
    }
  });
  return L_SUCCESS;
}

}  // namespace

extern "C" {

int L_ColorResBitmap(pBITMAPHANDLE pSrc, pBITMAPHANDLE pDst, int nBitsPerPixel, UINT uFlags,
                     RGBQUAD* pPalette, UINT uColors, void* pReserved, UINT uReserved) {
  if (!pDst || !CTWEngineBitmap::HasPixels(pSrc)) return L_ERROR_NO_BITMAP;
  if (!CTWEngineBitmap::IsValidDepth(nBitsPerPixel)) return L_ERROR_BITS_PER_PIXEL;
  LBITMAPHANDLE canvas;
  int status = MakeCanvasLike(pSrc, pSrc->Width, pSrc->Height, nBitsPerPixel, &canvas);
  if (status == L_SUCCESS && CTWEngineBitmap::IsPaletteDepth(nBitsPerPixel))
    status = ChoosePalette(pSrc, uFlags, pPalette, uColors, &canvas);
  if (status == L_SUCCESS) status = MapPixels(pSrc, &canvas, !(uFlags & L_CRF_NEAREST));
  return FinishCanvas(status, &canvas, pDst);
}

}  // extern "C"
