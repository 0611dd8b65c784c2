/*
 * Binds the imaging engine at run time and gives the document plain functions to call it through.
 * LoadLeadLibrary loads the module and fills a table of entry points; each wrapper then casts
 * Lumora's opaque records to the engine's types and calls through its slot, or answers a fallback
 * when the slot is empty. The module handle, reference count and table are shared by the whole
 * process. Loading must come before the wrappers can do any work, and FreeLeadLibrary empties the
 * table again with the last reference.
 */
#include "lumora/document/lead_bridge.h"

#include <tarnwick/lead50n.h>

#include <cstddef>
#include <cstdlib>

#include "platform/kernel/module.h"

namespace {

// The entry points in the order they are resolved; the table is complete or entirely null.
enum LeadEntry {
  // These values index both the name table and g_leadEntries, so a new entry needs its name at the
  // same position in s_entryNames.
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
  // Has to stay the last entry: LoadLeadLibrary tests this slot alone to learn whether the whole
  // table was resolved.
  kSetTIFFOption,
  kLeadEntryCount
};

// Runs parallel to LeadEntry. The compiler rejects a surplus name but not two swapped ones, which
// would call each function through the other's type.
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

// Null unless a complete load has succeeded; when set, LoadLeadLibrary reuses the table as it
// stands.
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

// The engine's records are Lumora's blocks of the same sizes.
static_assert(sizeof(TWLeadBitmap) == sizeof(LBITMAPHANDLE) &&
              alignof(TWLeadBitmap) >= alignof(LBITMAPHANDLE));
static_assert(sizeof(TWLeadFileInfo) == sizeof(LFILEINFO));
static_assert(sizeof(TWLeadTiffOption) == sizeof(LTIFFOPTIONS));
// Ties Lumora's own flag offset and flag values to the engine's header, so a disagreement stops
// the build instead of reading the wrong bytes.
static_assert(kLeadBitmapFlagsOffset == offsetof(LBITMAPHANDLE, Flags));
static_assert(kLeadBitmapAllocated == L_BITMAP_ALLOCATED && kLeadBitmapGrey == L_BITMAP_GREY);

// The casts here and in the two helpers below change the type only. Nothing is copied, so the
// engine works on the caller's record itself, which is why the sizes are checked above.
pBITMAPHANDLE Handle(TWLeadBitmap* pBitmap) { return reinterpret_cast<pBITMAPHANDLE>(pBitmap); }
LFILEINFO* Info(TWLeadFileInfo* pInfo) { return reinterpret_cast<LFILEINFO*>(pInfo); }
const LTIFFOPTIONS* Options(const TWLeadTiffOption* pOption) {
  return reinterpret_cast<const LTIFFOPTIONS*>(pOption);
}

// Calls the entry point through its declared type, or answers the value for a missing one.
template <typename Fn, typename Result, typename... Args>
Result Call(LeadEntry entry, Result missing, Args... args) {
  // Fn is named by the wrapper, while Result is deduced from the fallback, so the fallback must
  // have the type the wrapper is to return.
  Fn fn = reinterpret_cast<Fn>(g_leadEntries[entry]);
  return fn ? fn(args...) : missing;
}

template <typename Fn>
void CallVoid(LeadEntry entry, TWLeadBitmap* pBitmap) {
  if (Fn fn = reinterpret_cast<Fn>(g_leadEntries[entry])) fn(Handle(pBitmap));
}

}  // namespace

HINSTANCE LoadLeadLibrary() {
  // Counts each request before its outcome is known, one that ends in null included. While the
  // module is loaded, further requests share it without another LoadLibrary.
  ++g_nLeadReferences;
  if (g_hLeadLibrary) return g_hLeadLibrary;
  ClearEntries();
  HINSTANCE module = LoadLibrary(EngineName());
  if (!module) return nullptr;
  for (int i = 0; i < kLeadEntryCount; ++i) {
    g_leadEntries[i] = GetProcAddress(module, s_entryNames[i]);
    // Stopping at the first missing name leaves the later slots null, as ClearEntries set them. If
    // the fifth name is absent, i stops at 4 and slots 5 to 26 stay empty, so the test of the last
    // slot below catches it.
    if (!g_leadEntries[i]) break;
  }
  if (!g_leadEntries[kSetTIFFOption]) {
    // Cleared before the module is unloaded, so no pointer into it is left for Call to follow.
    ClearEntries();
    FreeLibrary(module);
    return nullptr;
  }
  g_hLeadLibrary = module;
  return module;
}

void FreeLeadLibrary(HINSTANCE module) {
  // One LoadLibrary serves all the counted requests, so FreeLibrary waits until the last of them
  // is given back.
  if (--g_nLeadReferences > 0) return;
  ClearEntries();
  FreeLibrary(module);
  g_hLeadLibrary = nullptr;
}

