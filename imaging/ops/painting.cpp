// Painting a picture into a device context, and printing, which is painting into the printer's.
//
// L_PaintDC maps the source rectangle (of the picture as shown) onto the destination rectangle,
// each destination pixel taking the source pixel under its centre (as StretchBlt does); a
// rectangle with a negative extent mirrors. Only destination pixels inside the clipping
// rectangle, the context's clip box and whose source pixel lies inside the picture (and inside the
// source clipping rectangle, when given) are painted. The visible part is built once at the
// picture's own depth and palette and handed to the device in one call, so palette pictures on
// palette devices keep their indices.
#include <algorithm>
#include <memory>
#include <new>

#include "imaging/ops/depth_dispatch.h"
#include "imaging/ops/dib_header.h"
#include "platform/gdi/gdi.h"

namespace {

// One axis of the mapping: destination pixels [m_nFirst, m_nFirst + m_nCount) and where each
// finds its source pixel.
struct CTWAxisMap {
  long long m_nDestStart, m_nDestExtent;  // the destination interval, extent above 0
  long long m_nSrcStart, m_nSrcExtent;    // the source interval, extent above 0
  bool m_bMirror;

  CTWAxisMap(long long srcFrom, long long srcTo, long long destFrom, long long destTo) {
    m_bMirror = (srcTo < srcFrom) != (destTo < destFrom);
    m_nSrcStart = std::min(srcFrom, srcTo), m_nSrcExtent = std::max(srcFrom, srcTo) - m_nSrcStart;
    m_nDestStart = std::min(destFrom, destTo);
    m_nDestExtent = std::max(destFrom, destTo) - m_nDestStart;
  }
  bool IsEmpty() const { return m_nSrcExtent == 0 || m_nDestExtent == 0; }
  // The source pixel under the centre of destination pixel `d`.
  long long Source(long long d) const {
    long long t = d - m_nDestStart;
    if (m_bMirror) t = m_nDestExtent - 1 - t;
    return m_nSrcStart + (2 * t + 1) * m_nSrcExtent / (2 * m_nDestExtent);
  }
  // Narrows [*pFirst, *pEnd) of destination pixels to those whose source lies in [lo, hi); the
  // mapping is monotonic, so they form one interval.
  void Narrow(long long lo, long long hi, long long* pFirst, long long* pEnd) const {
    while (*pFirst < *pEnd && !InRange(Source(*pFirst), lo, hi)) ++*pFirst;
    while (*pEnd > *pFirst && !InRange(Source(*pEnd - 1), lo, hi)) --*pEnd;
  }
  static bool InRange(long long v, long long lo, long long hi) { return v >= lo && v < hi; }
};

template <int Bits>
void FillVisible(const LBITMAPHANDLE* src, const CTWAxisMap& columns, const CTWAxisMap& rows,
                 long long x0, long long y0, int width, int height, size_t stride, BYTE* pOut,
                 int* pColumns) {
  for (int i = 0; i < width; ++i) pColumns[i] = int(columns.Source(x0 + i));
  for (int j = 0; j < height; ++j) {
    const BYTE* in = CTWEngineBitmap::ShownRow(src, int(rows.Source(y0 + j)));
    BYTE* out = pOut + size_t(height - 1 - j) * stride;  // the DIB is bottom-up
    for (int i = 0; i < width; ++i) SetRawPixel(out, i, Bits, GetRawPixel(in, pColumns[i], Bits));
  }
}

RECT WholePicture(const LBITMAPHANDLE* p) { return RECT{0, 0, p->Width, p->Height}; }

}  // namespace

