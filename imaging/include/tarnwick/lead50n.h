// The imaging engine's public interface: liblead50n.so, which LoadLibrary("LEAD50N.DLL") finds.
// Lumora binds the 27 L_ entry points by name at run time; the records below are allocated by the
// caller and have fixed sizes and offsets (little-endian, 32-bit integers unless said).
//
// Engine conventions:
// - Status: L_SUCCESS (1) is success, every other value a failure (L_ERROR_*, all negative).
// - Pixels are stored bottom-up like a DIB (stored row 0 is the bottom row of the picture); every
//   load reports view perspective 2. Rows are padded to 4 bytes. Depths 1, 4 and 8 are palette
//   indices (MSB first); 16 is X1R5G5B5; 24 is B, G, R; 32 is B, G, R, 0.
// - Limits: a picture is refused before anything is allocated when a side exceeds
//   L_MAX_SIDE, its pixels exceed L_MAX_PIXELS or its stored rows exceed L_MAX_BYTES.
// - L_SaveBitmap quality: 1..100 is libjpeg's quality scale as is (100 best; 0 means
//   L_DEFAULT_QUALITY, values above 100 count as 100); formats other than JPEG ignore it.
// - Units of the operations: angle in degrees (positive counter-clockwise), gamma in hundredths
//   (100 unchanged), contrast, intensity and saturation -1000..1000 (0 unchanged), hue in degrees.
#pragma once

#include <cstddef>

#include "platform/crect.h"
#include "platform/gdi/gdi_types.h"
#include "platform/types.h"

#if defined(TARNWICK_LEAD50N_BUILD)
#define LEAD50N_API __attribute__((visibility("default")))
#else
#define LEAD50N_API
#endif

// Status values.
#define L_SUCCESS 1
#define L_ERROR_FAILURE 0            // unspecified failure
#define L_ERROR_NO_MEMORY -1         // an allocation failed
#define L_ERROR_NO_BITMAP -2         // null handle, or the handle holds no image memory
#define L_ERROR_INV_PARAMETER -3     // an argument out of range (row, column, depth, rectangle)
#define L_ERROR_FILE_OPEN -4         // the file cannot be opened or read
#define L_ERROR_FILE_FORMAT -5       // not a format the engine knows
#define L_ERROR_FILE_CORRUPT -6      // corrupt, truncated or inconsistent data
#define L_ERROR_FILE_WRITE -7        // the file cannot be written (the old file is kept)
#define L_ERROR_PAGE_NOT_FOUND -8    // the page asked for is not in the file
#define L_ERROR_BITS_PER_PIXEL -9    // a depth the function or the format cannot take
#define L_ERROR_IMAGE_TOO_LARGE -10  // declared size above the engine's limits
#define L_ERROR_NOT_SUPPORTED -11    // a feature of the file or a request the engine lacks
#define L_ERROR_NO_PAGES -12         // the file holds no picture at all

// Format codes (byte 0 of the file information, the format argument of L_SaveBitmap).
#define L_FMT_GIF 2
#define L_FMT_TIFF 3
#define L_FMT_BMP 6
#define L_FMT_JPEG_420 10  // baseline 4:2:0; also reported for baseline files of other samplings
#define L_FMT_JPEG_444 11  // baseline 4:4:4 (and greyscale when saving an 8-bit grey bitmap)
#define L_FMT_XBM 14
#define L_FMT_PNG 15
#define L_FMT_JPEG_PROG_420 21
#define L_FMT_JPEG_422 22
#define L_FMT_JPEG_PROG_444 23
#define L_FMT_JPEG_PROG_422 24  // also reported for progressive files of other samplings

// Handle flags (the word at byte 76).
#define L_BITMAP_ALLOCATED 0x00000001  // the handle holds image memory
#define L_BITMAP_GREY 0x00000400       // the picture is grey or bitonal

// L_ColorResBitmap flags.
#define L_CRF_NEAREST 0x00000001       // nearest palette colour
#define L_CRF_DIFFUSION 0x00000002     // Floyd-Steinberg error diffusion
#define L_CRF_USER_PALETTE 0x00000010  // the given entries are the palette
#define L_CRF_OPTIMIZED 0x00010000     // an optimised palette for the picture

// L_PrintBitmapExt flags.
#define L_PRINT_FIT_PAGE 0x0001  // scale the rectangle to fit the page, proportions kept

