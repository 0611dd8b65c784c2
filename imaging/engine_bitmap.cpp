/*
 * Owns the image memory behind a bitmap handle and keeps the handle's fields in step with it. The
 * allocated flag decides whether the pointer is freed, so a handle must be prepared before
 * Allocate, Release or Adopt reads it. The colour functions work on the handle's palette and
 * depth.
 */
#include "imaging/engine_bitmap.h"

#include <cstdlib>

// The sides are bounded before they are multiplied and before the width is narrowed to int.
int CTWEngineBitmap::CheckSize(long long width, long long height, int bits) {
  if (width < 1 || height < 1 || !IsValidDepth(bits)) return L_ERROR_INV_PARAMETER;
  if (width > L_MAX_SIDE || height > L_MAX_SIDE) return L_ERROR_IMAGE_TOO_LARGE;
  if ((unsigned long long)(width * height) > L_MAX_PIXELS) return L_ERROR_IMAGE_TOO_LARGE;
  if (BytesPerLine(int(width), bits) * size_t(height) > L_MAX_BYTES) return L_ERROR_IMAGE_TOO_LARGE;
  return L_SUCCESS;
}

// Clears the pointer without freeing it, so call Release first on a handle that may own memory.
void CTWEngineBitmap::Prepare(LBITMAPHANDLE* p, int width, int height, int bits) {
  std::memset(p, 0, sizeof(*p));
  p->uStructSize = sizeof(LBITMAPHANDLE);
  p->Width = width;
  p->Height = height;
  p->BitsPerPixel = bits;
  p->BytesPerLine = width > 0 && IsValidDepth(bits) ? LONG(BytesPerLine(width, bits)) : 0;
  p->ViewPerspective = L_VIEW_BOTTOM_UP;
  p->Order = L_ORDER_BGR;
}

// Clearing the pointer and the flag makes a second call harmless.
void CTWEngineBitmap::Release(LBITMAPHANDLE* p) {
  if (!p) return;
  if (p->Flags & L_BITMAP_ALLOCATED) std::free(p->pData);
  p->pData = nullptr;
  p->uDataSize = 0;
  p->Flags &= ~DWORD(L_BITMAP_ALLOCATED);
}

int CTWEngineBitmap::Allocate(LBITMAPHANDLE* p, int width, int height, int bits) {
  Release(p);
  int status = CheckSize(width, height, bits);
  if (status != L_SUCCESS) return status;
  size_t stride = BytesPerLine(width, bits);
  size_t size = stride * size_t(height);
  // calloc: large blocks come as fresh zero pages, with no pass over them here.
  BYTE* data = static_cast<BYTE*>(std::calloc(size, 1));
  if (!data) return L_ERROR_NO_MEMORY;
  p->uStructSize = sizeof(LBITMAPHANDLE);
  p->Width = width;
  p->Height = height;
  p->BitsPerPixel = bits;
  p->BytesPerLine = LONG(stride);
  p->ViewPerspective = L_VIEW_BOTTOM_UP;
  p->Order = L_ORDER_BGR;
  p->pData = data;
  p->uDataSize = size;
  // The old grey flag described the previous picture, so it is dropped; the other flags survive.
  p->Flags = (p->Flags & ~DWORD(L_BITMAP_GREY)) | L_BITMAP_ALLOCATED;
  if (IsPaletteDepth(bits)) {
    SetGreyPalette(p, 1 << bits);
  } else {
    p->nColors = 0;
    std::memset(p->Palette, 0, sizeof(p->Palette));
  }
  return L_SUCCESS;
}

void CTWEngineBitmap::Adopt(LBITMAPHANDLE* pTo, LBITMAPHANDLE* pFrom) {
  // Without this check the picture would be freed and then copied onto itself.
  if (pTo == pFrom) return;
  Release(pTo);
  std::memcpy(pTo, pFrom, sizeof(LBITMAPHANDLE));
  // Wipes the second copy of the pointer, so the memory has one owner.
  Prepare(pFrom, 0, 0, 0);
}

DWORD CTWEngineBitmap::NearestIndex(const RGBQUAD* palette, int count, DWORD bgrx) {
  int r = int((bgrx >> 16) & 0xFF), g = int((bgrx >> 8) & 0xFF), b = int(bgrx & 0xFF);
  DWORD best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    long dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lower index on a tie; -1 means nothing has been compared
    // yet.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = DWORD(i);
      if (d == 0) break;
    }
  }
  return best;
}

DWORD CTWEngineBitmap::BgrxToRaw(const LBITMAPHANDLE* p, DWORD bgrx) {
  bgrx &= 0xFFFFFF;
  if (p->BitsPerPixel <= 8) {
    // An nColors of zero, or above what the depth can index, falls back to the full 2^bits
    // entries.
    int count = p->nColors > 0 && p->nColors <= (1 << p->BitsPerPixel) ? p->nColors
                                                                       : (1 << p->BitsPerPixel);
    return NearestIndex(p->Palette, count, bgrx);
  }
  if (p->BitsPerPixel == 16) return Raw555FromBgrx(bgrx);
  return bgrx;
}

void CTWEngineBitmap::SetGreyPalette(LBITMAPHANDLE* p, int count) {
  std::memset(p->Palette, 0, sizeof(p->Palette));
  for (int i = 0; i < count; ++i) {
    // Adding half the divisor rounds to the nearest level: with 16 entries, index 1 gives (255 +
    // 7) / 15 = 17.
    BYTE v = BYTE(count > 1 ? (i * 255 + (count - 1) / 2) / (count - 1) : 0);
    p->Palette[i] = RGBQUAD{v, v, v, 0};
  }
  p->nColors = count;
}

static bool IsGreyBgrx(DWORD v) {
  return (v & 0xFF) == ((v >> 8) & 0xFF) && (v & 0xFF) == ((v >> 16) & 0xFF);
}

void CTWEngineBitmap::UpdateGreyFlag(LBITMAPHANDLE* p) {
  bool grey = true;
  if (IsPaletteDepth(p->BitsPerPixel)) {
    for (int i = 0; i < p->nColors && grey; ++i) grey = IsGreyBgrx(BgrxFromQuad(p->Palette[i]));
  } else if (HasPixels(p)) {
    for (int y = 0; y < p->Height && grey; ++y)
      for (int x = 0; x < p->Width && grey; ++x) grey = IsGreyBgrx(GetBgrx(p, y, x));
  }
  // A 1-bit picture is flagged grey even when its two palette entries are coloured.
  if (grey || p->BitsPerPixel == 1)
    p->Flags |= L_BITMAP_GREY;
  else
    p->Flags &= ~DWORD(L_BITMAP_GREY);
}
