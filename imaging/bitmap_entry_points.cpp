// The handle and pixel entry points: preparing, releasing, access and single pixels.
#include "imaging/engine_bitmap.h"

extern "C" {

// The handle is overwritten without looking at what it held, so a picture it still owns must go
// through L_FreeBitmap first or its memory is lost.
int L_InitBitmap(pBITMAPHANDLE pBitmap, int nWidth, int nHeight, int nBitsPerPixel) {
  if (!pBitmap) return L_ERROR_NO_BITMAP;
  if (nWidth < 0 || nHeight < 0 || nBitsPerPixel < 0) return L_ERROR_INV_PARAMETER;
  CTWEngineBitmap::Prepare(pBitmap, nWidth, nHeight, nBitsPerPixel);
  return L_SUCCESS;
}

// Size, depth and palette stay readable afterwards; the pixels go whatever the access count was.
void L_FreeBitmap(pBITMAPHANDLE pBitmap) {
  if (!pBitmap) return;
  CTWEngineBitmap::Release(pBitmap);
  pBitmap->nAccessCount = 0;
}

void L_AccessBitmap(pBITMAPHANDLE pBitmap) {
  if (pBitmap) ++pBitmap->nAccessCount;
}

void L_ReleaseBitmap(pBITMAPHANDLE pBitmap) {
  if (pBitmap && pBitmap->nAccessCount > 0) --pBitmap->nAccessCount;
}

static bool InBitmap(const LBITMAPHANDLE* p, int row, int col) {
  return row >= 0 && row < p->Height && col >= 0 && col < p->Width;
}

// Rows are stored rows, so row 0 is the bottom of the picture. A position outside it yields 0, the
// same value as black.
COLORREF L_GetPixelColor(pBITMAPHANDLE pBitmap, int nRow, int nCol) {
  if (!CTWEngineBitmap::HasPixels(pBitmap) || !InBitmap(pBitmap, nRow, nCol)) return 0;
  return ColorFromBgrx(CTWEngineBitmap::GetBgrx(pBitmap, nRow, nCol));
}

int L_PutPixelColor(pBITMAPHANDLE pBitmap, int nRow, int nCol, COLORREF crColor) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return L_ERROR_NO_BITMAP;
  if (!InBitmap(pBitmap, nRow, nCol)) return L_ERROR_INV_PARAMETER;
  // At 4 bits, 0x01000005 stores index 5. 0x01000014 asks for entry 20 of 16, so it is taken as a
  // colour with red 20 and matched to the nearest entry.
  DWORD raw;
  // PALETTEINDEX(i) names an entry of a palette bitmap itself.
  if ((crColor & 0xFF000000) == 0x01000000 && pBitmap->BitsPerPixel <= 8 &&
      (crColor & 0xFFFF) < DWORD(1 << pBitmap->BitsPerPixel))
    raw = crColor & 0xFFFF;
  else
    raw = CTWEngineBitmap::BgrxToRaw(pBitmap, BgrxFromColor(crColor));
  SetRawPixel(CTWEngineBitmap::Row(pBitmap, nRow), nCol, pBitmap->BitsPerPixel, raw);
  return L_SUCCESS;
}

}  // extern "C"
