/*
 * Describes a handle's stored rows to GDI by filling a BITMAPINFOHEADER and copying the palette
 * entries in use behind it.
 */
#include "imaging/ops/dib_header.h"

namespace {

// Rounds to the nearest whole value, an inch being 0.0254 m: 96 dpi gives (960000 + 127) / 254 =
// 3780.
LONG PelsPerMeter(LONG dpi) { return dpi > 0 ? LONG((dpi * 10000LL + 127) / 254) : 0; }

}  // namespace

int PaletteEntriesInUse(const LBITMAPHANDLE* p) {
  if (!CTWEngineBitmap::IsPaletteDepth(p->BitsPerPixel)) return 0;
  const int capacity = 1 << p->BitsPerPixel;
  // A count outside 1..capacity means the full table: at 4 bits, 20 gives 16.
  return p->nColors > 0 && p->nColors <= capacity ? p->nColors : capacity;
}

CTWDibHeader::CTWDibHeader(const LBITMAPHANDLE* p) : CTWDibHeader(p, p->Width, p->Height) {}

CTWDibHeader::CTWDibHeader(const LBITMAPHANDLE* p, int width, int height) {
  std::memset(this, 0, sizeof(*this));
  m_header.biSize = sizeof(BITMAPINFOHEADER);
  m_header.biWidth = width;
  m_header.biHeight = height;  // positive: bottom-up, as the engine stores its rows
  m_header.biPlanes = 1;
  m_header.biBitCount = WORD(p->BitsPerPixel);
  m_header.biCompression = BI_RGB;  // 16 bits are 5-5-5, the BI_RGB layout
  m_header.biSizeImage =
      DWORD(CTWEngineBitmap::BytesPerLine(width, p->BitsPerPixel) * size_t(height));
  m_header.biXPelsPerMeter = PelsPerMeter(p->XResolution);
  m_header.biYPelsPerMeter = PelsPerMeter(p->YResolution);
  const int colors = PaletteEntriesInUse(p);
  // Size() multiplies this count, so it must match the entries copied below.
  m_header.biClrUsed = DWORD(colors);
  m_header.biClrImportant = 0;
  std::memcpy(m_colors, p->Palette, size_t(colors) * sizeof(RGBQUAD));
}
