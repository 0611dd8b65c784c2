/*
 * Rebuilds a picture at another depth in a separate handle and hands it over when it is complete.
 * Convert picks the route: targets above 8 bits go through Widen, while palette targets try
 * ExactPalette before falling back to error diffusion. Diffuse and ToBlackAndWhite share the
 * DiffuseRows loop and differ in the quantising function they pass to it.
 */
#include "imaging/depth_converter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "imaging/engine_bitmap.h"
#include "platform/gdi/pixel_access.h"
#include "platform/gdi/system_palette.h"

// Copies the fields that describe where the picture came from, not the picture itself.
static void CopyOrigin(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pOut) {
  pOut->XResolution = pSrc->XResolution;
  pOut->YResolution = pSrc->YResolution;
  pOut->Format = pSrc->Format;
  pOut->nPage = pSrc->nPage;
  pOut->nDelay = pSrc->nDelay;
  pOut->nExifOrientation = pSrc->nExifOrientation;
}

int CTWDepthConverter::Convert(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pDst, int bits) {
  if (!CTWEngineBitmap::HasPixels(pSrc)) return L_ERROR_NO_BITMAP;
  if (!CTWEngineBitmap::IsValidDepth(bits)) return L_ERROR_BITS_PER_PIXEL;
  // The result grows in a local handle, so pSrc stays readable when pDst is the same handle, and a
  // failure leaves pDst as it was.
  LBITMAPHANDLE out;
  CTWEngineBitmap::Prepare(&out, 0, 0, 0);
  int status = L_SUCCESS;
  if (bits > 8) {
    status = Widen(pSrc, &out, bits);
  } else if (!ExactPalette(pSrc, &out, bits)) {
    // ExactPalette also returns false when its allocation fails; the fallback then allocates again
    // and reports the error itself.
    if (bits == 1)
      status = ToBlackAndWhite(pSrc, &out);
    else
      status = Diffuse(pSrc, &out, bits, (pSrc->Flags & L_BITMAP_GREY) != 0);
  }
  if (status != L_SUCCESS) {
    CTWEngineBitmap::Release(&out);
    return status;
  }
  // Adopt overwrites the whole destination handle, so the origin fields and the grey flag must be
  // in place before it.
  CopyOrigin(pSrc, &out);
  CTWEngineBitmap::UpdateGreyFlag(&out);
  CTWEngineBitmap::Adopt(pDst, &out);
  return L_SUCCESS;
}

// Also handles 24 or 32 bits down to 16, where each channel keeps its top five bits: 200 is stored
// as 25 and reads back as 206.
int CTWDepthConverter::Widen(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pOut, int bits) {
  int status = CTWEngineBitmap::Allocate(pOut, pSrc->Width, pSrc->Height, bits);
  if (status != L_SUCCESS) return status;
  for (int y = 0; y < pSrc->Height; ++y) {
    const BYTE* in = CTWEngineBitmap::Row(pSrc, y);
    BYTE* row = CTWEngineBitmap::Row(pOut, y);
    for (int x = 0; x < pSrc->Width; ++x) {
      DWORD bgrx = CTWEngineBitmap::RawToBgrx(pSrc, GetRawPixel(in, x, pSrc->BitsPerPixel));
      SetRawPixel(row, x, bits, bits == 16 ? Raw555FromBgrx(bgrx) : bgrx);
    }
  }
  return L_SUCCESS;
}

