/*
 * Copies a window's surface or a device bitmap out as 24-bit pixels, in one of two ways. The Read
 * functions fetch the whole image into memory and convert it to red, green, blue through FromDib;
 * the Write functions wrap the bitmap handle in a row source that WritePicture draws on, so the
 * full image is not held here. Both ways rely on rows padded to 4 bytes.
 */
#include "tools/lumora/window_picture.h"

#include <cstdlib>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// A 24-bit DIB (blue, green, red; rows padded to 4 bytes) to the picture, top line first.
void FromDib(const BITMAPINFOHEADER& header, const std::vector<BYTE>& bits, CRgbPicture& picture) {
  picture.width = header.biWidth;
  picture.height = std::abs(header.biHeight);
  picture.rgb.assign(static_cast<size_t>(picture.width) * picture.height * 3, 0);
  // Rounds the row up to a multiple of 4: a width of 5 needs 15 bytes and takes 16.
  size_t rowBytes = (static_cast<size_t>(picture.width) * 3 + 3) & ~static_cast<size_t>(3);
  bool bottomUp = header.biHeight > 0;
  for (int y = 0; y < picture.height; ++y) {
    // A positive biHeight means the last line is stored first, so with 10 lines y = 0 reads stored
    // row 9; a negative one is read in order.
    const BYTE* row = &bits[rowBytes * (bottomUp ? picture.height - 1 - y : y)];
    for (int x = 0; x < picture.width; ++x) {
      BYTE* out = picture.Pixel(x, y);
      out[0] = row[x * 3 + 2];
      out[1] = row[x * 3 + 1];
      out[2] = row[x * 3];
    }
  }
}

}  // namespace

// The first ReadSurface call has no buffer and yields the byte count, the second fills the pixels.
// The picture is left untouched when either answers 0.
bool ReadWindowPicture(const CWnd& window, CRgbPicture& picture) {
  BITMAPINFOHEADER header{};
  DWORD size = window.ReadSurface(24, &header, nullptr, 0);
  if (size == 0) return false;
  std::vector<BYTE> bits(size);
  if (window.ReadSurface(24, &header, bits.data(), size) == 0) return false;
  FromDib(header, bits, picture);
  return true;
}

bool ReadBitmapPicture(CBitmap& bitmap, CRgbPicture& picture) {
  BITMAP info{};
  if (!bitmap.GetSafeHandle() || bitmap.GetBitmap(&info) == 0) return false;
  BITMAPINFO dib{};
  dib.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  dib.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for the top line first, which FromDib recognises by the sign and does
  // not flip.
  dib.bmiHeader.biHeight = -info.bmHeight;
  dib.bmiHeader.biPlanes = 1;
  dib.bmiHeader.biBitCount = 24;
  dib.bmiHeader.biCompression = BI_RGB;
  size_t rowBytes = (static_cast<size_t>(info.bmWidth) * 3 + 3) & ~static_cast<size_t>(3);
  std::vector<BYTE> bits(rowBytes * info.bmHeight);
  HDC screen = GetDC(nullptr);
  int lines = GetDIBits(screen, static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0, info.bmHeight,
                        bits.data(), &dib, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GetDIBits answers the number of lines copied, so fewer than the full height counts as a
  // failure.
  if (lines != info.bmHeight) return false;
  FromDib(dib.bmiHeader, bits, picture);
  return true;
}

namespace {

// A device bitmap's lines through GetDIBits, as the screen's colours.
class CBitmapRows final : public CPictureRows {
 public:
  // The handle is borrowed and not deleted here. A null handle or a failed GetObject leaves both
  // sizes at 0, which WriteBitmapRows reports as an error.
  explicit CBitmapRows(HBITMAP bitmap) : m_bitmap(bitmap) {
    BITMAP info{};
    if (bitmap && GetObject(bitmap, sizeof info, &info)) {
      m_width = info.bmWidth;
      m_height = info.bmHeight;
    }
  }
  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  // Fetches `count` lines starting at `top`. The header describes the whole bitmap, not the strip,
  // and pBgr must have room for `count` padded rows in blue, green, red order.
  bool Read(int top, int count, BYTE* pBgr) override {
    BITMAPINFO dib{};
    dib.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    dib.bmiHeader.biWidth = m_width;
    dib.bmiHeader.biHeight = -m_height;
    dib.bmiHeader.biPlanes = 1;
    dib.bmiHeader.biBitCount = 24;
    dib.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    int lines = GetDIBits(screen, m_bitmap, UINT(top), UINT(count), pBgr, &dib, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return lines == count;
  }

 private:
  HBITMAP m_bitmap;
  int m_width = 0;
  int m_height = 0;
};

// `what` is the error text for a bitmap that cannot be measured; later failures are told by
// WritePicture.
bool WriteBitmapRows(HBITMAP bitmap, const char* what, const std::string& path, int pngLevel,
                     std::string& error) {
  CBitmapRows rows(bitmap);
  if (rows.Width() <= 0 || rows.Height() <= 0) {
    error = what;
    return false;
  }
  return WritePicture(rows, path, pngLevel, error);
}

}  // namespace

bool WriteWindowPicture(const CWnd& window, const std::string& path, std::string& error,
                        int pngLevel) {
  return WriteBitmapRows(window.GetSurfaceBitmap(), "cannot read the window's picture", path,
                         pngLevel, error);
}

bool WriteBitmapPicture(CBitmap& bitmap, const std::string& path, std::string& error,
                        int pngLevel) {
  return WriteBitmapRows(static_cast<HBITMAP>(bitmap.GetSafeHandle()), "cannot read the bitmap",
                         path, pngLevel, error);
}
