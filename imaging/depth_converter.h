// Takes a picture to another depth, for loads at the caller's depth and saves at the format's:
// widening is exact; narrowing to a palette depth keeps the picture exact when its colours fit
// (the source palette, else the distinct colours), and otherwise diffuses the error
// (Floyd-Steinberg) onto a fixed palette: the grey ramp of the depth for grey pictures, else the
// 8-bit and 4-bit system palettes, or black and white.
#pragma once

#include "imaging/include/tarnwick/lead50n.h"

class CTWDepthConverter {
 public:
  // pDst receives pSrc at `bits` (pDst may be pSrc). Every field of the handle but the picture
  // (format, page, delay, resolution) is kept.
  static int Convert(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pDst, int bits);
  // Black and white (index 0 black, 1 white) by error diffusion on the luminance; XBM and
  // 1-bit requests of any picture that is not already two-coloured.
  static int ToBlackAndWhite(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pDst);
  // pOut (distinct from pSrc) receives the picture at palette depth `bits` with its own colours
  // when they fit (the source palette, else the distinct colours in the order they first
  // occur); false, with pOut empty, when they do not.
  static bool ExactPalette(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pOut, int bits);

 private:
  static int Widen(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pOut, int bits);
  static int Diffuse(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pOut, int bits, bool grey);
};
