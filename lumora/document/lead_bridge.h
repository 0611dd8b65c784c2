// The binding to the imaging engine (LEAD50N.DLL), loaded at run time and shared by every graphics
// document of the process: 27 entry points resolved by name into one table, called only through
// wrappers that answer a fixed value when the table is empty.
#pragma once

#include "lumora/document/lead_records.h"
#include "lumora/lumora_api.h"
#include "platform/crect.h"
#include "platform/gdi/gdi_types.h"
#include "platform/types.h"

// The status the wrappers answer for an entry point that is not there.
constexpr int TW_LEAD_UNAVAILABLE = -2012;

// The module name the engine is loaded by. TARNWICK_LEAD_LIBRARY, when set, names another file
// (a path or a module name) in its place, so that tests can bind engines of their own.
constexpr const char kLeadLibraryName[] = "LEAD50N.DLL";

// Raises the reference count; binds the engine unless it is bound already. Answers the module
// handle, or null when the library or one of its entry points is missing.
LUMORA_API HINSTANCE LoadLeadLibrary();
// Lowers the reference count; the last release clears the table and frees the library.
LUMORA_API void FreeLeadLibrary(HINSTANCE module);
// The graphics document's result for an engine status: 1 -> 0, 0 -> -1, -2012 stays, v -> v - 1000.
LUMORA_API int MapLeadStatus(int status);

// The process-wide binding, for tests and diagnostics.
LUMORA_API HINSTANCE LeadLibraryHandle();
LUMORA_API int LeadLibraryReferences();
// How many of the 27 table entries are resolved: 27 or 0.
LUMORA_API int LeadEntriesResolved();

// The wrappers, one per entry point, in the order the entry points are resolved.
LUMORA_API void LeadAccessBitmap(TWLeadBitmap* pBitmap);
LUMORA_API int LeadChangeBitmapContrast(TWLeadBitmap* pBitmap, int nChange);
LUMORA_API int LeadChangeBitmapHue(TWLeadBitmap* pBitmap, int nChange);
LUMORA_API int LeadChangeBitmapIntensity(TWLeadBitmap* pBitmap, int nChange);
LUMORA_API int LeadChangeBitmapSaturation(TWLeadBitmap* pBitmap, int nChange);
LUMORA_API int LeadColorResBitmap(TWLeadBitmap* pSource, TWLeadBitmap* pDest, int nBitsPerPixel,
                                  UINT uFlags, RGBQUAD* pPalette, UINT uColors, void* pReserved,
                                  UINT uReserved);
LUMORA_API int LeadConvertFromDDB(HDC hDC, TWLeadBitmap* pBitmap, HBITMAP hBitmap,
                                  HPALETTE hPalette);
LUMORA_API HBITMAP LeadConvertToDDB(HDC hDC, TWLeadBitmap* pBitmap);
LUMORA_API HGLOBAL LeadConvertToDIB(TWLeadBitmap* pBitmap);
LUMORA_API int LeadCopyBitmapRect(TWLeadBitmap* pDest, TWLeadBitmap* pSource, int nCol, int nRow,
                                  int nWidth, int nHeight);
LUMORA_API HPALETTE LeadCreatePaintPalette(HDC hDC, TWLeadBitmap* pBitmap);
LUMORA_API int LeadFileInfo(const char* pszFile, TWLeadFileInfo* pInfo);
LUMORA_API int LeadFlipBitmap(TWLeadBitmap* pBitmap);
LUMORA_API void LeadFreeBitmap(TWLeadBitmap* pBitmap);
LUMORA_API int LeadGammaCorrectBitmap(TWLeadBitmap* pBitmap, UINT uGamma);
LUMORA_API COLORREF LeadGetPixelColor(TWLeadBitmap* pBitmap, int nRow, int nCol);
LUMORA_API int LeadInitBitmap(TWLeadBitmap* pBitmap, int nWidth, int nHeight, int nBitsPerPixel);
LUMORA_API int LeadInvertBitmap(TWLeadBitmap* pBitmap);
LUMORA_API int LeadLoadBitmap(const char* pszFile, TWLeadBitmap* pBitmap, int nBitsPerPixel,
                              int nOrder);
LUMORA_API int LeadPaintDC(HDC hDC, TWLeadBitmap* pBitmap, const RECT* pSource,
                           const RECT* pSourceClip, const RECT* pDest, const RECT* pDestClip,
                           DWORD uROP3);
LUMORA_API HDC LeadPrintBitmapExt(HDC hDC, TWLeadBitmap* pBitmap, int nX, int nY, int nWidth,
                                  int nHeight, int nFlags);
LUMORA_API int LeadPutPixelColor(TWLeadBitmap* pBitmap, int nRow, int nCol, COLORREF crColor);
LUMORA_API void LeadReleaseBitmap(TWLeadBitmap* pBitmap);
LUMORA_API int LeadReverseBitmap(TWLeadBitmap* pBitmap);
LUMORA_API int LeadRotateBitmap(TWLeadBitmap* pBitmap, int nAngle, int bResize);
LUMORA_API int LeadSaveBitmap(const char* pszFile, TWLeadBitmap* pBitmap, int nFormat,
                              int nBitsPerPixel, int nQuality);
LUMORA_API int LeadSetTIFFOption(const TWLeadTiffOption* pOption);
