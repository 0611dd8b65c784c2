// TIFF files through libtiff: every page, strips and tiles, every compression libtiff decodes.
// Grey, palette, RGB and CMYK pages of 1 to 16 bits per sample (unsigned, interleaved) are read
// sample by sample, so their pixels are exact: grey of up to 4 bits and palettes of up to 8 keep
// a palette depth, deeper grey loads as 8 bits, colour as 24; 16-bit samples are rounded to 8.
// Every other kind (YCbCr without JPEG, CIE Lab, separate planes, float samples, other
// orientations) goes through libtiff's RGBA reader. Alpha is composed over white.
#pragma once

#include "imaging/include/tarnwick/lead50n.h"

class CTWInputFile;

class CTWTiffReader {
 public:
  static bool Sniff(const BYTE* data, size_t size);
  static int Info(const CTWInputFile& file, int page, LFILEINFO* info);
  static int Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap);
};
