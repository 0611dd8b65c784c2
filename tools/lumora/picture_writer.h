// Writes a picture as PNG, PPM or BMP, chosen by the output file's extension, pulling its rows a
// strip at a time so that no second copy of a large picture is made.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct CRgbPicture {
  int width = 0;
  int height = 0;
  std::vector<BYTE> rgb;  // width * height * 3 bytes, red first

  BYTE* Pixel(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  const BYTE* Pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Where a picture's rows come from.
class CPictureRows {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Lines top to top + count - 1 into pBgr as 24-bit DIB rows: blue, green, red, each line padded
  // to a multiple of 4 bytes (BgrRowBytes); false when they cannot be read.
  virtual bool Read(int top, int count, BYTE* pBgr) = 0;

 protected:
  ~CPictureRows() = default;
};

size_t BgrRowBytes(int width);

enum class PictureFormat { Unknown, Png, Ppm, Bmp };

// zlib's level for PNG output: fast by default, as the tool writes pictures to look at or compare.
constexpr int kDefaultPngLevel = 1;

// The format named by the path's extension (.png, .ppm, .bmp, in any letter case); "-", standard
// output, takes PNG.
PictureFormat PictureFormatOf(const std::string& path);

// Writes the file whole or not at all (through a temporary beside it), or to standard output for
// "-"; a failure answers false with a one-line reason. `pngLevel` is zlib's 0 to 9.
bool WritePicture(CPictureRows& rows, const std::string& path, int pngLevel, std::string& error);
bool WritePicture(const CRgbPicture& picture, const std::string& path, std::string& error);
