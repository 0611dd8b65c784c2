// Pixel addressing of every display row format, in one place: the row loops of the converters
// write through these and never compute a pixel's address themselves.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/types.h"

namespace twdisplay {

// A device pixel as the writers take it: for direct-colour rows the packed bytes (blue in the low
// byte), for palette rows the system palette index.
typedef uint32_t DevicePixel;

// 4 bytes blue, green, red, 0.
struct CWriter32 {
  static constexpr DevicePixel kMaskWhite = 0x00FFFFFF;  // white with the fourth byte left 0
  static constexpr DevicePixel kMonoWhite = 0xFFFFFFFF;  // a clear one-bit pixel sets all bytes
  static DevicePixel FromColor(BYTE b, BYTE g, BYTE r) {
    return DevicePixel(b) | DevicePixel(g) << 8 | DevicePixel(r) << 16;
  }
  void Clear(BYTE*, int) const {}
  void Put(BYTE* row, int i, DevicePixel p) const {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(row + 4 * i, &p, 4);
    } else {
      const BYTE bytes[4] = {BYTE(p), BYTE(p >> 8), BYTE(p >> 16), BYTE(p >> 24)};
      std::memcpy(row + 4 * i, bytes, 4);
    }
  }
};

// 3 bytes blue, green, red.
struct CWriter24 {
  static constexpr DevicePixel kMaskWhite = 0xFFFFFF;
  static constexpr DevicePixel kMonoWhite = 0xFFFFFF;
  static DevicePixel FromColor(BYTE b, BYTE g, BYTE r) { return CWriter32::FromColor(b, g, r); }
  void Clear(BYTE*, int) const {}
  void Put(BYTE* row, int i, DevicePixel p) const {
    BYTE* q = row + 3 * i;
    q[0] = BYTE(p);
    q[1] = BYTE(p >> 8);
    q[2] = BYTE(p >> 16);
  }
};

// One little-endian word; the channel bits come from right shifts of the 8-bit channels.
template <int kGreenBits>
struct CWriter16 {
  static constexpr DevicePixel kMaskWhite = 0xFFFF;  // all bits, also the unused top bit of 5-5-5
  static constexpr DevicePixel kMonoWhite = 0xFFFF;
  static DevicePixel FromColor(BYTE b, BYTE g, BYTE r) {
    return DevicePixel(r >> 3) << (5 + kGreenBits) | DevicePixel(g >> (8 - kGreenBits)) << 5 |
           DevicePixel(b >> 3);
  }
  void Clear(BYTE*, int) const {}
  void Put(BYTE* row, int i, DevicePixel p) const {
    const BYTE bytes[2] = {BYTE(p), BYTE(p >> 8)};
    std::memcpy(row + 2 * i, bytes, 2);
  }
};
typedef CWriter16<5> CWriter555;
typedef CWriter16<6> CWriter565;

// One palette index per byte.
struct CWriterIndex8 {
  void Clear(BYTE*, int) const {}
  void Put(BYTE* row, int i, DevicePixel p) const { row[i] = BYTE(p); }
};

// Two indices per byte, the even pixel in the high half. Written with OR, so the row is cleared
// first over every pixel the converter will write.
struct CWriterPacked4 {
  void Clear(BYTE* row, int pixels) const { std::memset(row, 0, (pixels + 1) / 2); }
  void Put(BYTE* row, int i, DevicePixel p) const {
    row[i >> 1] |= BYTE((p & 0x0F) << ((i & 1) ? 0 : 4));
  }
};

// Four planes of m_planeBytes bytes one after another; bit k of the index goes into plane k, the
// leftmost pixel in the most significant bit. Written with OR after a clear of all four planes.
struct CWriterPlanar {
  int m_planeBytes;
  void Clear(BYTE* row, int) const { std::memset(row, 0, 4 * size_t(m_planeBytes)); }
  void Put(BYTE* row, int i, DevicePixel p) const {
    BYTE* q = row + (i >> 3);
    const BYTE bit = BYTE(0x80 >> (i & 7));
    for (int k = 0; k < 4; ++k, q += m_planeBytes) *q |= BYTE(bit & -BYTE(p >> k & 1));
  }
};

// Bytes of one plane of a planar line, or a quarter of the 4-bit line moved to the row bitmap:
// the packed bits of `width` pixels, padded to an even count.
inline int PlaneBytes(int width) { return ((width + 7) / 8 + 1) & ~1; }

}  // namespace twdisplay
