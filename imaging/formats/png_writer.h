// PNG files through libpng: 1, 4 and 8 bits as a palette image with the bitmap's palette (grey
// when the palette is the depth's grey ramp), 24 bits as RGB.
#pragma once

#include "imaging/format_table.h"

class CTWPngWriter {
 public:
  static int Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options, CTWOutputFile& out);
};
