// TIFF files through libtiff, LZW-compressed: 1, 4 and 8 bits as grey (when the palette is the
// depth's grey ramp, black first) or palette images, 16 bits as RGB at 16 bits per sample (the
// 5-bit channels widened exactly), 24 bits as RGB. With options.bAppend the page is added after
// the pages the output already holds.
#pragma once

#include "imaging/format_table.h"

class CTWTiffWriter {
 public:
  static int Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options, CTWOutputFile& out);
};
