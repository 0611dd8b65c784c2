// Placeholders for the conversion, painting, colour and geometry entry points until their own
// files land: each answers L_ERROR_NOT_SUPPORTED (or a null handle) so that all 27 names exist.
#include "imaging/include/tarnwick/lead50n.h"

extern "C" {

int L_ChangeBitmapContrast(pBITMAPHANDLE, int) { return L_ERROR_NOT_SUPPORTED; }
int L_ChangeBitmapHue(pBITMAPHANDLE, int) { return L_ERROR_NOT_SUPPORTED; }
int L_ChangeBitmapIntensity(pBITMAPHANDLE, int) { return L_ERROR_NOT_SUPPORTED; }
int L_ChangeBitmapSaturation(pBITMAPHANDLE, int) { return L_ERROR_NOT_SUPPORTED; }
int L_ColorResBitmap(pBITMAPHANDLE, pBITMAPHANDLE, int, UINT, RGBQUAD*, UINT, void*, UINT) {
  return L_ERROR_NOT_SUPPORTED;
}
int L_ConvertFromDDB(HDC, pBITMAPHANDLE, HBITMAP, HPALETTE) { return L_ERROR_NOT_SUPPORTED; }
HBITMAP L_ConvertToDDB(HDC, pBITMAPHANDLE) { return nullptr; }
HGLOBAL L_ConvertToDIB(pBITMAPHANDLE) { return nullptr; }
int L_CopyBitmapRect(pBITMAPHANDLE, pBITMAPHANDLE, int, int, int, int) {
  return L_ERROR_NOT_SUPPORTED;
}
HPALETTE L_CreatePaintPalette(HDC, pBITMAPHANDLE) { return nullptr; }
int L_FlipBitmap(pBITMAPHANDLE) { return L_ERROR_NOT_SUPPORTED; }
int L_GammaCorrectBitmap(pBITMAPHANDLE, UINT) { return L_ERROR_NOT_SUPPORTED; }
int L_InvertBitmap(pBITMAPHANDLE) { return L_ERROR_NOT_SUPPORTED; }
int L_PaintDC(HDC, pBITMAPHANDLE, const RECT*, const RECT*, const RECT*, const RECT*, DWORD) {
  return L_ERROR_NOT_SUPPORTED;
}
HDC L_PrintBitmapExt(HDC, pBITMAPHANDLE, int, int, int, int, int) { return nullptr; }
int L_ReverseBitmap(pBITMAPHANDLE) { return L_ERROR_NOT_SUPPORTED; }
int L_RotateBitmap(pBITMAPHANDLE, int, int) { return L_ERROR_NOT_SUPPORTED; }

}  // extern "C"
