// X11 bitmaps of 1 bit: a set bit where the pixel's palette colour is dark (luminance below
// half), so that index order does not matter. The name in the macros is "image".
#pragma once

#include "imaging/format_table.h"

class CTWXbmWriter {
 public:
  static int Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options, CTWOutputFile& out);
};
