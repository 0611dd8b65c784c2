// BMP files of 1, 4, 8 (with the bitmap's palette) and 24 bits: a 40-byte header, bottom-up rows,
// no compression, so the stored rows go out as they are.
#pragma once

#include "imaging/format_table.h"

class CTWBmpWriter {
 public:
  static int Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options, CTWOutputFile& out);
};
