// GIF files through giflib: one 8-bit image with the bitmap's palette as the global colour table
// (padded to a power of two).
#pragma once

#include "imaging/format_table.h"

class CTWGifWriter {
 public:
  static int Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options, CTWOutputFile& out);
};
