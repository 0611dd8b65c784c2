// Writes a picture of 8-bit red, green, blue pixels, top line first, as PNG, PPM or BMP, chosen by
// the output file's extension.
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

enum class PictureFormat { Unknown, Png, Ppm, Bmp };

// The format named by the path's extension (.png, .ppm, .bmp, in any letter case); "-", standard
// output, takes PNG.
PictureFormat PictureFormatOf(const std::string& path);

// Writes the file whole or not at all (through a temporary beside it), or to standard output for
// "-"; a failure answers false with a one-line reason.
bool WritePicture(const CRgbPicture& picture, const std::string& path, std::string& error);
