// The colour operations: invert, gamma, contrast, intensity, saturation and hue. Units: gamma in
// hundredths (100 unchanged), contrast, intensity and saturation from -1000 to 1000 (0
// unchanged), hue in degrees (any value, taken modulo 360).
#include "imaging/ops/color_loop.h"

extern "C" {

int L_InvertBitmap(pBITMAPHANDLE pBitmap) {
  return ApplyColorTransform(pBitmap, CTWColorTransform::Invert());
}

int L_GammaCorrectBitmap(pBITMAPHANDLE pBitmap, UINT uGamma) {
  return ApplyColorTransform(pBitmap, CTWColorTransform::Gamma(uGamma));
}

int L_ChangeBitmapContrast(pBITMAPHANDLE pBitmap, int nChange) {
  return ApplyColorTransform(pBitmap, CTWColorTransform::Contrast(nChange));
}

int L_ChangeBitmapIntensity(pBITMAPHANDLE pBitmap, int nChange) {
  return ApplyColorTransform(pBitmap, CTWColorTransform::Intensity(nChange));
}

int L_ChangeBitmapSaturation(pBITMAPHANDLE pBitmap, int nChange) {
  return ApplyColorTransform(pBitmap, CTWColorTransform::Saturation(nChange));
}

int L_ChangeBitmapHue(pBITMAPHANDLE pBitmap, int nAngle) {
  return ApplyColorTransform(pBitmap, CTWColorTransform::Hue(nAngle));
}

}  // extern "C"
