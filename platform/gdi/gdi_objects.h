// The records behind the GDI handles, for the gdi and user layers only.
#pragma once

#include <cstddef>

#include "platform/gdi/gdi.h"

enum class PixelFormat : BYTE { Mono1, Packed4, Planar4, Index8, Rgb555, Rgb565, Rgb24, Rgb32 };
constexpr int kPixelFormatCount = 8;

struct PixelFormatInfo {
  WORD planes;
  WORD bitsPixel;  // per plane
};
PixelFormatInfo FormatInfo(PixelFormat format);
// Bytes of one row of one plane for `width` pixels, padded to even; 0 when it overflows.
size_t PlaneRowBytes(PixelFormat format, long long width);
// The format of a bitmap with these planes and bits, false when there is none.
bool FormatFromPlanesBits(UINT planes, UINT bitsPixel, PixelFormat* pFormat);
PixelFormat ScreenPixelFormat();
// The system palette of a palette format (256, 16 or the monochrome pair), else null.
const PALETTEENTRY* FormatPalette(PixelFormat format, UINT* pCount);
bool IsPaletteFormat(PixelFormat format);

struct GdiObject {
  DWORD type;            // OBJ_BITMAP, OBJ_BRUSH, OBJ_PAL
  bool stock = false;    // never deleted
  bool deleted = false;  // DeleteObject came while selected; freed when the last DC lets go
  int selectCount = 0;
};

struct HBITMAP__ : GdiObject {
  PixelFormat format;
  int width;
  int height;
  size_t planeBytes;  // one row of one plane
  size_t rowBytes;    // one row of all planes
  size_t size;        // rowBytes * height
  BYTE* bits;         // null only for an empty stock bitmap
  BYTE* Row(int y) const { return bits + size_t(y) * rowBytes; }
};

struct HPALETTE__ : GdiObject {
  UINT count;
  PALETTEENTRY* entries;  // count entries (null when count is 0)
};

struct HBRUSH__ : GdiObject {
  UINT style;  // BS_SOLID, BS_NULL
  COLORREF color;
};

enum class DCKind : BYTE { Memory, Surface, Printer };

struct CPrinterState;

struct HDC__ {
  DCKind kind;
  HBITMAP bitmap;  // always set: the stock 1 x 1 monochrome bitmap when nothing else is
  HPALETTE palette;
  HBRUSH brush;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int stretchMode = BLACKONWHITE;
  bool clipSet = false;  // when false the clip box is the whole bitmap
  RECT clip{0, 0, 0, 0};
  bool forceBackground = false;
  const void* owner = nullptr;  // the window (or the screen) a GetDC context belongs to
  CPrinterState* printer = nullptr;  // a printer context's page and document (printer_dc.h)
};

// Live handles, checked on every call so that a stale or foreign handle is refused.
HBITMAP AsBitmap(HGDIOBJ object);
HPALETTE AsPalette(HGDIOBJ object);
HBRUSH AsBrush(HGDIOBJ object);
HDC AsDC(HDC hdc);
// Registers a new object; false (and the object freed) when the table cannot grow.
bool RegisterObject(GdiObject* object);

// A new bitmap in `format`, zeroed; null when too large or out of memory.
HBITMAP NewBitmap(PixelFormat format, long long width, long long height);
HBITMAP StockMonoBitmap();
HPALETTE StockPalette();
HBRUSH StockBrush(int index);
void AddSelection(GdiObject* object);
// Drops one selection of `object`, freeing it when it was deleted meanwhile.
void ReleaseSelection(GdiObject* object);

// The clip box of a context in its bitmap's coordinates (within the bitmap).
RECT DCClipBox(HDC hdc);
