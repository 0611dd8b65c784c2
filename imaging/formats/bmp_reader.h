// BMP files: Windows 40, 52, 56, 108 and 124-byte headers, OS/2 1.x (12-byte) and 2.x (16 to
// 64-byte) headers; 1, 4, 8, 16, 24 and 32 bits; bit-field masks; RLE8 and RLE4 with deltas and
// early ends (pixels the runs skip are index 0); bottom-up and top-down rows. Palette depths load
// as they are, 16, 24 and 32 bits as 24.
#pragma once

#include "imaging/include/tarnwick/lead50n.h"

class CTWInputFile;

class CTWBmpReader {
 public:
  static bool Sniff(const BYTE* data, size_t size);
  static int Info(const CTWInputFile& file, int page, LFILEINFO* info);
  static int Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap);

 private:
  struct Header;
  static int ParseHeader(const BYTE* data, size_t size, Header& header);
  static int ReadPalette(const BYTE* data, size_t size, const Header& header,
                         LBITMAPHANDLE* bitmap);
  static int ReadPlain(const BYTE* data, size_t size, const Header& header, LBITMAPHANDLE* bitmap);
  static int ReadRle(const BYTE* data, size_t size, const Header& header, LBITMAPHANDLE* bitmap);
};
