// The one table of file formats that every file entry point goes through: code, name, how the
// first bytes are recognised, the reader's description and load, the writer, and the depths the
// writer takes.
#pragma once

#include "imaging/include/tarnwick/lead50n.h"

class CTWInputFile;
class CTWOutputFile;

struct TWSaveOptions {
  int nFormat;   // the code asked for (JPEG: sampling and progression)
  int nQuality;  // 1..100
  bool bAppend;  // the output already holds pages; add this one after them (TIFF)
};

// Depth masks: bit 0 for 1 bit per pixel, 2 for 4, 3 for 8, 4 for 16, 5 for 24, 6 for 32.
constexpr DWORD DepthBit(int bits) {
  return bits == 1    ? 0x01
         : bits == 4  ? 0x04
         : bits == 8  ? 0x08
         : bits == 16 ? 0x10
         : bits == 24 ? 0x20
         : bits == 32 ? 0x40
                      : 0;
}

struct TWFormat {
  const char* pszName;
  int nCodes[6];  // the first is the one reported when a file gives no other; 0 ends the list
  bool (*Sniff)(const BYTE* data, size_t size);
  // Describes page `page` (from 1) and counts the pages.
  int (*Info)(const CTWInputFile& file, int page, LFILEINFO* info);
  // Loads page `page` at the depth the file gives (Info's BitsPerPixel).
  int (*Read)(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap);
  // Writes a bitmap whose depth is one of uWritableDepths.
  int (*Write)(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options, CTWOutputFile& out);
  DWORD uWritableDepths;
};

class CTWFormatTable {
 public:
  static const TWFormat* Sniff(const BYTE* data, size_t size);
  static const TWFormat* ForCode(int code);
  // The depth a bitmap of `bits` is written at: `bits` when the format takes it, else the
  // smallest depth above it the format takes, else the largest below.
  static int WriteDepth(const TWFormat& format, int bits);
};
