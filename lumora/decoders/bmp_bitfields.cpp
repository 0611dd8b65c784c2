/*
 * Turns 16- and 32-bit pixels into 3-byte ones with a lookup table per channel. Build or
 * BuildDefault checks each mask and reduces it to a shift, a small mask and a table of scaled
 * values. Convert then needs no per-mask arithmetic: it shifts, masks and looks up. A failed Build
 * can leave some channels set and others not, so its result must be checked before converting.
 */
#include "lumora/decoders/bmp_bitfields.h"

#include <bit>

namespace {

constexpr DWORD kRed555 = 0x7C00, kGreen555 = 0x03E0, kBlue555 = 0x001F;
constexpr DWORD kRed888 = 0x00FF0000, kGreen888 = 0x0000FF00, kBlue888 = 0x000000FF;

}  // namespace

bool CTWBmpBitFields::Build(int bits, DWORD redMask, DWORD greenMask, DWORD blueMask) {
  if (bits != 16 && bits != 32) return false;
  m_nBytesPerPixel = bits / 8;
  return BuildChannel(m_channels[0], blueMask, bits) &&
         BuildChannel(m_channels[1], greenMask, bits) && BuildChannel(m_channels[2], redMask, bits);
}

bool CTWBmpBitFields::BuildDefault(int bits) {
  return bits == 16 ? Build(16, kRed555, kGreen555, kBlue555)
                    : Build(32, kRed888, kGreen888, kBlue888);
}

bool CTWBmpBitFields::BuildChannel(CChannel& channel, DWORD mask, int bits) {
  channel = CChannel();
  // Must come before the shift below: a zero mask has 32 trailing zeros, and shifting a DWORD by
  // 32 is undefined.
  if (mask == 0) return true;
  if (bits < 32 && (mask >> bits) != 0) return false;
  int shift = std::countr_zero(mask);
  DWORD field = mask >> shift;
  // Adding 1 to a solid run clears all its bits: 0111 + 1 = 1000 shares none, while 1011 + 1 =
  // 1100 still shares 1000.
  if ((field & (field + 1)) != 0) return false;  // not one run of bits
  int width = std::popcount(field);
  // Only the top 8 bits of a wider field count.
  if (width > 8) {
    shift += width - 8;
    width = 8;
  }
  channel.nShift = shift;
  channel.mask = (1u << width) - 1;
  // Copies are appended until at least 8 bits are filled, then the surplus is dropped: the 5-bit
  // value 16 becomes 10000 10000, ten bits, and shifting right by 2 leaves 132.
  for (DWORD value = 0; value <= channel.mask; ++value) {
    unsigned repeated = 0;
    int filled = 0;
    for (; filled < 8; filled += width) repeated = repeated << width | value;
    channel.scale[value] = static_cast<BYTE>(repeated >> (filled - 8));
  }
  return true;
}

void CTWBmpBitFields::Convert(BYTE* out, const BYTE* in, int count) const {
  if (m_nBytesPerPixel == 2) {
    ConvertAs<2>(out, in, count);
  } else {
    ConvertAs<4>(out, in, count);
  }
}

template <int kBytes>
void CTWBmpBitFields::ConvertAs(BYTE* out, const BYTE* in, int count) const {
  const CChannel& blue = m_channels[0];
  const CChannel& green = m_channels[1];
  const CChannel& red = m_channels[2];
  for (int i = 0; i < count; ++i, in += kBytes, out += 3) {
    DWORD pixel = in[0] | static_cast<DWORD>(in[1]) << 8;
    if constexpr (kBytes == 4) {
      pixel |= static_cast<DWORD>(in[2]) << 16 | static_cast<DWORD>(in[3]) << 24;
    }
    out[0] = blue.scale[(pixel >> blue.nShift) & blue.mask];
    out[1] = green.scale[(pixel >> green.nShift) & green.mask];
    out[2] = red.scale[(pixel >> red.nShift) & red.mask];
  }
}
