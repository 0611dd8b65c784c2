/*
 * Gets reference pixels by running ImageMagick twice, first for the size and then for raw RGB
 * bytes, and measures how far apart two such pictures are. Both distances answer their worst value
 * for unequal sizes before they touch a pixel.
 */
#include "tests/support/magick_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/support/test_files.h"

bool MagickPicture(const std::string& path, CRgbPicture& picture) {
  CommandResult size = RunCommand("identify -format '%w %h' " + ShellQuote(path));
  if (size.exitStatus != 0 ||
      std::sscanf(size.output.c_str(), "%d %d", &picture.width, &picture.height) != 2) {
    return false;
  }
  CommandResult rgb = RunCommand("convert " + ShellQuote(path) + " -depth 8 rgb:-");
  // The byte count must fit the size parsed above: 40 x 30 needs 3600 bytes.
  if (rgb.exitStatus != 0 ||
      rgb.output.size() != size_t(picture.width) * size_t(picture.height) * 3) {
    return false;
  }
  picture.rgb.assign(rgb.output.begin(), rgb.output.end());
  return true;
}

double PicturePsnr(const CRgbPicture& a, const CRgbPicture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 0;
  double squared = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    double d = double(a.rgb[i]) - double(b.rgb[i]);
    squared += d * d;
  }
  // Equal pictures would divide by zero below. An error of 1 in each channel gives about 48.1 dB.
  if (squared == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(a.rgb.size()) / squared);
}

int PictureMaxDifference(const CRgbPicture& a, const CRgbPicture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) most = std::max(most, std::abs(a.rgb[i] - b.rgb[i]));
  return most;
}