extern "C" {

int L_PaintDC(HDC hDC, pBITMAPHANDLE pBitmap, const RECT* pSrc, const RECT* pSrcClip,
              const RECT* pDst, const RECT* pClip, DWORD uROP) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return L_ERROR_NO_BITMAP;
  if (!hDC) return L_ERROR_INV_PARAMETER;
  const RECT src = pSrc ? *pSrc : WholePicture(pBitmap);
  const RECT dst = pDst ? *pDst : src;
  const CTWAxisMap columns(src.left, src.right, dst.left, dst.right);
  const CTWAxisMap rows(src.top, src.bottom, dst.top, dst.bottom);
  if (columns.IsEmpty() || rows.IsEmpty()) return L_SUCCESS;

  // The destination pixels that can show: the rectangle, the clipping rectangle, the clip box.
  long long left = columns.m_nDestStart, right = left + columns.m_nDestExtent;
  long long top = rows.m_nDestStart, bottom = top + rows.m_nDestExtent;
  RECT box;
  const int region = GetClipBox(hDC, &box);
  const RECT* limits[] = {pClip,
                          region == SIMPLEREGION || region == COMPLEXREGION ? &box : nullptr};
  for (const RECT* limit : limits) {
    if (!limit) continue;
    left = std::max<long long>(left, limit->left), right = std::min<long long>(right, limit->right);
    top = std::max<long long>(top, limit->top), bottom = std::min<long long>(bottom, limit->bottom);
  }
  const RECT pictureClip = pSrcClip ? *pSrcClip : WholePicture(pBitmap);
  columns.Narrow(std::max(0, int(pictureClip.left)), std::min(pBitmap->Width, pictureClip.right),
                 &left, &right);
  rows.Narrow(std::max(0, int(pictureClip.top)), std::min(pBitmap->Height, pictureClip.bottom),
              &top, &bottom);
  if (left >= right || top >= bottom) return L_SUCCESS;

  // Without a clip box nothing bounds the destination but the engine's own limits.
  const int fits = CTWEngineBitmap::CheckSize(right - left, bottom - top, pBitmap->BitsPerPixel);
  if (fits != L_SUCCESS) return fits;
  const int width = int(right - left), height = int(bottom - top);
  const CTWDibHeader dib(pBitmap, width, height);
  const size_t stride = CTWEngineBitmap::BytesPerLine(width, pBitmap->BitsPerPixel);
  std::unique_ptr<BYTE[]> pixels(new (std::nothrow) BYTE[stride * size_t(height)]());
  std::unique_ptr<int[]> sourceColumns(new (std::nothrow) int[size_t(width)]);
  if (!pixels || !sourceColumns) return L_ERROR_NO_MEMORY;
  WithDepth(pBitmap->BitsPerPixel, [&](auto bits) {
    FillVisible<bits()>(pBitmap, columns, rows, left, top, width, height, stride, pixels.get(),
                        sourceColumns.get());
  });
  const int painted =
      uROP == SRCCOPY
          ? SetDIBitsToDevice(hDC, int(left), int(top), DWORD(width), DWORD(height), 0, 0, 0,
                              UINT(height), pixels.get(), dib.Info(), DIB_RGB_COLORS)
          : StretchDIBits(hDC, int(left), int(top), width, height, 0, 0, width, height,
                          pixels.get(), dib.Info(), DIB_RGB_COLORS, uROP);
  return painted > 0 ? L_SUCCESS : L_ERROR_FAILURE;
}

// Prints by painting the whole picture into the rectangle at (nLeft, nTop) of nWidth x nHeight
// device pixels (0 or less: the picture's own size). With L_PRINT_FIT_PAGE the rectangle is
// scaled, keeping its proportions, to the largest that fits between that corner and the right and
// bottom of the context's drawable area (the printer's page). Answers the context, null on failure.
HDC L_PrintBitmapExt(HDC hDC, pBITMAPHANDLE pBitmap, int nTop, int nLeft, int nWidth, int nHeight,
                     int nFlags) {
  if (!hDC || !CTWEngineBitmap::HasPixels(pBitmap)) return nullptr;
  long long width = nWidth > 0 ? nWidth : pBitmap->Width;
  long long height = nHeight > 0 ? nHeight : pBitmap->Height;
  RECT page;
  if ((nFlags & L_PRINT_FIT_PAGE) && GetClipBox(hDC, &page) != ERROR) {
    const long long roomX = page.right - (long long)nLeft, roomY = page.bottom - (long long)nTop;
    if (roomX < 1 || roomY < 1) return nullptr;
    // The larger scale that keeps both sides within the room, in exact integers.
    if (roomX * height <= roomY * width) {
      height = std::max(1LL, height * roomX / width), width = roomX;
    } else {
      width = std::max(1LL, width * roomY / height), height = roomY;
    }
  }
  const RECT dest{nLeft, nTop, LONG(nLeft + width), LONG(nTop + height)};
  return L_PaintDC(hDC, pBitmap, nullptr, nullptr, &dest, nullptr, SRCCOPY) == L_SUCCESS ? hDC
                                                                                         : nullptr;
}

}  // extern "C"