// Turns the engine's 1 for success into 0 and its 0 into -1. Other values move down by 1000, which
// keeps them apart from the document's own codes: an engine -9 becomes -1009, not
// TW_GRAPHICS_NO_BITMAP. The unavailable code is tested first so that it is not shifted.
int MapLeadStatus(int status) {
  if (status == TW_LEAD_UNAVAILABLE) return TW_LEAD_UNAVAILABLE;
  if (status == 1) return 0;
  if (status == 0) return -1;
  return status - 1000;
}

HINSTANCE LeadLibraryHandle() { return g_hLeadLibrary; }
int LeadLibraryReferences() { return g_nLeadReferences; }
// Once LoadLeadLibrary has returned, the answer is 0 or kLeadEntryCount, since a partly filled
// table is cleared first.
int LeadEntriesResolved() {
  int n = 0;
  for (FARPROC entry : g_leadEntries) n += entry != nullptr;
  return n;
}

// decltype takes the declared type, calling convention included, without evaluating its operand,
// so the wrappers create no link-time need for the engine's import library.
#define TW_LEAD_FN(name) decltype(&::L_##name)

void LeadAccessBitmap(TWLeadBitmap* pBitmap) {
  CallVoid<TW_LEAD_FN(AccessBitmap)>(kAccessBitmap, pBitmap);
}
int LeadChangeBitmapContrast(TWLeadBitmap* pBitmap, int nChange) {
  return Call<TW_LEAD_FN(ChangeBitmapContrast)>(kChangeBitmapContrast, TW_LEAD_UNAVAILABLE,
                                                Handle(pBitmap), nChange);
}
int LeadChangeBitmapHue(TWLeadBitmap* pBitmap, int nChange) {
  return Call<TW_LEAD_FN(ChangeBitmapHue)>(kChangeBitmapHue, TW_LEAD_UNAVAILABLE, Handle(pBitmap),
                                           nChange);
}
int LeadChangeBitmapIntensity(TWLeadBitmap* pBitmap, int nChange) {
  return Call<TW_LEAD_FN(ChangeBitmapIntensity)>(kChangeBitmapIntensity, TW_LEAD_UNAVAILABLE,
                                                 Handle(pBitmap), nChange);
}
int LeadChangeBitmapSaturation(TWLeadBitmap* pBitmap, int nChange) {
  return Call<TW_LEAD_FN(ChangeBitmapSaturation)>(kChangeBitmapSaturation, TW_LEAD_UNAVAILABLE,
                                                  Handle(pBitmap), nChange);
}
int LeadColorResBitmap(TWLeadBitmap* pSource, TWLeadBitmap* pDest, int nBitsPerPixel, UINT uFlags,
                       RGBQUAD* pPalette, UINT uColors, void* pReserved, UINT uReserved) {
  return Call<TW_LEAD_FN(ColorResBitmap)>(kColorResBitmap, TW_LEAD_UNAVAILABLE, Handle(pSource),
                                          Handle(pDest), nBitsPerPixel, uFlags, pPalette, uColors,
                                          pReserved, uReserved);
}
int LeadConvertFromDDB(HDC hDC, TWLeadBitmap* pBitmap, HBITMAP hBitmap, HPALETTE hPalette) {
  return Call<TW_LEAD_FN(ConvertFromDDB)>(kConvertFromDDB, TW_LEAD_UNAVAILABLE, hDC,
                                          Handle(pBitmap), hBitmap, hPalette);
}
// Wrappers that return a handle answer null when the entry is missing, because the result has no
// room for TW_LEAD_UNAVAILABLE.
HBITMAP LeadConvertToDDB(HDC hDC, TWLeadBitmap* pBitmap) {
  return Call<TW_LEAD_FN(ConvertToDDB)>(kConvertToDDB, HBITMAP{}, hDC, Handle(pBitmap));
}
HGLOBAL LeadConvertToDIB(TWLeadBitmap* pBitmap) {
  return Call<TW_LEAD_FN(ConvertToDIB)>(kConvertToDIB, HGLOBAL{}, Handle(pBitmap));
}
int LeadCopyBitmapRect(TWLeadBitmap* pDest, TWLeadBitmap* pSource, int nCol, int nRow, int nWidth,
                       int nHeight) {
  return Call<TW_LEAD_FN(CopyBitmapRect)>(kCopyBitmapRect, TW_LEAD_UNAVAILABLE, Handle(pDest),
                                          Handle(pSource), nCol, nRow, nWidth, nHeight);
}
HPALETTE LeadCreatePaintPalette(HDC hDC, TWLeadBitmap* pBitmap) {
  return Call<TW_LEAD_FN(CreatePaintPalette)>(kCreatePaintPalette, HPALETTE{}, hDC,
                                              Handle(pBitmap));
}
int LeadFileInfo(const char* pszFile, TWLeadFileInfo* pInfo) {
  return Call<TW_LEAD_FN(FileInfo)>(kFileInfo, TW_LEAD_UNAVAILABLE, pszFile, Info(pInfo));
}
int LeadFlipBitmap(TWLeadBitmap* pBitmap) {
  return Call<TW_LEAD_FN(FlipBitmap)>(kFlipBitmap, TW_LEAD_UNAVAILABLE, Handle(pBitmap));
}
void LeadFreeBitmap(TWLeadBitmap* pBitmap) {
  CallVoid<TW_LEAD_FN(FreeBitmap)>(kFreeBitmap, pBitmap);
}
int LeadGammaCorrectBitmap(TWLeadBitmap* pBitmap, UINT uGamma) {
  return Call<TW_LEAD_FN(GammaCorrectBitmap)>(kGammaCorrectBitmap, TW_LEAD_UNAVAILABLE,
                                              Handle(pBitmap), uGamma);
}
// With no engine this answers 0, which is also the value of black. MergeImage learns of the
// missing engine from the pixel write that follows, not from this read.
COLORREF LeadGetPixelColor(TWLeadBitmap* pBitmap, int nRow, int nCol) {
  return Call<TW_LEAD_FN(GetPixelColor)>(kGetPixelColor, COLORREF{0}, Handle(pBitmap), nRow, nCol);
}
int LeadInitBitmap(TWLeadBitmap* pBitmap, int nWidth, int nHeight, int nBitsPerPixel) {
  return Call<TW_LEAD_FN(InitBitmap)>(kInitBitmap, TW_LEAD_UNAVAILABLE, Handle(pBitmap), nWidth,
                                      nHeight, nBitsPerPixel);
}
int LeadInvertBitmap(TWLeadBitmap* pBitmap) {
  return Call<TW_LEAD_FN(InvertBitmap)>(kInvertBitmap, TW_LEAD_UNAVAILABLE, Handle(pBitmap));
}
int LeadLoadBitmap(const char* pszFile, TWLeadBitmap* pBitmap, int nBitsPerPixel, int nOrder) {
  return Call<TW_LEAD_FN(LoadBitmap)>(kLoadBitmap, TW_LEAD_UNAVAILABLE, pszFile, Handle(pBitmap),
                                      nBitsPerPixel, nOrder);
}
int LeadPaintDC(HDC hDC, TWLeadBitmap* pBitmap, const RECT* pSource, const RECT* pSourceClip,
                const RECT* pDest, const RECT* pDestClip, DWORD uROP3) {
  return Call<TW_LEAD_FN(PaintDC)>(kPaintDC, TW_LEAD_UNAVAILABLE, hDC, Handle(pBitmap), pSource,
                                   pSourceClip, pDest, pDestClip, uROP3);
}
HDC LeadPrintBitmapExt(HDC hDC, TWLeadBitmap* pBitmap, int nX, int nY, int nWidth, int nHeight,
                       int nFlags) {
  return Call<TW_LEAD_FN(PrintBitmapExt)>(kPrintBitmapExt, HDC{}, hDC, Handle(pBitmap), nX, nY,
                                          nWidth, nHeight, nFlags);
}
int LeadPutPixelColor(TWLeadBitmap* pBitmap, int nRow, int nCol, COLORREF crColor) {
  return Call<TW_LEAD_FN(PutPixelColor)>(kPutPixelColor, TW_LEAD_UNAVAILABLE, Handle(pBitmap), nRow,
                                         nCol, crColor);
}
void LeadReleaseBitmap(TWLeadBitmap* pBitmap) {
  CallVoid<TW_LEAD_FN(ReleaseBitmap)>(kReleaseBitmap, pBitmap);
}
int LeadReverseBitmap(TWLeadBitmap* pBitmap) {
  return Call<TW_LEAD_FN(ReverseBitmap)>(kReverseBitmap, TW_LEAD_UNAVAILABLE, Handle(pBitmap));
}
int LeadRotateBitmap(TWLeadBitmap* pBitmap, int nAngle, int bResize) {
  return Call<TW_LEAD_FN(RotateBitmap)>(kRotateBitmap, TW_LEAD_UNAVAILABLE, Handle(pBitmap), nAngle,
                                        bResize);
}
int LeadSaveBitmap(const char* pszFile, TWLeadBitmap* pBitmap, int nFormat, int nBitsPerPixel,
                   int nQuality) {
  return Call<TW_LEAD_FN(SaveBitmap)>(kSaveBitmap, TW_LEAD_UNAVAILABLE, pszFile, Handle(pBitmap),
                                      nFormat, nBitsPerPixel, nQuality);
}
// Takes no bitmap: the options are handed to the engine on their own, so this call has to come
// before the LeadSaveBitmap it is meant for.
int LeadSetTIFFOption(const TWLeadTiffOption* pOption) {
  return Call<TW_LEAD_FN(SetTIFFOption)>(kSetTIFFOption, TW_LEAD_UNAVAILABLE, Options(pOption));
}
