// The process-wide colour lookup table of palette displays: 4 bits per channel index the system
// palette entry nearest to each cell's colour.
#include <new>

#include "lumora/display/display_image.h"
#include "lumora/display/dither_tables.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi.h"

PALETTEENTRY CTWImage::s_systemEntries[256];
BYTE CTWImage::s_greyIndex[5];
BYTE CTWImage::s_ITable[4096];

void CTWImage::CreateITable(CDC* pDC) {
  if (!pDC) return;
  const int depth = pDC->GetDeviceCaps(BITSPIXEL) * pDC->GetDeviceCaps(PLANES);
  if (depth > 8) return;
  int wanted = depth == 4 ? 16 : pDC->GetDeviceCaps(SIZEPALETTE);
  wanted = wanted < 0 ? 0 : wanted > 256 ? 256 : wanted;
  const UINT count = GetSystemPaletteEntries(pDC->GetSafeHdc(), 0, UINT(wanted), s_systemEntries);
  // A device without system entries has nothing to map to; the table keeps what it held.
  if (count == 0 || count > 256) return;

  LOGPALETTE logPalette = {0x300, 1, {s_systemEntries[0]}};
  CPalette palette;
  if (!palette.CreatePalette(&logPalette)) return;
  palette.ResizePalette(count);
  palette.SetPaletteEntries(0, count, s_systemEntries);

  BYTE* pCell = s_ITable;
  for (int r = 0; r < 16; ++r) {
    for (int g = 0; g < 16; ++g) {
      for (int b = 0; b < 16; ++b)
        *pCell++ = BYTE(palette.GetNearestPaletteIndex(RGB(r * 17, g * 17, b * 17)));
    }
  }
  static const COLORREF kGreys[5] = {0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFFFFFF};
  for (int k = 0; k < 5; ++k) s_greyIndex[k] = BYTE(palette.GetNearestPaletteIndex(kGreys[k]));
  twdisplay::MergeDitherCells(s_ITable, s_systemEntries);
}
