#include "lumora/document/lead_bridge.h"

#include <cstdlib>

#include "platform/kernel/module.h"

namespace {

// The entry points in the order they are resolved; the table is complete or entirely null.
enum LeadEntry {
  kAccessBitmap,
  kChangeBitmapContrast,
  kChangeBitmapHue,
  kChangeBitmapIntensity,
  kChangeBitmapSaturation,
  kColorResBitmap,
  kConvertFromDDB,
  kConvertToDDB,
  kConvertToDIB,
  kCopyBitmapRect,
  kCreatePaintPalette,
  kFileInfo,
  kFlipBitmap,
  kFreeBitmap,
  kGammaCorrectBitmap,
  kGetPixelColor,
  kInitBitmap,
  kInvertBitmap,
  kLoadBitmap,
  kPaintDC,
  kPrintBitmapExt,
  kPutPixelColor,
  kReleaseBitmap,
  kReverseBitmap,
  kRotateBitmap,
  kSaveBitmap,
  kSetTIFFOption,
  kLeadEntryCount
};

const char* const s_entryNames[kLeadEntryCount] = {
    "L_AccessBitmap",
    "L_ChangeBitmapContrast",
    "L_ChangeBitmapHue",
    "L_ChangeBitmapIntensity",
    "L_ChangeBitmapSaturation",
    "L_ColorResBitmap",
    "L_ConvertFromDDB",
    "L_ConvertToDDB",
    "L_ConvertToDIB",
    "L_CopyBitmapRect",
    "L_CreatePaintPalette",
    "L_FileInfo",
    "L_FlipBitmap",
    "L_FreeBitmap",
    "L_GammaCorrectBitmap",
    "L_GetPixelColor",
    "L_InitBitmap",
    "L_InvertBitmap",
    "L_LoadBitmap",
    "L_PaintDC",
    "L_PrintBitmapExt",
    "L_PutPixelColor",
    "L_ReleaseBitmap",
    "L_ReverseBitmap",
    "L_RotateBitmap",
    "L_SaveBitmap",
    "L_SetTIFFOption",
};

HINSTANCE g_hLeadLibrary = nullptr;
int g_nLeadReferences = 0;
FARPROC g_leadEntries[kLeadEntryCount] = {};

void ClearEntries() {
  for (FARPROC& entry : g_leadEntries) entry = nullptr;
}

const char* EngineName() {
  const char* name = std::getenv("TARNWICK_LEAD_LIBRARY");
  return name && *name ? name : kLeadLibraryName;
}

template <typename Fn>
Fn Entry(LeadEntry entry) {
  return reinterpret_cast<Fn>(g_leadEntries[entry]);
}

// Calls a status entry point, or answers the missing value.
template <typename... Args>
int CallStatus(LeadEntry entry, Args... args) {
  auto fn = Entry<int (*)(Args...)>(entry);
  return fn ? fn(args...) : TW_LEAD_UNAVAILABLE;
}

// Calls an entry point that answers a handle or a colour, or answers 0.
template <typename Result, typename... Args>
Result CallValue(LeadEntry entry, Args... args) {
  auto fn = Entry<Result (*)(Args...)>(entry);
  return fn ? fn(args...) : Result{};
}

void CallVoid(LeadEntry entry, TWLeadBitmap* pBitmap) {
  if (auto fn = Entry<void (*)(TWLeadBitmap*)>(entry)) fn(pBitmap);
}

}  // namespace

HINSTANCE LoadLeadLibrary() {
  ++g_nLeadReferences;
  if (g_hLeadLibrary) return g_hLeadLibrary;
  ClearEntries();
  HINSTANCE module = LoadLibrary(EngineName());
  if (!module) return nullptr;
  for (int i = 0; i < kLeadEntryCount; ++i) {
    g_leadEntries[i] = GetProcAddress(module, s_entryNames[i]);
    if (!g_leadEntries[i]) break;
  }
  if (!g_leadEntries[kSetTIFFOption]) {
    ClearEntries();
    FreeLibrary(module);
    return nullptr;
  }
  g_hLeadLibrary = module;
  return module;
}

void FreeLeadLibrary(HINSTANCE module) {
  if (--g_nLeadReferences > 0) return;
  ClearEntries();
  FreeLibrary(module);
  g_hLeadLibrary = nullptr;
}

int MapLeadStatus(int status) {
  if (status == TW_LEAD_UNAVAILABLE) return TW_LEAD_UNAVAILABLE;
  if (status == 1) return 0;
  if (status == 0) return -1;
  return status - 1000;
}

HINSTANCE LeadLibraryHandle() { return g_hLeadLibrary; }
int LeadLibraryReferences() { return g_nLeadReferences; }
int LeadEntriesResolved() {
  int n = 0;
  for (FARPROC entry : g_leadEntries) n += entry != nullptr;
  return n;
}

