// Device bitmaps, packed DIBs and palettes, through the platform's GDI. The engine's rows are a
// bottom-up DIB already, so every conversion is one GetDIBits, CreateDIBitmap or copy.
//
// From a device bitmap the picture keeps the device's depth where the engine has it: 1, 4 (packed
// or planar), 8 (the device's system palette indices, so palette screens round-trip exactly), 24
// and 32. 16-bit device bitmaps become 24 bits, since a 5-6-5 green does not fit the engine's
// 5-5-5. The palette handle is not needed: on this platform the indices of a palette device always
// name its fixed system palette.
#include <new>

#include "imaging/ops/canvas.h"
#include "imaging/ops/dib_header.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/system_palette.h"
#include "platform/kernel/global_memory.h"

namespace {

int EngineDepthOf(const BITMAP& bm) {
  const int bits = bm.bmPlanes * bm.bmBitsPixel;
  return bits == 16 ? 24 : bits;
}

HPALETTE NewPalette(const PALETTEENTRY* pEntries, int count) {
  struct {
    LOGPALETTE m_head;
    PALETTEENTRY m_more[255];
  } palette;
  palette.m_head.palVersion = 0x300;
  palette.m_head.palNumEntries = WORD(count);
  std::memcpy(palette.m_head.palPalEntry, pEntries, size_t(count) * sizeof(PALETTEENTRY));
  return CreatePalette(&palette.m_head);
}

}  // namespace

extern "C" {

int L_ConvertFromDDB(HDC hDC, pBITMAPHANDLE pBitmap, HBITMAP hBitmap, HPALETTE hPalette) {
  if (!pBitmap) return L_ERROR_NO_BITMAP;
  BITMAP bm;
  if (!hBitmap || GetObject(hBitmap, sizeof(bm), &bm) != int(sizeof(bm)))
    return L_ERROR_INV_PARAMETER;
  const int bits = EngineDepthOf(bm);
  if (!CTWEngineBitmap::IsValidDepth(bits)) return L_ERROR_BITS_PER_PIXEL;
  LBITMAPHANDLE canvas;
  CTWEngineBitmap::Prepare(&canvas, 0, 0, 0);
  int status = CTWEngineBitmap::Allocate(&canvas, bm.bmWidth, bm.bmHeight, bits);
  if (status != L_SUCCESS) return status;
  CTWDibHeader dib(&canvas);
  dib.m_header.biClrUsed = 0;  // GetDIBits writes the whole table of the depth
  if (GetDIBits(hDC, hBitmap, 0, UINT(bm.bmHeight), canvas.pData, dib.Info(), DIB_RGB_COLORS) !=
      bm.bmHeight)
    status = L_ERROR_FAILURE;
  if (CTWEngineBitmap::IsPaletteDepth(bits)) {
    canvas.nColors = 1 << bits;
    std::memcpy(canvas.Palette, dib.m_colors, size_t(canvas.nColors) * sizeof(RGBQUAD));
  }
  return FinishCanvas(status, &canvas, pBitmap);
}

HBITMAP L_ConvertToDDB(HDC hDC, pBITMAPHANDLE pBitmap) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return nullptr;
  const CTWDibHeader dib(pBitmap);
  return CreateDIBitmap(hDC, &dib.m_header, CBM_INIT, pBitmap->pData, dib.Info(), DIB_RGB_COLORS);
}

HGLOBAL L_ConvertToDIB(pBITMAPHANDLE pBitmap) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return nullptr;
  const CTWDibHeader dib(pBitmap);
  const size_t rows = size_t(pBitmap->BytesPerLine) * size_t(pBitmap->Height);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.Size() + rows);
  if (!block) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, &dib, dib.Size());
  std::memcpy(p + dib.Size(), pBitmap->pData, rows);
  GlobalUnlock(block);
  return block;
}

// A palette picture paints best with its own colours; a direct-colour one with the device's
// system palette, or on a device without one the 256-colour palette it would have.
HPALETTE L_CreatePaintPalette(HDC hDC, pBITMAPHANDLE pBitmap) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return nullptr;
  PALETTEENTRY entries[256];
  int count = PaletteEntriesInUse(pBitmap);
  if (count > 0) {
    for (int i = 0; i < count; ++i) {
      const RGBQUAD& q = pBitmap->Palette[i];
      entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    return NewPalette(entries, count);
  }
  count = hDC ? int(GetSystemPaletteEntries(hDC, 0, 256, entries)) : 0;
  return count > 0 ? NewPalette(entries, count) : NewPalette(g_systemPalette256, 256);
}

}  // extern "C"
