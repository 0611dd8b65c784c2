// JPEG files through libjpeg-turbo from 24-bit bitmaps; greyscale when every pixel is grey. The
// format code chooses the sampling (4:2:0, 4:2:2, 4:4:4) and whether the file is progressive;
// the quality (1..100) is libjpeg's own scale.
#pragma once

#include "imaging/format_table.h"

class CTWJpegWriter {
 public:
  static int Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options, CTWOutputFile& out);
};
