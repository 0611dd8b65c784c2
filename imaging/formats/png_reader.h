// PNG files through libpng: every colour type and bit depth, interlaced or not. Palette and grey
// files keep a palette depth (2 bits become 4; 16-bit grey becomes 8), colour files load as 24
// bits. 16-bit samples are rounded to 8 bits; alpha and tRNS transparency are composed over white
// (per palette entry for palette files, so they stay exact).
#pragma once

#include "imaging/include/tarnwick/lead50n.h"

class CTWInputFile;

class CTWPngReader {
 public:
  static bool Sniff(const BYTE* data, size_t size);
  static int Info(const CTWInputFile& file, int page, LFILEINFO* info);
  static int Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap);
};
