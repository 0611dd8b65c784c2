/*
 * Builds small bitmaps in memory and reads them back as colours or raw values from the top row
 * down. The constructors allocate through the engine, and the accessors turn a shown row into a
 * stored one, by Height - 1 - y for the colour calls and through ShownRow for raw values, so tests
 * need not know that rows are stored bottom up. The handle is freed in the destructor.
 */
#include "tests/imaging/test_pictures.h"

CTestPicture::CTestPicture(int width, int height, int bits,
                           std::initializer_list<COLORREF> palette) {
  L_InitBitmap(&m_handle, 0, 0, 0);
  CTWEngineBitmap::Allocate(&m_handle, width, height, bits);
  if (palette.size() > 0) {
    int i = 0;
    // RGBQUAD starts with blue, the reverse of a COLORREF. nColors becomes the number of colours
    // given.
    for (COLORREF c : palette)
      m_handle.Palette[i++] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    m_handle.nColors = i;
  }
  CTWEngineBitmap::UpdateGreyFlag(&m_handle);
}

CTestPicture::CTestPicture(int width, int height, int bits, const std::vector<COLORREF>& colors,
                           std::initializer_list<COLORREF> palette)
    : CTestPicture(width, height, bits, palette) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      L_PutPixelColor(&m_handle, height - 1 - y, x, colors[size_t(y) * size_t(width) + size_t(x)]);
  // The delegated constructor updated the flag before these pixels were written, so it is done
  // again.
  CTWEngineBitmap::UpdateGreyFlag(&m_handle);
}

CTestPicture::~CTestPicture() { L_FreeBitmap(&m_handle); }

COLORREF CTestPicture::ColorAt(int x, int y) const {
  return L_GetPixelColor(const_cast<pBITMAPHANDLE>(&m_handle), m_handle.Height - 1 - y, x);
}

std::vector<COLORREF> CTestPicture::Colors() const {
  std::vector<COLORREF> out;
  for (int y = 0; y < m_handle.Height; ++y)
    for (int x = 0; x < m_handle.Width; ++x) out.push_back(ColorAt(x, y));
  return out;
}

std::vector<DWORD> CTestPicture::Raw() const {
  std::vector<DWORD> out;
  for (int y = 0; y < m_handle.Height; ++y)
    for (int x = 0; x < m_handle.Width; ++x)
      out.push_back(GetRawPixel(CTWEngineBitmap::ShownRow(&m_handle, y), x, m_handle.BitsPerPixel));
  return out;
}

// raw must hold at least width times height values; in a picture 3 wide, index 4 is the second
// pixel of the second row.
void CTestPicture::SetRaw(const std::vector<DWORD>& raw) {
  for (int y = 0; y < m_handle.Height; ++y)
    for (int x = 0; x < m_handle.Width; ++x)
      SetRawPixel(CTWEngineBitmap::ShownRow(&m_handle, y), x, m_handle.BitsPerPixel,
                  raw[size_t(y) * size_t(m_handle.Width) + size_t(x)]);
}

COLORREF Letter(char c) {
  switch (c) {
    case 'A':
      return RGB(255, 0, 0);
    case 'B':
      return RGB(0, 255, 0);
    case 'C':
      return RGB(0, 0, 255);
    case 'D':
      return RGB(255, 255, 0);
    case 'E':
      return RGB(0, 255, 255);
    case 'F':
      return RGB(255, 0, 255);
    case 'K':
      return RGB(0, 0, 0);
    case 'W':
      return RGB(255, 255, 255);
    case 'X':
      return RGB(200, 100, 50);
    default:
      return RGB(128, 128, 128);
  }
}

// Spaces are dropped, so "AB CD" gives four colours and no row width; the width given to
// CTestPicture decides where rows break.
std::vector<COLORREF> Letters(const char* rows) {
  std::vector<COLORREF> out;
  for (const char* p = rows; *p; ++p)
    if (*p != ' ') out.push_back(Letter(*p));
  return out;
}
