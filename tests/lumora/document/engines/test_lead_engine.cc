// A small imaging engine for the graphics document's tests. It keeps pictures as one COLORREF a
// pixel in stored rows (bottom-up), reads a text picture format of its own ("TESTIMG format width
// height bits pages") and sniffs the sizes of JPEG, GIF and XBM files, and logs every call so that
// tests can check what the document passes. Built twice: complete, and without L_SaveBitmap.
#include <tarnwick/lead50n.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"

// C linkage keeps the names unmangled and default visibility keeps them exported, so they can be
// looked up by name in the built library.
#define TEST_API extern "C" __attribute__((visibility("default")))

namespace {

// One line per logged call, each ended by a newline. TestLeadLog hands out a pointer into this
// string, so the text must be copied before the next logged call or clear.
std::string g_log;
std::map<std::string, int> g_forced;  // entry point -> status it answers instead
// The page last set through L_SetTIFFOption. Loading, saving and file info read it, and
// TestLeadClear leaves it as it is.
int g_page = 0;
// Pixel blocks now held by handles: Allocate adds one, Allocate on an owning handle and
// L_FreeBitmap take one off. A test sees a leak as a count that stays too high.
int g_liveBitmaps = 0;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Longer lines are cut to 511 characters, not overrun.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_log += line;
  g_log += '\n';
}

// Gives the status a test has forced for this entry point, or else the one passed in. A forced
// status stays until TestLeadClear and can turn a failure into a success as well.
int Forced(const char* name, int status) {
  auto found = g_forced.find(name);
  return found == g_forced.end() ? status : found->second;
}

COLORREF* Pixels(pBITMAPHANDLE b) { return reinterpret_cast<COLORREF*>(b->pData); }

// Replaces the handle's pixels with a zeroed block. The allocated flag decides whether an old
// block is freed, so the handle must have been initialised first. The other flags are lost, and
// BitsPerPixel is left to the caller.
bool Allocate(pBITMAPHANDLE b, int width, int height) {
  if (b->Flags & L_BITMAP_ALLOCATED) {
    std::free(b->pData);
    --g_liveBitmaps;
  }
  b->Width = width;
  b->Height = height;
  // The extra element keeps the request above zero bytes for an empty picture, so a null result
  // means only that memory ran out. uDataSize leaves it out.
  b->pData = static_cast<BYTE*>(std::calloc(size_t(width) * height + 1, sizeof(COLORREF)));
  b->uDataSize = size_t(width) * height * sizeof(COLORREF);
  b->Flags = b->pData ? L_BITMAP_ALLOCATED : 0;
  if (b->pData) ++g_liveBitmaps;
  return b->pData != nullptr;
}

// True only for a handle that owns pixels and a stored position within it; a null handle is
// allowed. Row 0 is the bottom row of the picture.
bool Inside(pBITMAPHANDLE b, int row, int col) {
  return b && (b->Flags & L_BITMAP_ALLOCATED) && row >= 0 && col >= 0 && row < b->Height &&
         col < b->Width;
}

// The colour the engine gives the pixel shown at (x, y) of a page.
COLORREF Generated(int x, int y, int page) { return RGB(x & 0xFF, y & 0xFF, page * 40); }

struct FileFacts {
  int format = 0, width = 0, height = 0, bits = 0, pages = 1;
};