void LeadAccessBitmap(TWLeadBitmap* pBitmap) { CallVoid(kAccessBitmap, pBitmap); }
int LeadChangeBitmapContrast(TWLeadBitmap* pBitmap, int nChange) {
  return CallStatus(kChangeBitmapContrast, pBitmap, nChange);
}
int LeadChangeBitmapHue(TWLeadBitmap* pBitmap, int nChange) {
  return CallStatus(kChangeBitmapHue, pBitmap, nChange);
}
int LeadChangeBitmapIntensity(TWLeadBitmap* pBitmap, int nChange) {
  return CallStatus(kChangeBitmapIntensity, pBitmap, nChange);
}
int LeadChangeBitmapSaturation(TWLeadBitmap* pBitmap, int nChange) {
  return CallStatus(kChangeBitmapSaturation, pBitmap, nChange);
}
int LeadColorResBitmap(TWLeadBitmap* pSource, TWLeadBitmap* pDest, int nBitsPerPixel, UINT uFlags,
                       RGBQUAD* pPalette, UINT uColors, void* pReserved1, void* pReserved2) {
  return CallStatus(kColorResBitmap, pSource, pDest, nBitsPerPixel, uFlags, pPalette, uColors,
                    pReserved1, pReserved2);
}
int LeadConvertFromDDB(HDC hDC, TWLeadBitmap* pBitmap, HBITMAP hBitmap, HPALETTE hPalette) {
  return CallStatus(kConvertFromDDB, hDC, pBitmap, hBitmap, hPalette);
}
HBITMAP LeadConvertToDDB(HDC hDC, TWLeadBitmap* pBitmap) {
  return CallValue<HBITMAP>(kConvertToDDB, hDC, pBitmap);
}
HGLOBAL LeadConvertToDIB(TWLeadBitmap* pBitmap) {
  return CallValue<HGLOBAL>(kConvertToDIB, pBitmap);
}
int LeadCopyBitmapRect(TWLeadBitmap* pDest, TWLeadBitmap* pSource, int nCol, int nRow, UINT uWidth,
                       UINT uHeight) {
  return CallStatus(kCopyBitmapRect, pDest, pSource, nCol, nRow, uWidth, uHeight);
}
HPALETTE LeadCreatePaintPalette(HDC hDC, TWLeadBitmap* pBitmap) {
  return CallValue<HPALETTE>(kCreatePaintPalette, hDC, pBitmap);
}
int LeadFileInfo(const char* pszFile, TWLeadFileInfo* pInfo) {
  return CallStatus(kFileInfo, pszFile, pInfo);
}
int LeadFlipBitmap(TWLeadBitmap* pBitmap) { return CallStatus(kFlipBitmap, pBitmap); }
void LeadFreeBitmap(TWLeadBitmap* pBitmap) { CallVoid(kFreeBitmap, pBitmap); }
int LeadGammaCorrectBitmap(TWLeadBitmap* pBitmap, UINT uGamma) {
  return CallStatus(kGammaCorrectBitmap, pBitmap, uGamma);
}
COLORREF LeadGetPixelColor(TWLeadBitmap* pBitmap, int nRow, int nCol) {
  return CallValue<COLORREF>(kGetPixelColor, pBitmap, nRow, nCol);
}
int LeadInitBitmap(TWLeadBitmap* pBitmap, int nWidth, int nHeight, int nBitsPerPixel) {
  return CallStatus(kInitBitmap, pBitmap, nWidth, nHeight, nBitsPerPixel);
}
int LeadInvertBitmap(TWLeadBitmap* pBitmap) { return CallStatus(kInvertBitmap, pBitmap); }
int LeadLoadBitmap(const char* pszFile, TWLeadBitmap* pBitmap, int nBitsPerPixel, int nOrder) {
  return CallStatus(kLoadBitmap, pszFile, pBitmap, nBitsPerPixel, nOrder);
}
int LeadPaintDC(HDC hDC, TWLeadBitmap* pBitmap, const RECT* pSource, const RECT* pSourceClip,
                const RECT* pDest, const RECT* pDestClip, DWORD uROP3) {
  return CallStatus(kPaintDC, hDC, pBitmap, pSource, pSourceClip, pDest, pDestClip, uROP3);
}
int LeadPrintBitmapExt(HDC hDC, TWLeadBitmap* pBitmap, int nX, int nY, int nWidth, int nHeight,
                       int bNewPage) {
  return CallValue<int>(kPrintBitmapExt, hDC, pBitmap, nX, nY, nWidth, nHeight, bNewPage);
}
int LeadPutPixelColor(TWLeadBitmap* pBitmap, int nRow, int nCol, COLORREF crColor) {
  return CallStatus(kPutPixelColor, pBitmap, nRow, nCol, crColor);
}
void LeadReleaseBitmap(TWLeadBitmap* pBitmap) { CallVoid(kReleaseBitmap, pBitmap); }
int LeadReverseBitmap(TWLeadBitmap* pBitmap) { return CallStatus(kReverseBitmap, pBitmap); }
int LeadRotateBitmap(TWLeadBitmap* pBitmap, int nAngle, int bResize) {
  return CallStatus(kRotateBitmap, pBitmap, nAngle, bResize);
}
int LeadSaveBitmap(const char* pszFile, TWLeadBitmap* pBitmap, int nFormat, int nBitsPerPixel,
                   int nQuality) {
  return CallStatus(kSaveBitmap, pszFile, pBitmap, nFormat, nBitsPerPixel, nQuality);
}
int LeadSetTIFFOption(TWLeadTiffOption* pOption) { return CallStatus(kSetTIFFOption, pOption); }
