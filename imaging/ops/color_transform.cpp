#include "imaging/ops/color_transform.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRangeLimit = 1000;

BYTE ClampToByte(double v) { return BYTE(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

int RoundedDivide(int numerator, int denominator) {  // denominator > 0, rounds halves up
  const int q = numerator / denominator, r = numerator % denominator;
  const int floor = r < 0 ? q - 1 : q;
  const int rest = r < 0 ? r + denominator : r;
  return 2 * rest >= denominator ? floor + 1 : floor;
}

DWORD Bgrx(int r, int g, int b) { return DWORD(b) | (DWORD(g) << 8) | (DWORD(r) << 16); }

// One of the six hue sectors: which channel carries the chroma, which the ramp, which nothing.
DWORD FromSector(int sector, int chroma, int ramp, int base) {
  const int c = base + chroma, x = base + ramp, m = base;
  switch (sector) {
    case 0:
      return Bgrx(c, x, m);
    case 1:
      return Bgrx(x, c, m);
    case 2:
      return Bgrx(m, c, x);
    case 3:
      return Bgrx(m, x, c);
    case 4:
      return Bgrx(x, m, c);
    default:
      return Bgrx(c, m, x);
  }
}

}  // namespace

CTWColorTransform CTWColorTransform::FromTable(const std::array<BYTE, 256>& table) {
  CTWColorTransform t(Kind::Table);
  t.m_table = table;
  return t;
}

CTWColorTransform CTWColorTransform::Invert() {
  std::array<BYTE, 256> table;
  for (int v = 0; v < 256; ++v) table[v] = BYTE(255 - v);
  return FromTable(table);
}

CTWColorTransform CTWColorTransform::Gamma(unsigned int hundredths) {
  if (hundredths == 0) return CTWColorTransform(Kind::Invalid);
  if (hundredths == 100) return CTWColorTransform(Kind::Identity);
  const double exponent = 100.0 / hundredths;
  std::array<BYTE, 256> table;
  for (int v = 0; v < 256; ++v) table[v] = ClampToByte(255.0 * std::pow(v / 255.0, exponent));
  return FromTable(table);
}

CTWColorTransform CTWColorTransform::Contrast(int value) {
  if (value < -kRangeLimit || value > kRangeLimit) return CTWColorTransform(Kind::Invalid);
  if (value == 0) return CTWColorTransform(Kind::Identity);
  std::array<BYTE, 256> table;
  if (value == kRangeLimit) {  // the slope is infinite: a threshold at the middle
    for (int v = 0; v < 256; ++v) table[v] = v >= 128 ? 255 : 0;
    return FromTable(table);
  }
  // Negative values shrink the spread about the middle to nothing at -1000; positive ones widen it
  // by 1000 / (1000 - value), so that equal steps feel alike on both sides.
  const double slope = value < 0 ? (kRangeLimit + value) / double(kRangeLimit)
                                 : kRangeLimit / double(kRangeLimit - value);
  for (int v = 0; v < 256; ++v) table[v] = ClampToByte((v - 127.5) * slope + 127.5);
  return FromTable(table);
}

CTWColorTransform CTWColorTransform::Intensity(int value) {
  if (value < -kRangeLimit || value > kRangeLimit) return CTWColorTransform(Kind::Invalid);
  if (value == 0) return CTWColorTransform(Kind::Identity);
  std::array<BYTE, 256> table;
  for (int v = 0; v < 256; ++v) {
    // Towards white by value/1000 of the remaining headroom, or towards black by scaling.
    const int scaled = value > 0 ? v * kRangeLimit + (255 - v) * value : v * (kRangeLimit + value);
    table[v] = BYTE(RoundedDivide(scaled, kRangeLimit));
  }
  return FromTable(table);
}

CTWColorTransform CTWColorTransform::Saturation(int value) {
  if (value < -kRangeLimit || value > kRangeLimit) return CTWColorTransform(Kind::Invalid);
  if (value == 0) return CTWColorTransform(Kind::Identity);
  CTWColorTransform t(Kind::Saturation);
  t.m_nValue = value;
  return t;
}

CTWColorTransform CTWColorTransform::Hue(int degrees) {
  const int turn = ((degrees % 360) + 360) % 360;
  if (turn == 0) return CTWColorTransform(Kind::Identity);
  CTWColorTransform t(Kind::Hue);
  t.m_nValue = turn;
  return t;
}

DWORD CTWColorTransform::Apply(DWORD bgrx) const {
  const int red = int((bgrx >> 16) & 0xFF), green = int((bgrx >> 8) & 0xFF),
            blue = int(bgrx & 0xFF);
  switch (m_kind) {
    case Kind::Table:
      return Bgrx(m_table[size_t(red)], m_table[size_t(green)], m_table[size_t(blue)]);
    case Kind::Saturation: {
      // Each channel moves away from (or towards) the pixel's luma, ITU-R BT.601 weights.
      const int luma = RoundedDivide(299 * red + 587 * green + 114 * blue, 1000);
      const int factor = kRangeLimit + m_nValue;
      auto channel = [&](int v) {
        return std::clamp(luma + RoundedDivide((v - luma) * factor, kRangeLimit), 0, 255);
      };
      return Bgrx(channel(red), channel(green), channel(blue));
    }
    case Kind::Hue: {
      // HSV hue turned, with the pixel's largest and smallest channel (and so its chroma) kept.
      const int hi = std::max({red, green, blue}), lo = std::min({red, green, blue});
      const int chroma = hi - lo;
      if (chroma == 0) return bgrx & 0xFFFFFF;
      double hue;  // in sixths of a turn
      if (hi == red)
        hue = double(green - blue) / chroma;
      else if (hi == green)
        hue = 2.0 + double(blue - red) / chroma;
      else
        hue = 4.0 + double(red - green) / chroma;
      hue = std::fmod(hue + m_nValue / 60.0 + 12.0, 6.0);
      const int sector = std::min(int(hue), 5);
      const double ramp = chroma * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0));
      return FromSector(sector, chroma, int(std::floor(ramp + 0.5)), lo);
    }
    default:
      return bgrx & 0xFFFFFF;
  }
}
