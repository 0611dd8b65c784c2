/*
 * Works out the size of a DIB's colour table from its header and copies a device bitmap into a
 * packed DIB. BitmapToDIB fills in a 40-byte header first, because the block size and the offset
 * of the rows both follow from the table size that PaletteSize reads out of it. GetDIBits then
 * writes the table and rows straight into the locked block.
 */
#include "lumora/document/dib_utilities.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/wnd.h"

namespace {

WORD ColourCount(const char* pHeader) {
  if (!pHeader) return 0;
  DWORD size;
  // The fields are copied out with memcpy, so pHeader needs no alignment.
  std::memcpy(&size, pHeader, sizeof size);
  WORD bitCount;
  if (size == sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, pHeader, sizeof header);
    // A stated colour count wins over the full table its depth implies.
    if (header.biClrUsed != 0) return WORD(header.biClrUsed);
    bitCount = header.biBitCount;
  } else {
    BITMAPCOREHEADER core;
    std::memcpy(&core, pHeader, sizeof core);
    bitCount = core.bcBitCount;
  }
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

bool IsInfoHeader(const char* pHeader) {
  DWORD size;
  std::memcpy(&size, pHeader, sizeof size);
  return size == sizeof(BITMAPINFOHEADER);
}

// Planes count towards the depth: 4 planes of 1 bit give 4, while 16 and 32 bits both end as 24,
// which has no colour table.
WORD DibBitCount(const BITMAP& bm) {
  int bits = bm.bmPlanes * bm.bmBitsPixel;
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

}  // namespace

WORD PaletteSize(const char* pHeader) {
  if (!pHeader) return 0;
  // For 8 bits without a stated count: 256 * 4 = 1024 bytes after an info header, 256 * 3 = 768
  // after a core header.
  return WORD(ColourCount(pHeader) * (IsInfoHeader(pHeader) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE)));
}

void* BitmapToDIB(HBITMAP hBitmap, HPALETTE hPalette) {
  BITMAP bm;
  if (!hBitmap || ::GetObject(hBitmap, sizeof bm, &bm) == 0) return nullptr;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = bm.bmWidth;
  header.biHeight = bm.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = DibBitCount(bm);
  header.biCompression = BI_RGB;
  header.biSizeImage = DibRowBytes(bm.bmWidth, header.biBitCount) * DWORD(bm.bmHeight);
  const char* pHeader = reinterpret_cast<const char*>(&header);
  size_t bytes = sizeof header + PaletteSize(pHeader) + size_t(header.biSizeImage);
  HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!hDib) return nullptr;
  BYTE* pDib = static_cast<BYTE*>(GlobalLock(hDib));
  if (!pDib) {
    GlobalFree(hDib);
    return nullptr;
  }
  std::memcpy(pDib, &header, sizeof header);
  BYTE* pBits = pDib + sizeof header + PaletteSize(pHeader);

  HDC hScreen = ::GetDC(nullptr);
  HPALETTE hOld = hPalette ? ::SelectPalette(hScreen, hPalette, FALSE) : nullptr;
  // hOld is null without a palette or when selecting it failed; then there is nothing to realize
  // or to put back.
  if (hOld) ::RealizePalette(hScreen);
  int scans = ::GetDIBits(hScreen, hBitmap, 0, UINT(bm.bmHeight), pBits,
                          reinterpret_cast<BITMAPINFO*>(pDib), DIB_RGB_COLORS);
  if (hOld) ::SelectPalette(hScreen, hOld, FALSE);
  ::ReleaseDC(nullptr, hScreen);
  GlobalUnlock(hDib);
  if (scans == 0) {
    GlobalFree(hDib);
    return nullptr;
  }
  return hDib;
}
