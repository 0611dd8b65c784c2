// GIF files through giflib. Every image of the file is a page; page N is the logical screen as
// a viewer shows it after image N: the images before it drawn in order, each with its own or the
// global colour table, its transparent index left undrawn, and each one's disposal applied before
// the next is drawn (2: its area back to the background, 3: back to what it covered). Where no
// image has drawn, or a disposal cleared, the page is white. A page loads at 8 bits when it shows
// at most 256 colours, else at 24.
#pragma once

#include "imaging/include/tarnwick/lead50n.h"

class CTWInputFile;

class CTWGifReader {
 public:
  static bool Sniff(const BYTE* data, size_t size);
  static int Info(const CTWInputFile& file, int page, LFILEINFO* info);
  static int Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap);
  // Delay of page `page` (from 1) in hundredths of a second.
  static int PageDelay(const CTWInputFile& file, int page, int* delay);
  // NETSCAPE2.0 loop count as stored, -1 without the extension.
  static int LoopCount(const CTWInputFile& file, int* loops);
};
