// Placeholders for the conversion, painting, colour and geometry entry points until their own
// files land: each answers L_ERROR_NOT_SUPPORTED (or a null handle) so that all 27 names exist.
#include "imaging/include/tarnwick/lead50n.h"

extern "C" {

int L_ConvertFromDDB(HDC, pBITMAPHANDLE, HBITMAP, HPALETTE) { return L_ERROR_NOT_SUPPORTED; }
HBITMAP L_ConvertToDDB(HDC, pBITMAPHANDLE) { return nullptr; }
HGLOBAL L_ConvertToDIB(pBITMAPHANDLE) { return nullptr; }
HPALETTE L_CreatePaintPalette(HDC, pBITMAPHANDLE) { return nullptr; }
int L_PaintDC(HDC, pBITMAPHANDLE, const RECT*, const RECT*, const RECT*, const RECT*, DWORD) {
  return L_ERROR_NOT_SUPPORTED;
}
HDC L_PrintBitmapExt(HDC, pBITMAPHANDLE, int, int, int, int, int) { return nullptr; }

}  // extern "C"