// Colour order of a handle (L_LoadBitmap's last argument); the engine stores BGR only.
#define L_ORDER_BGR 1

#define L_VIEW_BOTTOM_UP 2
#define L_DEFAULT_QUALITY 85

// Limits, checked against declared sizes before any allocation.
#define L_MAX_SIDE 65535
#define L_MAX_PIXELS (1ull << 27)  // 134,217,728 pixels
#define L_MAX_BYTES (1ull << 29)   // 512 MiB of stored rows

// The bitmap handle: 1280 bytes, prepared by L_InitBitmap. The caller allocates it; the engine
// owns the image memory it points to (L_FreeBitmap releases it).
struct LBITMAPHANDLE {
  DWORD uStructSize;             // 0: sizeof(LBITMAPHANDLE) once prepared
  LONG Width;                    // 4
  LONG Height;                   // 8
  LONG BitsPerPixel;             // 12: 1, 4, 8, 16, 24 or 32
  LONG BytesPerLine;             // 16: stored row size, a multiple of 4
  LONG ViewPerspective;          // 20: L_VIEW_BOTTOM_UP
  LONG Order;                    // 24: L_ORDER_BGR
  LONG nColors;                  // 28: palette entries in use (depths 1, 4, 8)
  BYTE* pData;                   // 32: Height rows of BytesPerLine bytes, bottom row first
  unsigned long long uDataSize;  // 40: bytes at pData
  LONG nAccessCount;             // 48: L_AccessBitmap calls not yet released
  LONG XResolution;              // 52: dots per inch, 0 unknown
  LONG YResolution;              // 56
  LONG Format;                   // 60: format code of the file it was loaded from, 0 otherwise
  LONG nPage;                    // 64: page of that file, from 1
  LONG nDelay;                   // 68: GIF page delay in hundredths of a second
  LONG nExifOrientation;         // 72: EXIF orientation tag (1-8) of a JPEG, 0 none; not applied
  DWORD Flags;                   // 76: L_BITMAP_*
  BYTE reserved[176];            // 80
  RGBQUAD Palette[256];          // 256: blue, green, red, 0
};

// The file information record: 88 bytes, zero-filled by the caller, filled by L_FileInfo.
struct LFILEINFO {
  signed char Format;    // 0: L_FMT_*
  BYTE reserved1[3];     // 1
  DWORD Compression;     // 4: the format's own compression number (TIFF tag 259, BMP
                         //    biCompression, JPEG SOF marker, PNG/GIF 0)
  LONG XResolution;      // 8: dots per inch, 0 unknown
  LONG YResolution;      // 12
  LONG Width;            // 16
  LONG Height;           // 20
  LONG BitsPerPixel;     // 24: the depth L_LoadBitmap gives with bits per pixel 0
  DWORD SizeDisk;        // 28: file size in bytes (capped at 0xFFFFFFFF)
  DWORD SizeMem;         // 32: bytes of the stored rows at BitsPerPixel
  DWORD Flags;           // 36: L_INFO_*
  LONG ExifOrientation;  // 40: EXIF orientation tag (1-8), 0 none; reported, never applied
  LONG PageNumber;       // 44: the page described, from 1
  LONG Delay;            // 48: GIF: that page's delay in hundredths of a second
  LONG LoopCount;        // 52: GIF: NETSCAPE2.0 loop count as stored (0 forever), -1 none
  LONG ViewPerspective;  // 56: L_VIEW_BOTTOM_UP
  LONG BitsPerSample;    // 60: of the file (1..16)
  LONG TotalPages;       // 64
  LONG SamplesPerPixel;  // 68: of the file
  BYTE reserved2[16];    // 72
};

#define L_INFO_INTERLACED 0x0001  // interlaced PNG/GIF, progressive JPEG
#define L_INFO_ALPHA 0x0002       // the file has alpha (composed over white when loaded)
#define L_INFO_GREY 0x0004        // grey or bitonal
#define L_INFO_CMYK 0x0008        // CMYK samples (converted to RGB when loaded)
#define L_INFO_PALETTE 0x0010     // palette (indexed) samples
#define L_INFO_TILED 0x0020       // TIFF tiles

