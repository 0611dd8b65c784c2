// The record behind an HBITMAP, for the gdi and user layers only.
#pragma once

#include <cstddef>

#include "platform/gdi/gdi_handles.h"
#include "platform/gdi/pixel_format.h"

struct HBITMAP__ : GdiObject {
  PixelFormat format;
  int width;
  int height;
  size_t planeBytes;  // one row of one plane
  size_t rowBytes;    // one row of all planes
  size_t size;        // rowBytes * height
  BYTE* bits;         // null only for an empty stock bitmap
  bool mapped;        // bits are pages of their own (FreeBitmapBits gives them back)
  BYTE* Row(int y) const { return bits + size_t(y) * rowBytes; }
};

// A new bitmap in `format`, zeroed; null when too large or out of memory.
HBITMAP NewBitmap(PixelFormat format, long long width, long long height);
HBITMAP StockMonoBitmap();
void FreeBitmapBits(HBITMAP bitmap);