// The picture's own colours as a palette, when there are at most 2^bits of them: the source
// palette as it is when it fits, else the distinct colours in the order they first occur.
bool CTWDepthConverter::ExactPalette(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pOut, int bits) {
  int limit = 1 << bits;
  if (pSrc->BitsPerPixel <= 8 && pSrc->nColors <= limit) {
    if (CTWEngineBitmap::Allocate(pOut, pSrc->Width, pSrc->Height, bits) != L_SUCCESS) return false;
    // Replaces the grey ramp that Allocate has just written, so the indices keep their meaning and
    // can be copied without a colour lookup.
    std::memcpy(pOut->Palette, pSrc->Palette, sizeof(pOut->Palette));
    pOut->nColors = pSrc->nColors;
    for (int y = 0; y < pSrc->Height; ++y) {
      const BYTE* in = CTWEngineBitmap::Row(pSrc, y);
      BYTE* row = CTWEngineBitmap::Row(pOut, y);
      for (int x = 0; x < pSrc->Width; ++x)
        SetRawPixel(row, x, bits, GetRawPixel(in, x, pSrc->BitsPerPixel) & DWORD(limit - 1));
    }
    return true;
  }
  // Maps each colour to its future index. The size is read before the insertion, so the first
  // colour gets 0. The scan gives up at the first colour too many, the 17th at 4 bits, before
  // image memory is requested. It starts at stored row 0, the bottom row.
  std::unordered_map<DWORD, DWORD> indices;
  for (int y = 0; y < pSrc->Height; ++y)
    for (int x = 0; x < pSrc->Width; ++x) {
      DWORD c = CTWEngineBitmap::GetBgrx(pSrc, y, x);
      if (indices.emplace(c, DWORD(indices.size())).second && int(indices.size()) > limit)
        return false;
    }
  if (CTWEngineBitmap::Allocate(pOut, pSrc->Width, pSrc->Height, bits) != L_SUCCESS) return false;
  std::memset(pOut->Palette, 0, sizeof(pOut->Palette));
  for (auto [c, i] : indices) pOut->Palette[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
  pOut->nColors = int(indices.size());
  // The first pass saw the same pixels, so each lookup finds its colour and the map does not grow.
  for (int y = 0; y < pSrc->Height; ++y) {
    BYTE* row = CTWEngineBitmap::Row(pOut, y);
    for (int x = 0; x < pSrc->Width; ++x)
      SetRawPixel(row, x, bits, indices[CTWEngineBitmap::GetBgrx(pSrc, y, x)]);
  }
  return true;
}

namespace {

// Floyd-Steinberg over the rows as shown (top to bottom, left to right), three channels in
// sixteenths; `quantise` maps a clamped colour to a raw pixel and the colour it shows.
template <class Quantise>
int DiffuseRows(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pOut, Quantise&& quantise) {
  // Two rows of three-channel errors, with a spare cell at both ends. Pixel x owns cell x + 1, so
  // its neighbours at x - 1 and x + 1 fall in cells x and x + 2, and the edge pixels need no
  // special case.
  int w = pSrc->Width;
  int* errors = new (std::nothrow) int[size_t(w + 2) * 6]();
  if (!errors) return L_ERROR_NO_MEMORY;
  int* cur = errors;
  int* next = errors + size_t(w + 2) * 3;
  for (int shown = 0; shown < pSrc->Height; ++shown) {
    int y = pSrc->Height - 1 - shown;
    // After the swap this buffer still holds the errors of a finished row, which must not be added
    // again.
    std::fill(next, next + size_t(w + 2) * 3, 0);
    BYTE* row = CTWEngineBitmap::Row(pOut, y);
    for (int x = 0; x < w; ++x) {
      DWORD c = CTWEngineBitmap::GetBgrx(pSrc, y, x);
      // The stored error is in sixteenths, and adding 8 before the shift rounds it. An error of 40
      // gives the right neighbour 40 * 7 = 280, which adds (280 + 8) >> 4 = 18 to its channel. The
      // clamp keeps the sum a valid byte.
      int want[3];
      for (int k = 0; k < 3; ++k)
        want[k] =
            std::clamp(int((c >> (8 * k)) & 0xFF) + ((cur[(x + 1) * 3 + k] + 8) >> 4), 0, 255);
      DWORD shownColor;
      SetRawPixel(row, x, pOut->BitsPerPixel,
                  quantise(BgrxFromRgb(BYTE(want[2]), BYTE(want[1]), BYTE(want[0])), shownColor));
      for (int k = 0; k < 3; ++k) {
        // The weights 7, 3, 5 and 1 add up to 16, so the whole error is passed on, except for
        // shares that land in the spare edge cells.
        int e = want[k] - int((shownColor >> (8 * k)) & 0xFF);
        cur[(x + 2) * 3 + k] += e * 7;
        next[x * 3 + k] += e * 3;
        next[(x + 1) * 3 + k] += e * 5;
        next[(x + 2) * 3 + k] += e;
      }
    }
    std::swap(cur, next);
  }
  delete[] errors;
  return L_SUCCESS;
}

// The weights add up to 256, so a grey of value v comes back as v, and white stays 255.
DWORD Luminance(DWORD bgrx) {
  return (DWORD(bgrx & 0xFF) * 29 + DWORD((bgrx >> 8) & 0xFF) * 150 +
          DWORD((bgrx >> 16) & 0xFF) * 77 + 128) >>
         8;
}

}  // namespace

int CTWDepthConverter::Diffuse(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pOut, int bits,
                               bool grey) {
  int status = CTWEngineBitmap::Allocate(pOut, pSrc->Width, pSrc->Height, bits);
  if (status != L_SUCCESS) return status;
  int count = 1 << bits;
  PALETTEENTRY entries[256];
  if (grey) {
    CTWEngineBitmap::SetGreyPalette(pOut, count);
  } else {
    // Convert sends 1-bit targets to ToBlackAndWhite, so 8 and 4 are the depths that arrive here.
    const PALETTEENTRY* system = bits == 8 ? g_systemPalette256 : g_systemPalette16;
    for (int i = 0; i < count; ++i)
      pOut->Palette[i] = RGBQUAD{system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
    pOut->nColors = count;
  }
  for (int i = 0; i < count; ++i)
    entries[i] = PALETTEENTRY{pOut->Palette[i].rgbRed, pOut->Palette[i].rgbGreen,
                              pOut->Palette[i].rgbBlue, 0};
  CNearestCache nearest(entries, UINT(count));
  return DiffuseRows(pSrc, pOut, [&](DWORD bgrx, DWORD& shownColor) {
    // The grey index is rounded to the nearest step. At 4 bits luminance 100 gives (100 * 15 +
    // 127) / 255 = 6, which shows as 102, so -2 is diffused in each channel of a pixel of grey
    // 100.
    DWORD index = grey ? (Luminance(bgrx) * DWORD(count - 1) + 127) / 255 : nearest.Lookup(bgrx);
    shownColor = BgrxFromQuad(pOut->Palette[index]);
    return index;
  });
}

int CTWDepthConverter::ToBlackAndWhite(const LBITMAPHANDLE* pSrc, LBITMAPHANDLE* pDst) {
  LBITMAPHANDLE out;
  CTWEngineBitmap::Prepare(&out, 0, 0, 0);
  // Allocate supplies a two-entry ramp, black then white, which matches the colours the quantiser
  // reports below.
  int status = CTWEngineBitmap::Allocate(&out, pSrc->Width, pSrc->Height, 1);
  if (status == L_SUCCESS)
    status = DiffuseRows(pSrc, &out, [](DWORD bgrx, DWORD& shownColor) {
      DWORD l = Luminance(bgrx);
      DWORD index = l >= 128 ? 1 : 0;
      shownColor = index ? 0xFFFFFF : 0;
      return index;
    });
  if (status != L_SUCCESS) {
    CTWEngineBitmap::Release(&out);
    return status;
  }
  CopyOrigin(pSrc, &out);
  out.Flags |= L_BITMAP_GREY;
  CTWEngineBitmap::Adopt(pDst, &out);
  return L_SUCCESS;
}