// The TIFF option record: 504 bytes, zero-filled by the caller. The page number holds for the
// following L_FileInfo, L_LoadBitmap and L_SaveBitmap, for TIFF and GIF alike:
// - L_FileInfo describes that page (0 and L_PAGE_COUNT: the first) and always counts the pages;
// - L_LoadBitmap loads that page (0: the first); past the last page: L_ERROR_PAGE_NOT_FOUND;
// - L_SaveBitmap in TIFF with a page of 2 to 9998 to an existing TIFF file appends the bitmap
//   as a new last page; otherwise the file is replaced.
struct LTIFFOPTIONS {
  DWORD uStructSize;   // 0: ignored
  DWORD uFlags;        // 4: ignored
  DWORD uReserved[2];  // 8
  LONG PageNumber;     // 16
  BYTE reserved[484];  // 20
};
#define L_PAGE_COUNT 9999

static_assert(sizeof(LBITMAPHANDLE) == 1280);
static_assert(offsetof(LBITMAPHANDLE, pData) == 32);
static_assert(offsetof(LBITMAPHANDLE, Flags) == 76);
static_assert(offsetof(LBITMAPHANDLE, Palette) == 256);
static_assert(sizeof(LFILEINFO) == 88);
static_assert(offsetof(LFILEINFO, Width) == 16 && offsetof(LFILEINFO, Height) == 20);
static_assert(offsetof(LFILEINFO, BitsPerPixel) == 24 && offsetof(LFILEINFO, SizeDisk) == 28);
static_assert(offsetof(LFILEINFO, ViewPerspective) == 56);
static_assert(offsetof(LFILEINFO, TotalPages) == 64);
static_assert(sizeof(LTIFFOPTIONS) == 504 && offsetof(LTIFFOPTIONS, PageNumber) == 16);

typedef LBITMAPHANDLE* pBITMAPHANDLE;

