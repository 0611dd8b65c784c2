// The image operations of CTWGraphics: colour and geometry changes, colour reduction, fills,
// merging, and handing the picture out as device bitmaps, DIBs and palettes.
#include <algorithm>
#include <new>
#include <utility>

#include "lumora/document/graphics.h"
#include "lumora/document/lead_bridge.h"

namespace {

bool IsMirrored(int orientation) {
  return orientation == TW_ORIENT_MIRRORED || orientation == TW_ORIENT_BOTH;
}
bool IsBottomUp(int orientation) {
  return orientation == TW_ORIENT_BOTTOM_UP || orientation == TW_ORIENT_BOTH;
}

// The stored row and column of the pixel shown at (x, y) in a w x h picture.
void StoredPixel(int orientation, int w, int h, int x, int y, int* pRow, int* pCol) {
  *pCol = IsMirrored(orientation) ? w - 1 - x : x;
  *pRow = IsBottomUp(orientation) ? h - 1 - y : y;
}

}  // namespace

// Turns the corner of a rectangle in shown coordinates into the corner of the same rectangle as
// stored. On a reversed axis the far edge becomes the near one, which is why the size is
// subtracted too: in a mirrored picture 100 wide, x = 10 with w = 20 gives 70, and columns 70 to
// 89 hold what is shown at 10 to 29. The result is not clipped and can be negative.
void CTWGraphics::TranslateOrigin(int x, int y, int w, int h, int* pX, int* pY) const {
  *pX = x;
  *pY = y;
  if (!m_pDescription) return;
  if (IsMirrored(m_pDescription->orientation)) *pX = m_pDescription->width - x - w;
  if (IsBottomUp(m_pDescription->orientation)) *pY = m_pDescription->height - y - h;
}

// Shared guard and status mapping for the operations that change the bitmap in one engine call. It
// accepts an engine wrapper as it is, or a lambda that binds extra arguments. The definition sits
// in this source file, so code elsewhere cannot instantiate it.
template <typename Operation>
int CTWGraphics::SimpleOperation(Operation operation) {
  if (!m_pBitmap) return TW_GRAPHICS_NO_BITMAP;
  return MapLeadStatus(operation(m_pBitmap));
}

int CTWGraphics::OpInvert() { return SimpleOperation(LeadInvertBitmap); }
int CTWGraphics::OpFlip() { return SimpleOperation(LeadFlipBitmap); }
int CTWGraphics::OpReverse() { return SimpleOperation(LeadReverseBitmap); }

int CTWGraphics::OpGamma(UINT gamma) {
  return SimpleOperation([gamma](TWLeadBitmap* b) { return LeadGammaCorrectBitmap(b, gamma); });
}
int CTWGraphics::OpContrast(int value) {
  return SimpleOperation([value](TWLeadBitmap* b) { return LeadChangeBitmapContrast(b, value); });
}
int CTWGraphics::OpIntensity(int value) {
  return SimpleOperation([value](TWLeadBitmap* b) { return LeadChangeBitmapIntensity(b, value); });
}
int CTWGraphics::OpHue(int value) {
  return SimpleOperation([value](TWLeadBitmap* b) { return LeadChangeBitmapHue(b, value); });
}
int CTWGraphics::OpSaturation(int value) {
  return SimpleOperation([value](TWLeadBitmap* b) { return LeadChangeBitmapSaturation(b, value); });
}

int CTWGraphics::OpRotate(int angle, int resize) {
  int result = SimpleOperation(
      [angle, resize](TWLeadBitmap* b) { return LeadRotateBitmap(b, angle, resize); });
  // A quarter turn with the canvas resized exchanges the sides; a failed turn changed nothing.
  if (result == TW_GRAPHICS_OK && resize && m_pDescription && angle % 180 != 0 && angle % 90 == 0) {
    // TranslateOrigin, SetColor and the whole-picture GetDDB and GetDIB take their bounds from
    // these fields, so they have to follow the turned bitmap. Angles of 90, 270 and -90 get here;
    // 180 keeps the sides, and 45 does not simply exchange them.
    std::swap(m_pDescription->width, m_pDescription->height);
  }
  return result;
}

