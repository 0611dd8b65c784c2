// The record behind an HDC, for the gdi and user layers only.
#pragma once

#include "platform/gdi/bitmap_object.h"
#include "platform/gdi/brush_object.h"
#include "platform/gdi/palette_object.h"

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
  const void* owner = nullptr;       // the window (or the screen) a GetDC context belongs to
  CPrinterState* printer = nullptr;  // a printer context's page and document (printer_dc.h)
};

// The clip box of a context in its bitmap's coordinates (within the bitmap).
RECT DCClipBox(HDC hdc);
