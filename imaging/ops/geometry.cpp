// Mirroring and rectangles: flip (top-bottom), reverse (left-right) and copying a rectangle.
// All three move raw pixels, so they are exact at every depth.
#include <algorithm>
#include <memory>
#include <new>

#include "imaging/ops/canvas.h"
#include "imaging/ops/depth_dispatch.h"

namespace {

template <int Bits>
void ReverseRow(BYTE* row, int width) {
  for (int x = 0, mirror = width - 1; x < mirror; ++x, --mirror) {
    const DWORD left = GetRawPixel(row, x, Bits);
    SetRawPixel(row, x, Bits, GetRawPixel(row, mirror, Bits));
    SetRawPixel(row, mirror, Bits, left);
  }
}

// Pixels [from, from + count) of `source` to [to, to + count) of `dest`.
template <int Bits>
void CopyPixels(const BYTE* source, int from, BYTE* dest, int to, int count) {
  if constexpr (Bits >= 8) {
    std::memcpy(dest + size_t(to) * (Bits / 8), source + size_t(from) * (Bits / 8),
                size_t(count) * (Bits / 8));
  } else {
    for (int i = 0; i < count; ++i)
      SetRawPixel(dest, to + i, Bits, GetRawPixel(source, from + i, Bits));
  }
}

}  // namespace

extern "C" {

int L_FlipBitmap(pBITMAPHANDLE pBitmap) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return L_ERROR_NO_BITMAP;
  const size_t stride = size_t(pBitmap->BytesPerLine);
  std::unique_ptr<BYTE[]> spare(new (std::nothrow) BYTE[stride]);
  if (!spare) return L_ERROR_NO_MEMORY;
  for (int y = 0, mirror = pBitmap->Height - 1; y < mirror; ++y, --mirror) {
    BYTE* top = CTWEngineBitmap::Row(pBitmap, y);
    BYTE* bottom = CTWEngineBitmap::Row(pBitmap, mirror);
    std::memcpy(spare.get(), top, stride);
    std::memcpy(top, bottom, stride);
    std::memcpy(bottom, spare.get(), stride);
  }
  return L_SUCCESS;
}

int L_ReverseBitmap(pBITMAPHANDLE pBitmap) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return L_ERROR_NO_BITMAP;
  WithDepth(pBitmap->BitsPerPixel, [&](auto bits) {
    for (int y = 0; y < pBitmap->Height; ++y)
      ReverseRow<bits()>(CTWEngineBitmap::Row(pBitmap, y), pBitmap->Width);
  });
  return L_SUCCESS;
}

// The part of the rectangle outside the source stays index 0 / black. A destination prepared with
// a depth of its own (L_InitBitmap) receives the rectangle converted to that depth, nearest colour.
int L_CopyBitmapRect(pBITMAPHANDLE pDst, pBITMAPHANDLE pSrc, int nCol, int nRow, int nWidth,
                     int nHeight) {
  if (!pDst || !CTWEngineBitmap::HasPixels(pSrc)) return L_ERROR_NO_BITMAP;
  if (nWidth < 1 || nHeight < 1) return L_ERROR_INV_PARAMETER;
  const long long left = std::max<long long>(nCol, 0), top = std::max<long long>(nRow, 0);
  const long long right = std::min<long long>((long long)nCol + nWidth, pSrc->Width);
  const long long bottom = std::min<long long>((long long)nRow + nHeight, pSrc->Height);
  if (left >= right || top >= bottom) return L_ERROR_INV_PARAMETER;

  const int askedBits = pDst == pSrc ? 0 : pDst->BitsPerPixel;
  LBITMAPHANDLE canvas;
  int status = MakeCanvasLike(pSrc, nWidth, nHeight, pSrc->BitsPerPixel, &canvas);
  if (status != L_SUCCESS) return status;
  WithDepth(pSrc->BitsPerPixel, [&](auto bits) {
    for (long long y = top; y < bottom; ++y) {
      CopyPixels<bits()>(CTWEngineBitmap::Row(pSrc, int(y)), int(left),
                         CTWEngineBitmap::Row(&canvas, int(y - nRow)), int(left - nCol),
                         int(right - left));
    }
  });
  if (askedBits != pSrc->BitsPerPixel && CTWEngineBitmap::IsValidDepth(askedBits))
    status = L_ColorResBitmap(&canvas, &canvas, askedBits, L_CRF_NEAREST, nullptr, 0, nullptr, 0);
  return FinishCanvas(status, &canvas, pDst);
}

}  // extern "C"
