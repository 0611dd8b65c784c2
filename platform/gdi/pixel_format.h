// The pixel formats of device bitmaps, and how they map to planes, bits and the screen.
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
