// The one-dimensional AAN butterfly that every inverse DCT path runs, so that the plain loops and
// each vector width perform the same single-precision operations in the same order. The anonymous
// namespace keeps each file's instances its own: a file built for a wider instruction set must not
// lend its copy to the others.
#pragma once

namespace {

// in[0..7] to out[0..7]. T is float, or a vector of floats whose lanes each run the same
// operations.
template <class T>
inline void JpegButterfly(const T* in, T* out) {
  T t10 = in[0] + in[4];
  T t11 = in[0] - in[4];
  T t13 = in[2] + in[6];
  T t12 = (in[2] - in[6]) * 1.414213562f - t13;
  T e0 = t10 + t13;
  T e3 = t10 - t13;
  T e1 = t11 + t12;
  T e2 = t11 - t12;

  T z13 = in[5] + in[3];
  T z10 = in[5] - in[3];
  T z11 = in[1] + in[7];
  T z12 = in[1] - in[7];
  T o7 = z11 + z13;
  T o11 = (z11 - z13) * 1.414213562f;
  T z5 = (z10 + z12) * 1.847759065f;
  T o10 = 1.082392200f * z12 - z5;
  T o12 = -2.613125930f * z10 + z5;
  T o6 = o12 - o7;
  T o5 = o11 - o6;
  T o4 = o10 + o5;

  out[0] = e0 + o7;
  out[1] = e1 + o6;
  out[2] = e2 + o5;
  out[3] = e3 - o4;
  out[4] = e3 + o4;
  out[5] = e2 - o5;
  out[6] = e1 - o6;
  out[7] = e0 - o7;
}

}  // namespace