extern "C" {

// The 27 entry points, in the order Lumora resolves them.
LEAD50N_API void L_AccessBitmap(pBITMAPHANDLE pBitmap);
LEAD50N_API int L_ChangeBitmapContrast(pBITMAPHANDLE pBitmap, int nChange);
LEAD50N_API int L_ChangeBitmapHue(pBITMAPHANDLE pBitmap, int nAngle);
LEAD50N_API int L_ChangeBitmapIntensity(pBITMAPHANDLE pBitmap, int nChange);
LEAD50N_API int L_ChangeBitmapSaturation(pBITMAPHANDLE pBitmap, int nChange);
// Converts pSrc into pDst (which may be pSrc; else prepared) at nBitsPerPixel (1, 4, 8, 24; also
// 16, 32) with L_CRF_* flags. The palette: pPalette/uColors with L_CRF_USER_PALETTE (uColors 0:
// as many as the depth holds), else an optimised one with L_CRF_OPTIMIZED, else fixed (black and
// white; greys for a grey picture; the 16- or 256-colour system palette). L_CRF_NEAREST maps to
// the nearest entry, anything else diffuses the error. The last two arguments are not used.
LEAD50N_API int L_ColorResBitmap(pBITMAPHANDLE pSrc, pBITMAPHANDLE pDst, int nBitsPerPixel,
                                 UINT uFlags, RGBQUAD* pPalette, UINT uColors, void* pReserved,
                                 UINT uReserved);
// The device bitmap's picture at its depth (16-bit ones at 24); hPalette is not needed.
LEAD50N_API int L_ConvertFromDDB(HDC hDC, pBITMAPHANDLE pBitmap, HBITMAP hBitmap,
                                 HPALETTE hPalette);
LEAD50N_API HBITMAP L_ConvertToDDB(HDC hDC, pBITMAPHANDLE pBitmap);
// A packed DIB (BITMAPINFOHEADER, colours, bottom-up rows) in global memory, owned by the caller.
LEAD50N_API HGLOBAL L_ConvertToDIB(pBITMAPHANDLE pBitmap);
// pDst (prepared) receives the nWidth x nHeight rectangle of pSrc at stored column/row.
LEAD50N_API int L_CopyBitmapRect(pBITMAPHANDLE pDst, pBITMAPHANDLE pSrc, int nCol, int nRow,
                                 int nWidth, int nHeight);
// A palette picture's own colours; otherwise the device's system palette (256 colours without).
LEAD50N_API HPALETTE L_CreatePaintPalette(HDC hDC, pBITMAPHANDLE pBitmap);
LEAD50N_API int L_FileInfo(const char* pszFile, LFILEINFO* pInfo);
// Top-bottom.
LEAD50N_API int L_FlipBitmap(pBITMAPHANDLE pBitmap);
LEAD50N_API void L_FreeBitmap(pBITMAPHANDLE pBitmap);
LEAD50N_API int L_GammaCorrectBitmap(pBITMAPHANDLE pBitmap, UINT uGamma);
// The colour of the pixel at stored row and column (palette depths: the palette's colour);
// 0 outside the bitmap.
LEAD50N_API COLORREF L_GetPixelColor(pBITMAPHANDLE pBitmap, int nRow, int nCol);
// Prepares the handle for a picture of that size and depth (all may be 0) without allocating
// image memory; whatever the block held before is ignored.
LEAD50N_API int L_InitBitmap(pBITMAPHANDLE pBitmap, int nWidth, int nHeight, int nBitsPerPixel);
LEAD50N_API int L_InvertBitmap(pBITMAPHANDLE pBitmap);
// Loads the page set by L_SetTIFFOption at nBitsPerPixel (0: the file's own depth; 1, 4, 8, 16,
// 24, 32), replacing anything the handle held. On failure the handle holds no image memory.
LEAD50N_API int L_LoadBitmap(const char* pszFile, pBITMAPHANDLE pBitmap, int nBitsPerPixel,
                             int nOrder);
// pSrc/pDst are rectangles of the picture as shown (null: all of it) and of the device (null: as
// pSrc); each device pixel takes the source pixel under its centre, negative extents mirror.
// pSrcClip (of the picture) and pClip (of the device) limit the painting.
LEAD50N_API int L_PaintDC(HDC hDC, pBITMAPHANDLE pBitmap, const RECT* pSrc, const RECT* pSrcClip,
                          const RECT* pDst, const RECT* pClip, DWORD uROP);
// Paints the whole picture into the nWidth x nHeight rectangle (0 or less: the picture's size)
// whose top left corner is (nLeft, nTop) in device pixels; the row comes first, as the graphics
// document passes rect.top before rect.left. L_PRINT_FIT_PAGE scales the rectangle, keeping its
// proportions, to the largest that fits the context's drawable area from that corner. Answers hDC,
// or null.
LEAD50N_API HDC L_PrintBitmapExt(HDC hDC, pBITMAPHANDLE pBitmap, int nTop, int nLeft, int nWidth,
                                 int nHeight, int nFlags);
// Palette depths take the nearest entry (lowest index on ties).
LEAD50N_API int L_PutPixelColor(pBITMAPHANDLE pBitmap, int nRow, int nCol, COLORREF crColor);
LEAD50N_API void L_ReleaseBitmap(pBITMAPHANDLE pBitmap);
// Left-right.
LEAD50N_API int L_ReverseBitmap(pBITMAPHANDLE pBitmap);
// nAngle whole degrees counter-clockwise, any value; 90, 180 and 270 exact, others resampled
// (bilinear; nearest pixel at palette depths). bResize grows the canvas to the turned picture;
// uncovered canvas is white.
LEAD50N_API int L_RotateBitmap(pBITMAPHANDLE pBitmap, int nAngle, int bResize);
// Writes the bitmap at nBitsPerPixel (0: its own depth; a depth the format cannot hold is
// taken to the nearest it can, XBM by error diffusion to black and white). Atomic: a temporary
// file beside the target is renamed over it at the end; a failure leaves the old file.
LEAD50N_API int L_SaveBitmap(const char* pszFile, pBITMAPHANDLE pBitmap, int nFormat,
                             int nBitsPerPixel, int nQuality);
LEAD50N_API int L_SetTIFFOption(const LTIFFOPTIONS* pOptions);

// The engine's own, beside the 27: the delay of a GIF page in hundredths of a second (page from
// 1), and the animation's NETSCAPE2.0 loop count as stored (0: forever; -1 when the file has no
// loop extension, so it plays once).
LEAD50N_API int L_GetGIFPageDelay(const char* pszFile, int nPage, int* pnDelay);
LEAD50N_API int L_GetGIFLoopCount(const char* pszFile, int* pnLoops);

}  // extern "C"
