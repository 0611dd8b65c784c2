/*
 * Maps each pixel format to its plane and bit counts, its row size, its system palette and the
 * screen format it belongs to. Depths come from the Pixel<F> constants through DispatchFormat, and
 * row sizes are computed from those depths. The 16-bit choice and ScreenPixelFormat read the
 * current screen format at the time of the call, so their answers change after SetScreenFormat.
 */
#include "platform/gdi/pixel_format.h"

#include "platform/gdi/pixel_access.h"
#include "platform/gdi/system_palette.h"

PixelFormatInfo FormatInfo(PixelFormat format) {
  return DispatchFormat(format, []<PixelFormat F>() {
    return PixelFormatInfo{WORD(Pixel<F>::kPlanes), WORD(Pixel<F>::kBits)};
  });
}

size_t PlaneRowBytes(PixelFormat format, long long width) {
  if (width < 0 || width > 0x7FFFFFFF) return 0;
  // The multiplication is done in 64 bits because the largest width at 32 bits per pixel exceeds
  // 32 bits. Ten pixels of 24 bits are 240 bits, (240 + 15) / 16 * 2 = 30 bytes; 17 monochrome
  // pixels take 4.
  unsigned long long bits = (unsigned long long)width * FormatInfo(format).bitsPixel;
  return size_t((bits + 15) / 16 * 2);
}

bool FormatFromPlanesBits(UINT planes, UINT bitsPixel, PixelFormat* pFormat) {
  if (planes == 4 && bitsPixel == 1) {
    *pFormat = PixelFormat::Planar4;
    return true;
  }
  if (planes != 1 || bitsPixel == 0 || bitsPixel > 32) return false;
  // Depths in between go to the next larger format: 2 bits become Packed4, and 12 bits become
  // whichever 16-bit layout the screen selects.
  if (bitsPixel == 1)
    *pFormat = PixelFormat::Mono1;
  else if (bitsPixel <= 4)
    *pFormat = PixelFormat::Packed4;
  else if (bitsPixel <= 8)
    *pFormat = PixelFormat::Index8;
  else if (bitsPixel <= 16)
    *pFormat =
        GetScreenFormat() == ScreenFormat::Rgb565 ? PixelFormat::Rgb565 : PixelFormat::Rgb555;
  else if (bitsPixel <= 24)
    *pFormat = PixelFormat::Rgb24;
  else
    *pFormat = PixelFormat::Rgb32;
  return true;
}

PixelFormat ScreenPixelFormat() {
  static const struct {
    ScreenFormat screen;
    PixelFormat pixels;
  } kFormats[] = {
      {ScreenFormat::Bits24, PixelFormat::Rgb24},
      {ScreenFormat::Rgb565, PixelFormat::Rgb565},
      {ScreenFormat::Rgb555, PixelFormat::Rgb555},
      {ScreenFormat::Bits8, PixelFormat::Index8},
      {ScreenFormat::Bits4, PixelFormat::Packed4},
      {ScreenFormat::Bits4Planar, PixelFormat::Planar4},
  };
  ScreenFormat screen = GetScreenFormat();
  for (const auto& format : kFormats)
    if (format.screen == screen) return format.pixels;
  // Bits32 has no row in the table and is answered here.
  return PixelFormat::Rgb32;
}

const PALETTEENTRY* FormatPalette(PixelFormat format, UINT* pCount) {
  static const PALETTEENTRY kMono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  switch (format) {
    case PixelFormat::Mono1:
      *pCount = 2;
      return kMono;
    case PixelFormat::Packed4:
    case PixelFormat::Planar4:
      *pCount = 16;
      return g_systemPalette16;
    case PixelFormat::Index8:
      *pCount = 256;
      return g_systemPalette256;
    default:
      *pCount = 0;
      return nullptr;
  }
}

bool IsPaletteFormat(PixelFormat format) {
  UINT n;
  return FormatPalette(format, &n) != nullptr;
}
