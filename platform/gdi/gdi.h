// The software GDI: device contexts, device bitmaps, palettes, brushes, blits and DIBs, with the
// Win32 names and behaviour the graphics library relies on.
//
// Device bitmaps. A bitmap has planes and bits per pixel: (1,1) monochrome (bit set = white),
// (1,4) packed 4-bit, (4,1) planar 4-bit, (1,8) 8-bit palette, (1,16) 16-bit (5-6-5 when created
// while the screen is 5-6-5, else 5-5-5), (1,24), (1,32); other bit counts round up to the next of
// 4, 8, 16, 24, 32. Its memory, as GetBitmapBits/SetBitmapBits see it, is rows top down, each row
// padded to an even number of bytes; a 4-plane row is its four planes one after another, each
// padded to even bytes. Palette formats hold system palette indices (system_palette.h).
//
// Allocation cap: a bitmap whose pixel memory would exceed kMaxBitmapBytes (1 GiB), or whose size
// overflows, is not created (null handle); every other allocation failure is a failure result.
//
// Colour conversion: a colour becomes a palette-format pixel as the nearest system palette index
// (least squared distance, lowest index on ties; PALETTEINDEX(i) names index i itself); palette
// pixels read back as their system palette colours; 16-bit channels widen by repeating their top
// bits. A monochrome source drawn on colour becomes the destination's text colour (0 bits) and
// background colour (1 bits); a colour source drawn on monochrome gives 1 where it equals the
// source's background colour.
//
// Raster operations work on the raw pixel bits; every ternary code is accepted (the pattern is the
// destination's selected brush). BLACKNESS clears all bits, WHITENESS sets them all. Between
// bitmaps of different formats the source is first converted to the destination's format.
//
// Memory contexts start with a 1 x 1 monochrome stock bitmap selected, so CreateCompatibleBitmap
// on a fresh memory context makes a monochrome bitmap, as on Windows; use the window's or the
// screen's context. GetDeviceCaps of any context answers for the screen.
//
// One thread draws at a time; objects are not locked.
#pragma once

#include "platform/crect.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/screen.h"
#include "platform/types.h"

constexpr unsigned long long kMaxBitmapBytes = 1ull << 30;

// Screen and contexts. GetDC(NULL)/ReleaseDC(NULL, hdc) (in platform/user/wnd.h) give the screen.
HDC CreateCompatibleDC(HDC hdc);  // null: compatible with the screen
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);  // previous object of that kind, null on failure
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);   // OBJ_BITMAP, OBJ_BRUSH, OBJ_PAL
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObject(HGDIOBJ object, int size, LPVOID buffer);  // null buffer: the size needed
DWORD GetObjectType(HGDIOBJ object);
int GetClipBox(HDC hdc, LPRECT rect);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC hdc, HRGN region);  // only null (reset to the whole surface) is supported
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);  // previous mode, 0 on failure
int GetStretchBltMode(HDC hdc);

// Device bitmaps.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
LONG GetBitmapBits(HBITMAP bitmap, LONG count, LPVOID bits);        // bytes copied
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);  // at most the bitmap's size

// Blits. Both clip to the two bitmaps and the destination's clip box. StretchBlt picks the
// nearest source pixel; negative extents mirror.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

// Brushes and pixels.
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
COLORREF GetPixel(HDC hdc, int x, int y);  // CLR_INVALID outside the surface and clip box
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);  // the colour set, or CLR_INVALID
COLORREF GetNearestColor(HDC hdc, COLORREF color);

// Palettes. RealizePalette answers the entries mapped (0 on screens without a palette); the
// system palette itself is fixed, so realizing never changes how colours map.
HPALETTE CreatePalette(const LOGPALETTE* palette);  // palVersion must be 0x300
BOOL ResizePalette(HPALETTE palette, UINT entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);  // CLR_INVALID: empty or bad
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
// Entries of the screen's system palette (256 on 8-bit screens, 16 on 4-bit ones); null entries
// answer the palette's size; 0 on screens without a palette.
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY entries);

// DIBs: 1, 4, 8, 16 (5-5-5), 24 and 32 bits, BI_RGB, bottom-up or top-down, with a
// BITMAPINFOHEADER or a BITMAPCOREHEADER; DIB_RGB_COLORS (DIB_PAL_COLORS indexes the context's
// selected palette). Rows are padded to 4 bytes. Scan numbers count from the DIB's first row in
// memory order bottom-up (scan 0 = bottom row) and top-down (scan 0 = top row).
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT colorUse);
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT colorUse, DWORD rop);
// Reads scans of `bitmap` into `bits` in the format `info` asks for and writes its colour table.
// With null bits and biBitCount 0 it fills in the header from the bitmap; with null bits otherwise
// it fills in biSizeImage and the colour table. Answers the scans copied, 0 on failure.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits,
              LPBITMAPINFO info, UINT colorUse);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
              const BITMAPINFO* info, UINT colorUse);
// A device bitmap of the header's size in the format of a window's or the screen's context (the
// screen's for a memory context or null), filled from `bits` when `init` has CBM_INIT.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT colorUse);
// Bytes of one DIB row: ((width * bitCount + 31) / 32) * 4, 0 when that overflows.
DWORD DibRowBytes(LONG width, WORD bitCount);

// For the window layer: a context drawing into `surface` (not owned), clipped to it.
HDC CreateSurfaceDC(HBITMAP surface);
