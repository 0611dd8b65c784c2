// The image operations of `lumora convert`, parsed from the command line in the order given and
// applied to a graphics document in that order.
#pragma once

#include <string>
#include <vector>

#include "lumora/document/graphics.h"

struct CPictureOperation {
  std::string option;  // as given, for messages
  enum Kind {
    Invert,
    Flip,
    Reverse,
    Rotate,
    Gamma,
    Contrast,
    Intensity,
    Hue,
    Saturation,
    Dither,
    Fill,
    Merge
  } kind;
  int value = 0;  // angle, amount or bits
  int extra = 0;  // rotate: resize; dither: 0 or a TWDitherMethod
  COLORREF colour = 0;
  bool bRect = false;
  RECT rect{};  // fill: X, Y, W, H in left, top, right, bottom
  std::string file;
  POINT at{0, 0};
};

// True when `argv[i]` is an operation; then `i` moves past its value. False with `error` set for
// an operation whose value is wrong; false without an error for an argument that is no operation.
bool ParsePictureOperation(int argc, char** argv, int& i, std::vector<CPictureOperation>& ops,
                           std::string& error);

// Applies the operations in order; false with a reason at the first that fails.
bool ApplyPictureOperations(CTWGraphics& document, const std::vector<CPictureOperation>& ops,
                            std::string& error, int& exit);
