// Device bitmaps: CreateBitmap and its kin, GetBitmapBits and SetBitmapBits.
#include "platform/gdi/bitmap_object.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/gdi/device_context.h"

HBITMAP StockMonoBitmap() {
  // Lives for the whole process; registered on first use.
  static BYTE s_bits[2] = {0xFF, 0xFF};
  static HBITMAP__ s_stock{{OBJ_BITMAP, true}, PixelFormat::Mono1, 1, 1, 2, 2, 2, s_bits, false};
  return static_cast<HBITMAP>(RegisterStockObject(&s_stock));
}

namespace {

// Bitmaps from this size on (a few megapixels) get pages of their own, asked to be huge pages: the
// memory arrives zeroed either way, but a picture of 50 MB then costs a few dozen page faults
// instead of twelve thousand.
constexpr size_t kOwnPagesBytes = size_t(8) << 20;

BYTE* NewZeroedBits(size_t size, bool& mapped) {
  mapped = size >= kOwnPagesBytes;
  if (!mapped) return static_cast<BYTE*>(std::calloc(size, 1));
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  madvise(pages, size, MADV_HUGEPAGE);  // a hint; without it the pages are ordinary ones
  return static_cast<BYTE*>(pages);
}

}  // namespace

void FreeBitmapBits(HBITMAP bitmap) {
  if (bitmap->mapped) {
    munmap(bitmap->bits, bitmap->size);
  } else {
    std::free(bitmap->bits);
  }
  bitmap->bits = nullptr;
}

HBITMAP NewBitmap(PixelFormat format, long long width, long long height) {
  if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return nullptr;
  size_t planeBytes = PlaneRowBytes(format, width);
  size_t rowBytes = planeBytes * FormatInfo(format).planes;
  if (planeBytes == 0 || rowBytes > kMaxBitmapBytes / (unsigned long long)height) return nullptr;
  size_t size = rowBytes * size_t(height);
  HBITMAP bitmap = new (std::nothrow) HBITMAP__{};
  if (!bitmap) return nullptr;
  bitmap->type = OBJ_BITMAP;
  bitmap->format = format;
  bitmap->width = int(width);
  bitmap->height = int(height);
  bitmap->planeBytes = planeBytes;
  bitmap->rowBytes = rowBytes;
  bitmap->size = size;
  // Zeroed pages straight from the system: a large bitmap costs nothing until it is drawn on.
  bitmap->bits = NewZeroedBits(size, bitmap->mapped);
  if (!bitmap->bits) {
    delete bitmap;
    return nullptr;
  }
  return RegisterObject(bitmap) ? bitmap : nullptr;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0) return nullptr;
  PixelFormat format;
  if (!FormatFromPlanesBits(planes, bitsPerPixel, &format)) return nullptr;
  // As on Windows, an empty size gives the 1 x 1 monochrome stock bitmap.
  if (width == 0 || height == 0) return StockMonoBitmap();
  HBITMAP bitmap = NewBitmap(format, width, height);
  if (bitmap && bits) std::memcpy(bitmap->bits, bits, bitmap->size);
  return bitmap;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  PixelFormat format = ScreenPixelFormat();
  if (hdc) {
    HDC dc = AsDC(hdc);
    if (!dc) return nullptr;
    format = dc->bitmap->format;
  }
  if (width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return StockMonoBitmap();
  return NewBitmap(format, width, height);
}

LONG GetBitmapBits(HBITMAP handle, LONG count, LPVOID bits) {
  HBITMAP b = AsBitmap(handle);
  if (!b || count <= 0 || !bits) return 0;
  size_t n = std::min(size_t(count), b->size);
  std::memcpy(bits, b->bits, n);
  return LONG(n);
}

LONG SetBitmapBits(HBITMAP handle, DWORD count, const void* bits) {
  HBITMAP b = AsBitmap(handle);
  if (!b || b->stock || count == 0 || !bits) return 0;
  size_t n = std::min(size_t(count), b->size);
  std::memcpy(b->bits, bits, n);
  return LONG(n);
}
