// X bitmaps: "#define NAME_width W", "#define NAME_height H" and an array of hex values, bytes
// (X11) or 16-bit words (X10), each row padded to whole values, least significant bit leftmost,
// a set bit black. Loads as 1 bit: index 0 white, 1 black.
//
// Lumora's stream decoder parses the same text, but as a resumable state machine on its decoder
// base class inside liblumora, which the engine does not link; this reader parses the whole text
// at once.
#pragma once

#include "imaging/include/tarnwick/lead50n.h"

class CTWInputFile;

class CTWXbmReader {
 public:
  static bool Sniff(const BYTE* data, size_t size);
  static int Info(const CTWInputFile& file, int page, LFILEINFO* info);
  static int Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap);

 private:
  struct Header;
  static int ParseHeader(const char* text, size_t size, Header& header);
};