// Finds format, size, depth and page count from the first 4096 bytes, trying the signatures in
// turn. Returns false for an unreadable or unknown file; the facts may then be partly filled.
bool Describe(const char* path, FileFacts* facts) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  unsigned char head[4096] = {};
  size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (n >= 7 && std::memcmp(head, "TESTIMG", 7) == 0) {
    return std::sscanf(reinterpret_cast<char*>(head), "TESTIMG %d %d %d %d %d", &facts->format,
                       &facts->width, &facts->height, &facts->bits, &facts->pages) == 5;
  }
  // GIF sizes are little-endian words at offsets 6 and 8: bytes 2C 01 mean 300.
  if (n >= 10 && std::memcmp(head, "GIF8", 4) == 0) {
    *facts = {L_FMT_GIF, head[6] | head[7] << 8, head[8] | head[9] << 8, 8, 1};
    return true;
  }
  if (n >= 4 && head[0] == 0xFF && head[1] == 0xD8) {
    // Walks byte by byte to a baseline (C0) or progressive (C2) frame header; other frame types
    // are not recognised. Height and width follow big-endian at offsets 5 and 7, so 00 C8 means
    // 200. One component gives 8 bits, more give 24.
    for (size_t i = 2; i + 9 < n; ++i) {
      if (head[i] == 0xFF && (head[i + 1] == 0xC0 || head[i + 1] == 0xC2)) {
        int format = head[i + 1] == 0xC2 ? L_FMT_JPEG_PROG_420 : L_FMT_JPEG_420;
        *facts = {format, head[i + 7] << 8 | head[i + 8], head[i + 5] << 8 | head[i + 6],
                  head[i + 9] == 1 ? 8 : 24, 1};
        return true;
      }
    }
    return false;
  }
  const char* text = reinterpret_cast<char*>(head);
  // The sizes are decimal text after the names, hence the steps of 7 and 8 characters, the lengths
  // of the two search strings.
  if (const char* w = std::strstr(text, "_width ")) {
    const char* h = std::strstr(text, "_height ");
    if (!h) return false;
    *facts = {L_FMT_XBM, std::atoi(w + 7), std::atoi(h + 8), 1, 1};
    return true;
  }
  return false;
}

}  // namespace

// ---- For the tests

TEST_API const char* TestLeadLog() { return g_log.c_str(); }
// Drops the forced statuses along with the log, so a test has to force a status after clearing.
TEST_API void TestLeadClear() {
  g_log.clear();
  g_forced.clear();
}
TEST_API void TestLeadForce(const char* name, int status) { g_forced[name] = status; }
TEST_API int TestLeadLiveBitmaps() { return g_liveBitmaps; }

// ---- The entry points

