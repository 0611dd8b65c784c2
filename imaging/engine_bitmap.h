// How the engine keeps a picture inside the bitmap handle, and the pixel helpers every reader,
// writer and operation uses.
//
// Storage: Height rows of BytesPerLine bytes (a multiple of 4) at pData, the bottom row of the
// picture first (stored row 0), as a bottom-up DIB. Depths 1, 4 and 8 hold palette indices, the
// leftmost pixel in the most significant bits, with nColors entries in Palette (blue, green,
// red, 0); 16 is X1R5G5B5 little-endian; 24 is blue, green, red; 32 is blue, green, red, 0.
// Image memory comes from CTWEngineBitmap::Allocate and is released only through it (Release,
// Adopt), so that every part of the engine frees what another allocated.
#pragma once

#include <cstring>

#include "imaging/include/tarnwick/lead50n.h"

// Colours inside pixel loops are "BGRX" words, blue in bits 0-7, green 8-15, red 16-23: the
// bytes of a 32-bit pixel read little-endian.
inline DWORD BgrxFromRgb(BYTE r, BYTE g, BYTE b) {
  return DWORD(b) | (DWORD(g) << 8) | (DWORD(r) << 16);
}
inline DWORD BgrxFromQuad(const RGBQUAD& q) { return BgrxFromRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }
inline COLORREF ColorFromBgrx(DWORD v) {
  return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}
inline DWORD BgrxFromColor(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Raw pixel x of a stored row: a palette index, a 16-bit word, or a BGRX word.
inline DWORD GetRawPixel(const BYTE* row, int x, int bits) {
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8:
      return row[x];
    case 16:
      return DWORD(row[2 * x]) | (DWORD(row[2 * x + 1]) << 8);
    case 24: {
      const BYTE* p = row + 3 * size_t(x);
      return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16);
    }
    default: {
      DWORD v;
      std::memcpy(&v, row + 4 * size_t(x), 4);
      return v & 0xFFFFFF;
    }
  }
}

inline void SetRawPixel(BYTE* row, int x, int bits, DWORD v) {
  switch (bits) {
    case 1: {
      BYTE bit = BYTE(0x80 >> (x & 7));
      row[x >> 3] = BYTE((row[x >> 3] & ~bit) | (v & 1 ? bit : 0));
      return;
    }
    case 4: {
      BYTE& b = row[x >> 1];
      b = x & 1 ? BYTE((b & 0xF0) | (v & 0x0F)) : BYTE((b & 0x0F) | ((v & 0x0F) << 4));
      return;
    }
    case 8:
      row[x] = BYTE(v);
      return;
    case 16:
      row[2 * x] = BYTE(v);
      row[2 * x + 1] = BYTE(v >> 8);
      return;
    case 24: {
      BYTE* p = row + 3 * size_t(x);
      p[0] = BYTE(v);
      p[1] = BYTE(v >> 8);
      p[2] = BYTE(v >> 16);
      return;
    }
    default:
      v &= 0xFFFFFF;
      std::memcpy(row + 4 * size_t(x), &v, 4);
      return;
  }
}

// X1R5G5B5 <-> BGRX; 5-bit channels widen by repeating their top bits.
inline DWORD BgrxFrom555(DWORD raw) {
  DWORD r = (raw >> 10) & 31, g = (raw >> 5) & 31, b = raw & 31;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}
inline DWORD Raw555FromBgrx(DWORD bgrx) {
  return (((bgrx >> 19) & 31) << 10) | (((bgrx >> 11) & 31) << 5) | ((bgrx >> 3) & 31);
}

class CTWEngineBitmap {
 public:
  static bool IsValidDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  }
  static bool IsPaletteDepth(int bits) { return bits <= 8; }
  static size_t BytesPerLine(int width, int bits) {
    return ((size_t(width) * size_t(bits) + 31) / 32) * 4;
  }
  // L_SUCCESS when a width x height picture at `bits` is within the engine's limits (both sides
  // at least 1); L_ERROR_IMAGE_TOO_LARGE or L_ERROR_INV_PARAMETER otherwise.
  static int CheckSize(long long width, long long height, int bits);

  // Gives the handle fresh image memory for the size and depth, zeroed (index 0, black), with a
  // grey-ramp palette of 2^bits entries at palette depths; the old memory is released first.
  // The handle keeps its other fields. On failure it holds no image memory.
  static int Allocate(LBITMAPHANDLE* pBitmap, int width, int height, int bits);
  static void Release(LBITMAPHANDLE* pBitmap);
  // Moves the picture of pFrom (memory, size, depth, palette, flags) into pTo, releasing pTo's
  // old memory; pFrom is left prepared but empty.
  static void Adopt(LBITMAPHANDLE* pTo, LBITMAPHANDLE* pFrom);
  // Zeroes the block and marks it prepared for a picture of that size and depth.
  static void Prepare(LBITMAPHANDLE* pBitmap, int width, int height, int bits);

  static bool HasPixels(const LBITMAPHANDLE* p) {
    return p && (p->Flags & L_BITMAP_ALLOCATED) && p->pData;
  }
  static BYTE* Row(const LBITMAPHANDLE* p, int storedRow) {
    return p->pData + size_t(storedRow) * size_t(p->BytesPerLine);
  }
  // The row shown at `shownRow` from the top.
  static BYTE* ShownRow(const LBITMAPHANDLE* p, int shownRow) {
    return Row(p, p->Height - 1 - shownRow);
  }

  // The BGRX colour of a raw pixel of the handle's depth.
  static DWORD RawToBgrx(const LBITMAPHANDLE* p, DWORD raw) {
    if (p->BitsPerPixel <= 8) return raw < 256 ? BgrxFromQuad(p->Palette[raw]) : 0;
    if (p->BitsPerPixel == 16) return BgrxFrom555(raw);
    return raw & 0xFFFFFF;
  }
  // The raw pixel for a BGRX colour: palette depths take the nearest entry (squared RGB
  // distance, lowest index on ties).
  static DWORD BgrxToRaw(const LBITMAPHANDLE* p, DWORD bgrx);
  static DWORD NearestIndex(const RGBQUAD* palette, int count, DWORD bgrx);

  static DWORD GetBgrx(const LBITMAPHANDLE* p, int storedRow, int x) {
    return RawToBgrx(p, GetRawPixel(Row(p, storedRow), x, p->BitsPerPixel));
  }

  // Sets L_BITMAP_GREY from the picture: palette depths whose used entries are all grey, or
  // direct depths whose every pixel is grey.
  static void UpdateGreyFlag(LBITMAPHANDLE* pBitmap);
  // Fills the palette with `count` evenly spaced greys from black to white.
  static void SetGreyPalette(LBITMAPHANDLE* pBitmap, int count);
};