// Picks the engine flags from the palette and the picture, then leaves the reduction to
// ReduceColours. Without a palette, 8 bits on a colour picture gives flag 2, while 1 bit gives
// flag 1.
int CTWGraphics::OpDither(int bits, int unused, CPalette* pPalette) {
  if (bits == 0 && m_pDescription) bits = m_pDescription->bitsPerPixel;
  if (!m_pBitmap) return TW_GRAPHICS_NO_BITMAP;
  UINT flags = 0x10000;  // an optimised palette
  RGBQUAD* pEntries = nullptr;
  UINT count = 0;
  if (pPalette) {
    pEntries = new (std::nothrow) RGBQUAD[256];
    if (pEntries) {
      count = pPalette->GetPaletteEntries(0, 256, reinterpret_cast<PALETTEENTRY*>(pEntries));
      // The engine wants blue, green, red where a palette holds red, green, blue.
      for (UINT i = 0; i < count; ++i) std::swap(pEntries[i].rgbBlue, pEntries[i].rgbRed);
    }
    // A failed allocation and a palette that yields no entries both end here: the flags stay at
    // the optimised palette and the engine gets a null table with a count of 0.
    if (count == 0) {
      delete[] pEntries;
      pEntries = nullptr;
    } else {
      flags = 0x10010;  // the given palette
    }
  } else {
    bool bGrey = (LeadBitmapFlags(m_pBitmap) & kLeadBitmapGrey) != 0;
    flags = bGrey || bits <= 2 ? 1 : 2;  // nearest colour, else error diffusion
  }
  int result = ReduceColours(bits, flags, pEntries, count);
  // The table has to last until the engine call above is done; deleting null does nothing when
  // none was made.
  delete[] pEntries;
  return result;
}

int CTWGraphics::OpDitherMethod(int bits, TWDitherMethod method) {
  if (bits == 0 && m_pDescription) bits = m_pDescription->bitsPerPixel;
  if (!m_pBitmap) return TW_GRAPHICS_NO_BITMAP;
  return ReduceColours(bits, method, nullptr, 0);
}

int CTWGraphics::ReduceColours(int bits, UINT flags, RGBQUAD* pEntries, UINT count) {
  // The same handle is source and destination, so the reduction happens in place. m_nColorDepth
  // follows only on success, so a failed call leaves the old depth on record.
  int status = LeadColorResBitmap(m_pBitmap, m_pBitmap, bits, flags, pEntries, count, nullptr, 0);
  int result = MapLeadStatus(status);
  if (result == TW_GRAPHICS_OK) m_nColorDepth = bits;
  return result;
}

void CTWGraphics::SetColor(ULONG colour) {
  if (!m_pDescription) return;
  SetColor(0, 0, m_pDescription->width, m_pDescription->height, colour);
}

void CTWGraphics::SetColor(int x, int y, int w, int h, ULONG colour) {
  if (!m_pBitmap || !m_pDescription || w <= 0 || h <= 0) return;
  int col0, row0;
  // The rectangle is mapped before it is clipped. In a mirrored picture 100 wide, x = 90 with w =
  // 20 maps to column -10; the end becomes 10 and the start is then raised to 0, which fills
  // columns 0 to 9, shown at 90 to 99.
  TranslateOrigin(x, y, w, h, &col0, &row0);
  // Only the part inside the picture is filled, whichever edges the rectangle crosses.
  long long colEnd = std::min<long long>(static_cast<long long>(col0) + w, m_pDescription->width);
  long long rowEnd = std::min<long long>(static_cast<long long>(row0) + h, m_pDescription->height);
  // The ends above are computed from the unclamped start; raising the start first would push the
  // far edge outwards by the amount cut off.
  col0 = std::max(col0, 0);
  row0 = std::max(row0, 0);
  LeadAccessBitmap(m_pBitmap);
  bool bFailed = false;
  for (long long col = col0; col < colEnd && !bFailed; ++col) {
    for (long long row = row0; row < rowEnd; ++row) {
      // The first refused pixel ends both loops: break leaves the rows, bFailed the columns.
      // Access is still released below, so the pair of engine calls stays balanced.
      if (LeadPutPixelColor(m_pBitmap, int(row), int(col), colour) != 1) {
        bFailed = true;
        break;
      }
    }
  }
  LeadReleaseBitmap(m_pBitmap);
}

