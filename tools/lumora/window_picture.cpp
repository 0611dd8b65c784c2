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
  size_t rowBytes = (static_cast<size_t>(picture.width) * 3 + 3) & ~static_cast<size_t>(3);
  bool bottomUp = header.biHeight > 0;
  for (int y = 0; y < picture.height; ++y) {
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
  if (lines != info.bmHeight) return false;
  FromDib(dib.bmiHeader, bits, picture);
  return true;
}

bool WriteWindowPicture(const CWnd& window, const std::string& path, std::string& error) {
  CRgbPicture picture;
  if (!ReadWindowPicture(window, picture)) {
    error = "cannot read the window's picture";
    return false;
  }
  return WritePicture(picture, path, error);
}

bool WriteBitmapPicture(CBitmap& bitmap, const std::string& path, std::string& error) {
  CRgbPicture picture;
  if (!ReadBitmapPicture(bitmap, picture)) {
    error = "cannot read the bitmap";
    return false;
  }
  return WritePicture(picture, path, error);
}
