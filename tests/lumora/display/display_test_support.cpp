/*
 * Feeds hand-made rows to an image and turns the resulting device bitmaps and error terms into
 * plain values that tests can compare. Serve passes only a device context to UpdateBitmaps, so the
 * image must already be attached to the server. The screen format is shared state that
 * CScreenScope sets, and bytes read back must be decoded with that same format. BitmapRowBytes
 * supplies the row size on which both PaletteIndexAt and BitmapRow depend.
 */
#include "tests/lumora/display/display_test_support.h"

#include "lumora/display/error_diffusion.h"
#include "platform/gdi/gdi.h"

void CRowServer::SetTable(const std::vector<std::vector<int>>& rgb) {
  // The leading byte is the highest index, not the count, so 256 entries fit as 255.
  m_table.assign(1, BYTE(rgb.size() - 1));
  for (const std::vector<int>& c : rgb) {
    m_table.push_back(BYTE(c[2]));
    m_table.push_back(BYTE(c[1]));
    m_table.push_back(BYTE(c[0]));
  }
  // Taken after the last push_back, because growth can move the storage.
  m_pPalette = m_table.data();
}

void CRowServer::Serve(CTWImage& image, CDC* pDC, const std::vector<BYTE>& rows, int stride,
                       int firstRow, int rowCount, int repeatCount) {
  // The copy keeps m_pRows valid after a caller's temporary is gone.
  m_rows = rows;
  m_pRows = m_rows.data();
  m_stride = stride;
  m_firstRow = firstRow;
  m_rowCount = rowCount;
  m_repeatCount = repeatCount;
  image.UpdateBitmaps(pDC);
}

CScreenScope::CScreenScope(ScreenFormat format) {
  SetScreenFormat(format);
  m_dc.CreateCompatibleDC(nullptr);
}

CScreenScope::~CScreenScope() {
  m_dc.DeleteDC();
  SetScreenFormat(ScreenFormat::Bits32);
}

std::vector<BYTE> BitmapBytes(const CBitmap* pBitmap) {
  BITMAP info = {};
  if (!pBitmap->GetSafeHandle() || !pBitmap->GetBitmap(&info)) return {};
  std::vector<BYTE> bits(size_t(info.bmWidthBytes) * info.bmHeight * info.bmPlanes);
  // Trims the buffer to the byte count GetBitmapBits reports.
  bits.resize(size_t(pBitmap->GetBitmapBits(DWORD(bits.size()), bits.data())));
  return bits;
}

int BitmapRowBytes(ScreenFormat format, int width) {
  // Rows are padded to 16-bit boundaries: three 24-bit pixels take 9 bytes, stored as 10.
  auto even = [](int bytes) { return (bytes + 1) & ~1; };
  switch (format) {
    case ScreenFormat::Bits32:
      return 4 * width;
    case ScreenFormat::Bits24:
      return even(3 * width);
    case ScreenFormat::Rgb565:
    case ScreenFormat::Rgb555:
      return 2 * width;
    case ScreenFormat::Bits8:
      return even(width);
    case ScreenFormat::Bits4:
      return even((width + 1) / 2);
    case ScreenFormat::Bits4Planar:
      return 4 * even((width + 7) / 8);
  }
  return 0;
}

int PaletteIndexAt(const std::vector<BYTE>& bits, ScreenFormat format, int width, int x, int y) {
  const BYTE* row = bits.data() + size_t(BitmapRowBytes(format, width)) * y;
  switch (format) {
    case ScreenFormat::Bits8:
      return row[x];
    case ScreenFormat::Bits4:
      return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case ScreenFormat::Bits4Planar: {
      const int plane = BitmapRowBytes(format, width) / 4;
      int index = 0;
      for (int k = 0; k < 4; ++k) {
        // Plane k supplies bit k of the index, leftmost pixel in the high bit: x = 10 tests 0x20
        // in byte 1.
        if (row[k * plane + x / 8] & (0x80 >> (x % 8))) index |= 1 << k;
      }
      return index;
    }
    default:
      return -1;
  }
}

std::vector<BYTE> BitmapRow(const std::vector<BYTE>& bits, ScreenFormat format, int width, int y) {
  const size_t n = size_t(BitmapRowBytes(format, width));
  return std::vector<BYTE>(bits.begin() + n * y, bits.begin() + n * (y + 1));
}

CCanvas::CCanvas(CDC* pScreenDC, int width, int height, COLORREF fill) {
  m_dc.CreateCompatibleDC(pScreenDC);
  m_bitmap.CreateBitmap(width, height, UINT(pScreenDC->GetDeviceCaps(PLANES)),
                        UINT(pScreenDC->GetDeviceCaps(BITSPIXEL)), nullptr);
  m_pOld = m_dc.SelectObject(&m_bitmap);
  m_dc.FillSolidRect(0, 0, width, height, fill);
}

// Deselects m_bitmap before the members are destroyed, since GDI won't delete a selected bitmap.
CCanvas::~CCanvas() { m_dc.SelectObject(m_pOld); }

std::vector<int> ChannelErrors(const CTWImage& image, int channel, int columns) {
  std::vector<int> terms;
  for (int i = 0; i < columns; ++i)
    terms.push_back(int(image.m_pErrors[twdisplay::kColumnTerms * i + channel]) -
                    twdisplay::kErrorBias);
  return terms;
}
