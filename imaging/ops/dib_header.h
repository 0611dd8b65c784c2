// The DIB header (BITMAPINFOHEADER and colour table) that describes a handle's stored rows: the
// engine keeps its pixels as a bottom-up DIB, so the rows themselves need no conversion.
#pragma once

#include "imaging/engine_bitmap.h"

struct CTWDibHeader {
  BITMAPINFOHEADER m_header;
  RGBQUAD m_colors[256];

  // The header of `pBitmap`'s picture, or of a width x height one at its depth and palette.
  explicit CTWDibHeader(const LBITMAPHANDLE* pBitmap);
  CTWDibHeader(const LBITMAPHANDLE* pBitmap, int width, int height);

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
  // Bytes of the header and the colour table in use.
  size_t Size() const { return sizeof(m_header) + m_header.biClrUsed * sizeof(RGBQUAD); }
};

static_assert(offsetof(CTWDibHeader, m_colors) == sizeof(BITMAPINFOHEADER));

// Colour table entries a palette depth uses: nColors when it is set, else all the depth holds.
int PaletteEntriesInUse(const LBITMAPHANDLE* pBitmap);
