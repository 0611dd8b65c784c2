// CTWIndexExpansion: rows of 1-, 4- or 8-bit colour indices, as BMP and TIFF files store them, to
// one index byte per pixel, first pixel from the most significant bits. Indices past the colour
// table become 0, so that no consumer reads past the table.
#pragma once

#include "platform/types.h"

class CTWIndexExpansion {
 public:
  // For files of `bits` 1, 4 or 8 and a colour table of `entries`; any other depth copies bytes.
  void Build(int bits, int entries);

  // Pixels one file byte holds: 8, 2 or 1.
  int PixelsPerByte() const { return m_nPixelsPerByte; }

  // `count` whole file bytes to count * PixelsPerByte() index bytes.
  void ExpandBytes(BYTE* out, const BYTE* in, int count) const;
  // The first `pixels` pixels of a row, whose last file byte may hold fewer than it could.
  void ExpandPixels(BYTE* out, const BYTE* in, int pixels) const;

 private:
  // Per file byte, the indices it holds; only the first PixelsPerByte() of each are used.
  BYTE m_table[256][8] = {};
  int m_nPixelsPerByte = 1;
  // An 8-bit file with a full table, and a file of any other depth, is copied as it is.
  bool m_bRemap = false;
};