extern "C" {

// Access and release only leave a log line, which shows whether pixel work is bracketed by the
// pair.
void L_AccessBitmap(pBITMAPHANDLE) { Log("access"); }
void L_ReleaseBitmap(pBITMAPHANDLE) { Log("release"); }

// Defines an entry point that logs its value and changes no pixels. It answers 1 if the bitmap has
// at least one pixel, unless a status is forced.
#define TEST_SIMPLE(name, type)                                    \
  int L_##name(pBITMAPHANDLE b, type value) {                      \
    Log(#name " %d", int(value));                                  \
    return Forced(#name, Inside(b, 0, 0) ? 1 : L_ERROR_NO_BITMAP); \
  }
TEST_SIMPLE(ChangeBitmapContrast, int)
TEST_SIMPLE(ChangeBitmapHue, int)
TEST_SIMPLE(ChangeBitmapIntensity, int)
TEST_SIMPLE(ChangeBitmapSaturation, int)
TEST_SIMPLE(GammaCorrectBitmap, UINT)

int L_FlipBitmap(pBITMAPHANDLE) {
  // Flip, invert and reverse leave the pixels alone; only the log shows that they ran.
  Log("FlipBitmap");
  return Forced("FlipBitmap", 1);
}
int L_InvertBitmap(pBITMAPHANDLE) {
  Log("InvertBitmap");
  return Forced("InvertBitmap", 1);
}
int L_ReverseBitmap(pBITMAPHANDLE) {
  Log("ReverseBitmap");
  return Forced("ReverseBitmap", 1);
}

int L_ColorResBitmap(pBITMAPHANDLE src, pBITMAPHANDLE dst, int bits, UINT flags, RGBQUAD* palette,
                     UINT colours, void*, UINT) {
  // The first palette entry is printed blue, green, red, the order of RGBQUAD in memory; without a
  // palette it reads 000000.
  Log("ColorResBitmap same=%d bits=%d flags=%#x colours=%u first=%02x%02x%02x", src == dst, bits,
      flags, colours, palette ? palette[0].rgbBlue : 0, palette ? palette[0].rgbGreen : 0,
      palette ? palette[0].rgbRed : 0);
  // The new depth is stored even when a failure is forced.
  dst->BitsPerPixel = bits;
  return Forced("ColorResBitmap", 1);
}

int L_ConvertFromDDB(HDC hDC, pBITMAPHANDLE b, HBITMAP hBitmap, HPALETTE) {
  BITMAP bm;
  // A handle that is no bitmap is refused before logging, so such a call leaves no line.
  if (!::GetObject(hBitmap, sizeof bm, &bm)) return L_ERROR_NO_BITMAP;
  Log("ConvertFromDDB %dx%d dc=%d", int(bm.bmWidth), int(bm.bmHeight), hDC != nullptr);
  int status = Forced("ConvertFromDDB", 1);
  // A forced failure returns before Allocate, so the handle keeps its old pixels.
  if (status != 1) return status;
  if (!Allocate(b, bm.bmWidth, bm.bmHeight)) return L_ERROR_NO_MEMORY;
  BITMAPINFO info{};
  // A positive height asks for bottom-up rows, the engine's own order, and 32-bit rows need no
  // padding, so GetDIBits can write straight into the pixel array.
  info.bmiHeader = {
      sizeof(BITMAPINFOHEADER), bm.bmWidth, bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = ::CreateCompatibleDC(nullptr);
  ::GetDIBits(screen, hBitmap, 0, UINT(bm.bmHeight), b->pData, &info, DIB_RGB_COLORS);
  ::DeleteDC(screen);
  // DIB pixels are blue, green, red; the engine keeps COLORREFs.
  for (int i = 0; i < b->Width * b->Height; ++i) {
    // Seen as a COLORREF, the DIB value has red and blue exchanged: 0x112233 becomes 0x332211.
    COLORREF p = Pixels(b)[i];
    Pixels(b)[i] = RGB(GetBValue(p), GetGValue(p), GetRValue(p));
  }
  return 1;
}

HBITMAP L_ConvertToDDB(HDC hDC, pBITMAPHANDLE b) {
  Log("ConvertToDDB %dx%d", b->Width, b->Height);
  if (!(b->Flags & L_BITMAP_ALLOCATED)) return nullptr;
  // The result has the right size but none of the picture's colours.
  return ::CreateCompatibleBitmap(hDC, b->Width, b->Height);
}

HGLOBAL L_ConvertToDIB(pBITMAPHANDLE b) {
  Log("ConvertToDIB %dx%d bits=%d", b->Width, b->Height, b->BitsPerPixel);
  if (!(b->Flags & L_BITMAP_ALLOCATED)) return nullptr;
  BITMAPINFOHEADER header{
      sizeof header, b->Width, b->Height, 1, WORD(b->BitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
  // Only the header is filled in; GHND leaves the bytes behind it zero. The caller has to free the
  // block.
  header.biSizeImage = DibRowBytes(b->Width, header.biBitCount) * b->Height;
  HGLOBAL block = GlobalAlloc(GHND, sizeof header + header.biSizeImage);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), &header, sizeof header);
  GlobalUnlock(block);
  return block;
}

int L_CopyBitmapRect(pBITMAPHANDLE dst, pBITMAPHANDLE src, int col, int row, int w, int h) {
  Log("CopyBitmapRect col=%d row=%d %dx%d into %dx%d bits=%d", col, row, w, h, dst->Width,
      dst->Height, dst->BitsPerPixel);
  // The target takes the size w x h whatever size it was set up with. Positions outside the source
  // are skipped and stay 0, black.
  if (!Allocate(dst, w, h)) return L_ERROR_NO_MEMORY;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (Inside(src, row + y, col + x))
        Pixels(dst)[y * w + x] = Pixels(src)[(row + y) * src->Width + col + x];
  return 1;
}

HPALETTE L_CreatePaintPalette(HDC, pBITMAPHANDLE) {
  Log("CreatePaintPalette");
  return nullptr;
}

int L_FileInfo(const char* path, LFILEINFO* info) {
  Log("FileInfo %s page=%d", path, g_page);
  FileFacts facts;
  if (!Describe(path, &facts)) return Forced("FileInfo", L_ERROR_FILE_FORMAT);
  // The cast makes large format numbers negative: 200 becomes -56.
  info->Format = static_cast<signed char>(facts.format);
  info->Width = facts.width;
  info->Height = facts.height;
  info->BitsPerPixel = facts.bits;
  info->SizeDisk = 1234;
  info->ViewPerspective = L_VIEW_BOTTOM_UP;
  info->TotalPages = facts.pages;
  return Forced("FileInfo", 1);
}

void L_FreeBitmap(pBITMAPHANDLE b) {
  Log("FreeBitmap");
  if (b->Flags & L_BITMAP_ALLOCATED) {
    std::free(b->pData);
    --g_liveBitmaps;
  }
  b->pData = nullptr;
  b->Flags = 0;
}

COLORREF L_GetPixelColor(pBITMAPHANDLE b, int row, int col) {
  // Black is also the answer outside the bitmap, so 0 alone does not prove that a pixel exists.
  return Inside(b, row, col) ? Pixels(b)[row * b->Width + col] : 0;
}

int L_PutPixelColor(pBITMAPHANDLE b, int row, int col, COLORREF colour) {
  Log("PutPixel row=%d col=%d %06x", row, col, unsigned(colour));
  if (!Inside(b, row, col)) return L_ERROR_INV_PARAMETER;
  // The pixel is written before a forced status is answered, so a forced failure still changes it;
  // a position outside is refused earlier.
  Pixels(b)[row * b->Width + col] = colour;
  return Forced("PutPixelColor", 1);
}

int L_InitBitmap(pBITMAPHANDLE b, int width, int height, int bits) {
  Log("InitBitmap %dx%d bits=%d", width, height, bits);
  // Wipes the handle without freeing anything, so one that owns pixels must go through
  // L_FreeBitmap first. No pixels are allocated here.
  std::memset(b, 0, sizeof *b);
  b->uStructSize = sizeof *b;
  b->Width = width;
  b->Height = height;
  b->BitsPerPixel = bits;
  b->ViewPerspective = L_VIEW_BOTTOM_UP;
  return Forced("InitBitmap", 1);
}

int L_LoadBitmap(const char* path, pBITMAPHANDLE b, int bits, int order) {
  Log("LoadBitmap %s page=%d bits=%d order=%d", path, g_page, bits, order);
  int status = Forced("LoadBitmap", 1);
  if (status != 1) return status;
  FileFacts facts;
  if (!Describe(path, &facts)) return L_ERROR_FILE_FORMAT;
  // Page 0, before any page has been set, loads the first page.
  int page = g_page < 1 ? 1 : g_page;
  if (page > facts.pages) return L_ERROR_PAGE_NOT_FOUND;
  if (!Allocate(b, facts.width, facts.height)) return L_ERROR_NO_MEMORY;
  b->BitsPerPixel = bits;
  // Has to follow Allocate, which overwrites Flags.
  if (facts.bits == 1) b->Flags |= L_BITMAP_GREY;
  for (int row = 0; row < b->Height; ++row)
    for (int col = 0; col < b->Width; ++col)
      Pixels(b)[row * b->Width + col] = Generated(col, b->Height - 1 - row, page);
  return 1;
}

int L_PaintDC(HDC, pBITMAPHANDLE, const RECT* src, const RECT*, const RECT* dst, const RECT* clip,
              DWORD rop) {
  Log("PaintDC src=%d,%d,%d,%d dst=%d,%d,%d,%d clip=%d rop=%#x", int(src->left), int(src->top),
      int(src->right), int(src->bottom), int(dst->left), int(dst->top), int(dst->right),
      int(dst->bottom), clip != nullptr, unsigned(rop));
  return Forced("PaintDC", 1);
}

HDC L_PrintBitmapExt(HDC hDC, pBITMAPHANDLE b, int x, int y, int w, int h, int flags) {
  Log("PrintBitmapExt %d,%d %dx%d flags=%d pixel=%06x", x, y, w, h, flags,
      unsigned(L_GetPixelColor(b, 0, 0)));
  return hDC;
}

int L_RotateBitmap(pBITMAPHANDLE b, int angle, int resize) {
  Log("RotateBitmap %d %d", angle, resize);
  int status = Forced("RotateBitmap", 1);
  // Only the sides are exchanged, the pixels stay in place. An angle of 270 is not treated as -90
  // here.
  if (status == 1 && resize && (angle == 90 || angle == -90)) std::swap(b->Width, b->Height);
  return status;
}

#ifndef TEST_LEAD_WITHOUT_SAVE
int L_SaveBitmap(const char* path, pBITMAPHANDLE b, int format, int bits, int quality) {
  // Writes no file. The first stored pixel identifies the page: page 2 of a picture 4 high logs
  // 500300, blue 80 and green 3.
  Log("SaveBitmap %s page=%d format=%d bits=%d quality=%d pixel=%06x", path, g_page, format, bits,
      quality, unsigned(L_GetPixelColor(b, 0, 0)));
  return Forced("SaveBitmap", 1);
}
#endif

int L_SetTIFFOption(const LTIFFOPTIONS* options) {
  // The page is kept even if the call is made to fail, and holds until the next call.
  g_page = options->PageNumber;
  Log("SetTIFFOption %d", g_page);
  return Forced("SetTIFFOption", 1);
}

}  // extern "C"