int CTWGraphics::MergeImage(CTWGraphics* pSource, const RECT* pSourceRect, POINT* pDestPoint) {
  if (!pSource || !pSource->m_pBitmap || !m_pBitmap) return TW_GRAPHICS_FAILED;
  int sourceSize[2], destSize[2];
  pSource->GetImageSize(sourceSize);
  GetImageSize(destSize);
  const int sw = sourceSize[0], sh = sourceSize[1], dw = destSize[0], dh = destSize[1];
  RECT r = pSourceRect ? *pSourceRect : RECT{0, 0, sw, sh};
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  int dx = pDestPoint ? pDestPoint->x : 0;
  int dy = pDestPoint ? pDestPoint->y : 0;
  // Trims the copy to the room right of and below the destination point, while that point may
  // still be negative. With a destination 100 wide, dx = 90 leaves 10 columns of a source 50 wide;
  // dx = -5 allows 105, and the shift below then drops the first 5 and starts at column 0.
  if (dw - dx < r.right - r.left) r.right = r.left + dw - dx;
  if (dh - dy < r.bottom - r.top) r.bottom = r.top + dh - dy;
  if (dy < 0) {
    r.top -= dy;
    dy = 0;
  }
  if (dx < 0) {
    r.left -= dx;
    dx = 0;
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Each picture is addressed as its own description says it is stored.
  int sourceOrientation =
      pSource->m_pDescription ? pSource->m_pDescription->orientation : TW_ORIENT_BOTTOM_UP;
  int destOrientation = m_pDescription ? m_pDescription->orientation : TW_ORIENT_AS_SHOWN;
  LeadAccessBitmap(m_pBitmap);
  LeadAccessBitmap(pSource->m_pBitmap);
  int status = 1;
  for (int i = 0; i < w && status == 1; ++i) {
    for (int j = 0; j < h && status == 1; ++j) {
      int sx = r.left + i, sy = r.top + j, tx = dx + i, ty = dy + j;
      // Parts of the rectangle beyond the source's edges are skipped rather than reported. An
      // empty rectangle never gets this far, so status stays 1 and the merge counts as a success.
      if (sx < 0 || sx >= sw || sy < 0 || sy >= sh || tx >= dw || ty >= dh) continue;
      int row, col;
      StoredPixel(sourceOrientation, sw, sh, sx, sy, &row, &col);
      COLORREF colour = LeadGetPixelColor(pSource->m_pBitmap, row, col);
      StoredPixel(destOrientation, dw, dh, tx, ty, &row, &col);
      status = LeadPutPixelColor(m_pBitmap, row, col, colour);
    }
  }
  LeadReleaseBitmap(m_pBitmap);
  LeadReleaseBitmap(pSource->m_pBitmap);
  return MapLeadStatus(status);
}

int CTWGraphics::FromDDB(CDC* pDC, CBitmap* pBitmap, CPalette* pPalette) {
  if (!pDC || !pBitmap) return TW_GRAPHICS_FAILED;
  // The new bitmap and description are completed before either replaces the old one, so a failure
  // on the way leaves the document unchanged.
  TWLeadBitmap* pNew = AllocateLeadBitmap();
  if (!pNew) return TW_GRAPHICS_FAILED;
  BITMAP bm;
  if (!pBitmap->GetBitmap(&bm)) {
    ReleaseLeadBitmap(pNew);
    return TW_GRAPHICS_FAILED;
  }
  // A planar bitmap's depth is its planes times its bits.
  int depth = bm.bmPlanes * bm.bmBitsPixel;
  LeadInitBitmap(pNew, bm.bmWidth, bm.bmHeight, depth);
  HPALETTE hPalette = pPalette ? static_cast<HPALETTE>(pPalette->m_hObject) : nullptr;
  int status = LeadConvertFromDDB(pDC->m_hDC, pNew, *pBitmap, hPalette);
  TWFileDescription* pDescription = nullptr;
  if (status == 1) pDescription = new (std::nothrow) TWFileDescription{};
  if (!pDescription) {
    ReleaseLeadBitmap(pNew);
    return status == 1 ? TW_GRAPHICS_FAILED : MapLeadStatus(status);
  }
  pDescription->width = bm.bmWidth;
  pDescription->height = bm.bmHeight;
  pDescription->bitsPerPixel = depth;
  pDescription->orientation = TW_ORIENT_BOTTOM_UP;
  ReplaceDescription(pDescription);
  ReplaceBitmap(pNew);
  return TW_GRAPHICS_OK;
}

int CTWGraphics::FromDIB(void*) { return TW_GRAPHICS_FAILED; }

// Copies part of the picture into a new handle that the caller must release. Null means there is
// no current bitmap or no handle could be allocated.
TWLeadBitmap* CTWGraphics::CopyRect(int x, int y, int w, int h) {
  if (!m_pBitmap) return nullptr;
  TWLeadBitmap* pTemp = AllocateLeadBitmap();
  if (!pTemp) return nullptr;
  int depth = m_pDescription ? m_pDescription->bitsPerPixel : m_nColorDepth;
  LeadInitBitmap(pTemp, w, h, depth);
  int col, row;
  TranslateOrigin(x, y, w, h, &col, &row);
  LeadCopyBitmapRect(pTemp, m_pBitmap, col, row, w, h);
  return pTemp;
}

HBITMAP CTWGraphics::GetDDB(CDC* pDC) {
  if (!m_pDescription) return nullptr;
  return GetDDB(pDC, 0, 0, m_pDescription->width, m_pDescription->height);
}

HBITMAP CTWGraphics::GetDDB(CDC* pDC, int x, int y, int w, int h) {
  if (!m_pBitmap || !pDC) return nullptr;
  TWLeadBitmap* pTemp = CopyRect(x, y, w, h);
  if (!pTemp) return nullptr;
  HBITMAP hBitmap = LeadConvertToDDB(pDC->m_hDC, pTemp);
  ReleaseLeadBitmap(pTemp);
  return hBitmap;
}

void* CTWGraphics::GetDIB() {
  if (!m_pDescription) return nullptr;
  return GetDIB(0, 0, m_pDescription->width, m_pDescription->height);
}

void* CTWGraphics::GetDIB(int x, int y, int w, int h) {
  TWLeadBitmap* pTemp = CopyRect(x, y, w, h);
  if (!pTemp) return nullptr;
  HGLOBAL hDib = LeadConvertToDIB(pTemp);
  ReleaseLeadBitmap(pTemp);
  return hDib;
}

HPALETTE CTWGraphics::CreatePalette(CDC* pDC) {
  if (!m_pBitmap || !(LeadBitmapFlags(m_pBitmap) & kLeadBitmapAllocated)) return nullptr;
  if (pDC) return LeadCreatePaintPalette(pDC->m_hDC, m_pBitmap);
  // Without a caller's DC the stream's window lends one, which is given back before the palette is
  // returned. No window means no palette.
  if (!m_pWnd) return nullptr;
  CDC* pWndDC = m_pWnd->GetDC();
  if (!pWndDC) return nullptr;
  HPALETTE hPalette = LeadCreatePaintPalette(pWndDC->m_hDC, m_pBitmap);
  m_pWnd->ReleaseDC(pWndDC);
  return hPalette;
}
