// X11 bitmaps of 1 bit: a set bit (black) where the pixel shows the darker of the two palette
// colours, whatever their order. The name in the macros is "image".
#pragma once

#include "imaging/format_table.h"

class CTWXbmWriter {
 public:
  static int Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options, CTWOutputFile& out);
};
