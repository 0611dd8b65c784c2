// Device contexts: creation, selection, clipping, colours and the screen's capabilities.
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <new>

#include "platform/gdi/cdc.h"
#include "platform/gdi/printer_dc.h"
#include "platform/kernel/handle_registry.h"

namespace {

// The bitmap's selection is counted only after registration succeeds, so the failure path can
// delete the record with no count to undo.
HDC NewDC(DCKind kind, HBITMAP bitmap) {
  HDC dc = new (std::nothrow) HDC__{};
  if (!dc) return nullptr;
  dc->kind = kind;
  dc->bitmap = bitmap;
  dc->palette = StockPalette();
  dc->brush = StockBrush(WHITE_BRUSH);
  if (!CHandleRegistry::Shared().Register(dc, HandleKind::kDC)) {
    delete dc;
    return nullptr;
  }
  AddSelection(bitmap);
  return dc;
}

// Puts `object` in `*slot`, answering the previous object (null when it was deleted meanwhile).
template <class T>
T* Reselect(T** slot, T* object) {
  // Selecting the object already in the slot changes no count. Otherwise the deleted flag is read
  // before ReleaseSelection, because the old object is not touched once its selection is given up.
  T* old = *slot;
  if (old == object) return old;
  AddSelection(object);
  *slot = object;
  T* answer = old->deleted ? nullptr : old;
  ReleaseSelection(old);
  return answer;
}

// `a` within `b`; the empty rectangle when they do not meet.
RECT Intersection(RECT a, const RECT& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  // An empty result is turned into all zeros, which lets RegionKind tell an empty box by its width
  // alone.
  return a.right <= a.left || a.bottom <= a.top ? RECT{0, 0, 0, 0} : a;
}

int RegionKind(const RECT& box) { return box.right > box.left ? SIMPLEREGION : NULLREGION; }

// Sets a context's field, answering its previous value, or `invalid` for a bad context.
template <class T>
T Exchange(HDC hdc, T HDC__::*field, T value, T invalid) {
  HDC dc = AsDC(hdc);
  if (!dc) return invalid;
  T old = dc->*field;
  dc->*field = value;
  return old;
}

template <class T>
T Read(HDC hdc, T HDC__::*field, T invalid) {
  HDC dc = AsDC(hdc);
  return dc ? dc->*field : invalid;
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
  // The given context is only checked, not copied from: the new one starts with the stock
  // monochrome bitmap whatever the format of `hdc`. Null is accepted.
  if (hdc && !AsDC(hdc)) return nullptr;
  return NewDC(DCKind::Memory, StockMonoBitmap());
}

HDC CreateSurfaceDC(HBITMAP surface) {
  HBITMAP b = AsBitmap(surface);
  // The stock bitmap stands in for a bad surface, so that code reading dc->bitmap needs no null
  // check.
  if (!b) b = StockMonoBitmap();
  return NewDC(DCKind::Surface, b);
}

BOOL DeleteDC(HDC hdc) {
  HDC dc = AsDC(hdc);
  if (!dc) return FALSE;
  // The handle leaves the registry and its temporary CDC is dropped before the selections are
  // released, and the record itself goes last because every earlier step still reads it.
  CHandleRegistry::Shared().Unregister(dc, HandleKind::kDC);
  AfxDCHandleDeleted(dc);
  if (IsPrinterDC(dc)) ReleasePrinterDC(dc);
  ReleaseSelection(dc->bitmap);
  ReleaseSelection(dc->brush);
  ReleaseSelection(dc->palette);
  delete dc;
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  HDC dc = AsDC(hdc);
  if (!dc) return nullptr;
  if (HBITMAP b = AsBitmap(object)) {
    // Only memory contexts take bitmaps; a window's context keeps its surface.
    if (dc->kind != DCKind::Memory) return nullptr;
    return Reselect(&dc->bitmap, b);
  }
  // A palette is neither bitmap nor brush and ends in the null below; it has to go through
  // SelectPalette.
  if (HBRUSH br = AsBrush(object)) return Reselect(&dc->brush, br);
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  HDC dc = AsDC(hdc);
  if (!dc) return nullptr;
  GdiObject* object = nullptr;
  if (type == OBJ_BITMAP) object = dc->bitmap;
  if (type == OBJ_BRUSH) object = dc->brush;
  if (type == OBJ_PAL) object = dc->palette;
  // A deleted object can still sit in its slot while selected, but it is not handed out.
  return object && !object->deleted ? object : nullptr;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE handle, BOOL forceBackground) {
  HDC dc = AsDC(hdc);
  HPALETTE p = AsPalette(handle);
  // Both handles are checked before anything is written, so a bad palette leaves the background
  // flag as it was too.
  if (!dc || !p) return nullptr;
  dc->forceBackground = forceBackground != FALSE;
  return Reselect(&dc->palette, p);
}

UINT RealizePalette(HDC hdc) {
  HDC dc = AsDC(hdc);
  if (!dc) return GDI_ERROR;
  UINT size = UINT(GetDeviceCaps(hdc, SIZEPALETTE));
  // No colours are mapped here: the answer is the smaller of the palette's count and the device's,
  // and 0 on a device without a palette.
  return size ? std::min(dc->palette->count, size) : 0;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY entries) {
  if (!AsDC(hdc)) return 0;
  UINT size;
  const PALETTEENTRY* table = FormatPalette(ScreenPixelFormat(), &size);
  return table ? CopyPaletteEntries(table, size, start, count, entries) : 0;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!AsDC(hdc)) return 0;
  if (IsPrinterDC(hdc)) return PrinterDeviceCaps(hdc, index);
  PixelFormat format = ScreenPixelFormat();
  PixelFormatInfo info = FormatInfo(format);
  UINT paletteSize = 0;
  FormatPalette(format, &paletteSize);
  bool palette = paletteSize != 0;
  int width = 0, height = 0;
  GetScreenSize(&width, &height);
  switch (index) {
    case DRIVERVERSION:
      return 0x400;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // At 96 pixels an inch, millimetres are width * 25.4 / 96, scaled by ten to stay in
      // integers. A width of 1920 gives 508. The long long constant keeps the product from
      // overflowing.
      return int(width * 254LL / 960);
    case VERTSIZE:
      return int(height * 254LL / 960);
    case HORZRES:
      return width;
    case VERTRES:
      return height;
    case BITSPIXEL:
      return info.bitsPixel;
    case PLANES:
      return info.planes;
    case NUMBRUSHES:
    case NUMPENS:
      return -1;
    case NUMFONTS:
      return 0;
    case NUMCOLORS:
      return format == PixelFormat::Index8 ? 20 : palette ? 16 : -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
             RC_STRETCHBLT | RC_STRETCHDIB | (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case SIZEPALETTE:
      return int(paletteSize);
    case NUMRESERVED:
      return format == PixelFormat::Index8 ? 20 : 0;
    case COLORRES:
      return palette ? 24 : 0;
    default:
      return 0;
  }
}

RECT DCClipBox(HDC dc) {
  // The clip is cut to the bitmap here, at each reading, and not when it is set, so it stays right
  // after another bitmap is selected. A 100 x 50 bitmap with the clip (10, 10, 200, 40) gives (10,
  // 10, 100, 40).
  RECT box{0, 0, dc->bitmap->width, dc->bitmap->height};
  return dc->clipSet ? Intersection(box, dc->clip) : box;
}

int GetClipBox(HDC hdc, LPRECT rect) {
  HDC dc = AsDC(hdc);
  if (!dc || !rect) return ERROR;
  *rect = DCClipBox(dc);
  return RegionKind(*rect);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  HDC dc = AsDC(hdc);
  if (!dc) return ERROR;
  RECT r{left, top, right, bottom};
  // Calls can only shrink the clip. The first one intersects the rectangle with itself, which
  // turns an inverted or empty one into all zeros.
  dc->clip = dc->clipSet ? Intersection(r, dc->clip) : Intersection(r, r);
  dc->clipSet = true;
  return RegionKind(DCClipBox(dc));
}

int SelectClipRgn(HDC hdc, HRGN region) {
  HDC dc = AsDC(hdc);
  // Only a null region is accepted, and it removes the clip. The old rectangle stays in the record
  // but is ignored while clipSet is false.
  if (!dc || region) return ERROR;
  dc->clipSet = false;
  return SIMPLEREGION;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return Exchange(hdc, &HDC__::bkColor, color, COLORREF(CLR_INVALID));
}
COLORREF GetBkColor(HDC hdc) { return Read(hdc, &HDC__::bkColor, COLORREF(CLR_INVALID)); }
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return Exchange(hdc, &HDC__::textColor, color, COLORREF(CLR_INVALID));
}
COLORREF GetTextColor(HDC hdc) { return Read(hdc, &HDC__::textColor, COLORREF(CLR_INVALID)); }

int SetStretchBltMode(HDC hdc, int mode) {
  // A mode out of range is refused before the context is looked at; 0 means failure for both.
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return Exchange(hdc, &HDC__::stretchMode, mode, 0);
}
int GetStretchBltMode(HDC hdc) { return Read(hdc, &HDC__::stretchMode, 0); }
