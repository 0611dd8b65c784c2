// CTWBmpBitFields: 16- and 32-bit BMP pixels to blue, green, red bytes through the file's colour
// masks (or the defaults of uncompressed files). Each channel's field is scaled to 8 bits by
// repeating its bits (a 5-bit 31 is 255, a 4-bit 8 is 0x88), and a field wider than 8 bits keeps
// its top 8. Any alpha mask is ignored.
#pragma once

#include "platform/types.h"

class CTWBmpBitFields {
 public:
  // For pixels of `bits` 16 or 32 and the red, green and blue masks; false for a mask that is not
  // one contiguous run of bits or that reaches past the pixel. A mask of 0 gives a channel of 0.
  bool Build(int bits, DWORD redMask, DWORD greenMask, DWORD blueMask);
  // The masks an uncompressed file of `bits` 16 (5-5-5) or 32 (8-8-8) bits uses.
  bool BuildDefault(int bits);

  int BytesPerPixel() const { return m_nBytesPerPixel; }
  // `count` whole file pixels to 3 * count bytes blue, green, red.
  void Convert(BYTE* out, const BYTE* in, int count) const;

 private:
  struct CChannel {
    int nShift = 0;
    DWORD mask = 0;  // after the shift; at most 8 bits
    BYTE scale[256] = {};
  };
  static bool BuildChannel(CChannel& channel, DWORD mask, int bits);
  template <int kBytes>
  void ConvertAs(BYTE* out, const BYTE* in, int count) const;

  CChannel m_channels[3];  // blue, green, red
  int m_nBytesPerPixel = 4;
};
