// Row converters between pixel formats, one instantiation per (source, destination) pair, chosen
// once per operation.
#pragma once

#include "platform/gdi/pixel_access.h"

// Brings n source pixels, at the source columns xmap gives, into the destination format at
// columns dstX .. dstX + n - 1. srcBkRaw is the source's background colour as a raw pixel.
typedef void (*ConvertFn)(BYTE* dst, size_t dstPlane, int dstX, const BYTE* src, size_t srcPlane,
                          const int* xmap, int n, const ColourContext& sc, const ColourContext& dc,
                          DWORD srcBkRaw);

// With monoByBackground a colour source becomes white on monochrome where it equals the source's
// background colour and black elsewhere (blits); without it, the nearer of black and white (DIBs).
ConvertFn PickConvert(PixelFormat source, PixelFormat dest, bool monoByBackground = true);

// Raw pixel values of a row to or from one DWORD a pixel.
typedef void (*RawRowFn)(BYTE* row, size_t plane, int x0, int n, DWORD* values);
RawRowFn PickReadRaw(PixelFormat format);   // values[i] = pixel x0 + i
RawRowFn PickWriteRaw(PixelFormat format);  // pixel x0 + i = values[i]
