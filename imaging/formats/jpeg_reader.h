// JPEG files through libjpeg-turbo: baseline, extended, progressive and arithmetic-coded;
// greyscale (8 bits, grey palette), YCbCr and RGB (24 bits), CMYK and YCCK (24 bits; Adobe files
// store the inks inverted). The EXIF orientation is reported, never applied. A warning that means
// the data was damaged or cut short fails the load rather than giving made-up rows.
#pragma once

#include "imaging/include/tarnwick/lead50n.h"

class CTWInputFile;

class CTWJpegReader {
 public:
  static bool Sniff(const BYTE* data, size_t size);
  static int Info(const CTWInputFile& file, int page, LFILEINFO* info);
  static int Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap);
  // The orientation tag (1-8) of an EXIF APP1 segment, 0 when there is none.
  static int ExifOrientation(const BYTE* segment, size_t size);
};
