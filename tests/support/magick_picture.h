// ImageMagick's decode of a file (or of one page of it), as the tests' reference picture, and the
// distances the tests judge pictures by.
#pragma once

#include <string>

#include "tools/lumora/picture_writer.h"

// `path` may name a page: "file.tif[1]" is the second. False when ImageMagick cannot read it.
bool MagickPicture(const std::string& path, CRgbPicture& picture);
// Peak signal-to-noise ratio in dB over all channels; 99 for identical pictures, 0 when the sizes
// differ.
double PicturePsnr(const CRgbPicture& a, const CRgbPicture& b);
// The largest difference of one channel between the pictures; 256 when the sizes differ.
int PictureMaxDifference(const CRgbPicture& a, const CRgbPicture& b);
