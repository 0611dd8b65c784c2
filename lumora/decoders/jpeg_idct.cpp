#include "lumora/decoders/jpeg_idct.h"

#include <cstdint>

const BYTE g_jpegZigzag[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

const BYTE g_jpegNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

// sqrt(2) * cos(k * pi / 16), k = 1..7, to nine decimals.
const double kAanScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                             1.0, 0.785694958, 0.541196100, 0.275899379};

// The one-dimensional AAN butterfly on in[0..7] at the given stride, results to out[0..7].
template <int kInStride, int kOutStride>
inline void Butterfly(const float* in, float* out) {
  float in0 = in[0 * kInStride], in1 = in[1 * kInStride], in2 = in[2 * kInStride];
  float in3 = in[3 * kInStride], in4 = in[4 * kInStride], in5 = in[5 * kInStride];
  float in6 = in[6 * kInStride], in7 = in[7 * kInStride];

  float t10 = in0 + in4;
  float t11 = in0 - in4;
  float t13 = in2 + in6;
  float t12 = (in2 - in6) * 1.414213562f - t13;
  float e0 = t10 + t13;
  float e3 = t10 - t13;
  float e1 = t11 + t12;
  float e2 = t11 - t12;

  float z13 = in5 + in3;
  float z10 = in5 - in3;
  float z11 = in1 + in7;
  float z12 = in1 - in7;
  float o7 = z11 + z13;
  float o11 = (z11 - z13) * 1.414213562f;
  float z5 = (z10 + z12) * 1.847759065f;
  float o10 = 1.082392200f * z12 - z5;
  float o12 = -2.613125930f * z10 + z5;
  float o6 = o12 - o7;
  float o5 = o11 - o6;
  float o4 = o10 + o5;

  out[0 * kOutStride] = e0 + o7;
  out[1 * kOutStride] = e1 + o6;
  out[2 * kOutStride] = e2 + o5;
  out[3 * kOutStride] = e3 - o4;
  out[4 * kOutStride] = e3 + o4;
  out[5 * kOutStride] = e2 - o5;
  out[6 * kOutStride] = e1 - o6;
  out[7 * kOutStride] = e0 - o7;
}

// Truncation toward zero with values beyond the 32-bit range clamped first, so that corrupt
// coefficients give extreme samples rather than undefined behaviour.
inline int32_t Truncate(float x) {
  if (!(x > -2147483648.0f)) return INT32_MIN;  // also NaN
  if (x >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(x);
}

}  // namespace

void JpegScaleQuantTable(const WORD* pZigzagTable, float* pScaled) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      double product =
          static_cast<double>(pZigzagTable[g_jpegZigzag[8 * r + c]]) * kAanScale[r] * kAanScale[c];
      pScaled[8 * r + c] = static_cast<float>(product);
    }
  }
}

void JpegInverseDCT(int* pBlock, const float* pScaled) {
  float workspace[64];
  for (int c = 0; c < 8; ++c) {
    const int* in = pBlock + c;
    const float* q = pScaled + c;
    if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
      float dc = static_cast<float>(in[0]) * q[0];
      for (int r = 0; r < 8; ++r) workspace[8 * r + c] = dc;
      continue;
    }
    float column[8];
    for (int r = 0; r < 8; ++r) column[r] = static_cast<float>(in[8 * r]) * q[8 * r];
    Butterfly<1, 8>(column, workspace + c);
  }
  for (int r = 0; r < 8; ++r) {
    float out[8];
    Butterfly<1, 1>(workspace + 8 * r, out);
    // Truncation and a plain shift, with no rounding constant: the samples are meant to come out
    // this way.
    for (int c = 0; c < 8; ++c) pBlock[8 * r + c] = (Truncate(out[c]) >> 3) + 128;
  }
}
