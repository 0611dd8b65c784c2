// Handles, bitmaps, brushes, palettes and device contexts.
#include "platform/gdi/gdi_objects.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/gdi/cdc.h"
#include "platform/gdi/cgdiobject.h"
#include "platform/gdi/handle_table.h"
#include "platform/gdi/pixel_access.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/system_palette.h"

namespace {

// Tags of the handle table's values.
enum : uintptr_t { kTagBitmap = 1, kTagPalette, kTagBrush, kTagDC };

// Guards the handle table only, not the objects it lists. Each helper below holds it for a single
// table operation, and because it is not recursive no helper may call another while holding it.
std::mutex g_tableLock;

// Never destroyed: wrappers in other modules' static storage may delete their objects at exit.
CHandleTable& Handles() {
  // Placement new into static storage means no destructor is run for the table at exit, and the
  // function-local static makes its construction happen once even with several threads.
  alignas(CHandleTable) static unsigned char storage[sizeof(CHandleTable)];
  static CHandleTable* table = new (storage) CHandleTable;
  return *table;
}

// The table stores pointers, so the small tag number is carried as a pointer value that is
// compared and never dereferenced. Tags start at 1, which keeps them distinct from null.
void* TagValue(uintptr_t tag) { return reinterpret_cast<void*>(tag); }

// Answers whether the handle is live and of the wanted kind in one lookup. The handle serves only
// as a key here, so testing a pointer to freed memory does not read that memory.
bool HasTag(const void* handle, uintptr_t tag) {
  if (!handle) return false;
  std::lock_guard<std::mutex> lock(g_tableLock);
  return Handles().Find(handle) == TagValue(tag);
}

bool Register(const void* handle, uintptr_t tag) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  return Handles().Insert(handle, TagValue(tag));
}

void Unregister(const void* handle) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  Handles().Erase(handle);
}

// Falls back to the brush tag for any other type. The tag must agree with the cast in the matching
// As function, since that cast relies on it alone.
uintptr_t TagOf(GdiObject* object) {
  switch (object->type) {
    case OBJ_BITMAP:
      return kTagBitmap;
    case OBJ_PAL:
      return kTagPalette;
    default:
      return kTagBrush;
  }
}

// Must run only when no context holds the object and its handle is out of the table, or was never
// entered, as when RegisterObject fails.
void FreeObject(GdiObject* object) {
  if (object->stock) return;
  if (object->type == OBJ_BITMAP) {
    HBITMAP bitmap = static_cast<HBITMAP>(object);
    // Pixel memory comes from calloc in NewBitmap, so it goes back through free and not delete.
    // The stock bitmap's bits are a static array, which the stock test above keeps away from this
    // line.
    std::free(bitmap->bits);
    delete bitmap;
  } else if (object->type == OBJ_PAL) {
    HPALETTE palette = static_cast<HPALETTE>(object);
    delete[] palette->entries;
    delete palette;
  } else {
    delete static_cast<HBRUSH>(object);
  }
}

// Stock objects live for the whole process; they are made and registered on first use.
HBITMAP__* MakeStockMono() {
  // One monochrome pixel still takes two bytes, because rows are padded to an even length. All
  // bits are set, so the pixel is white.
  static BYTE bits[2] = {0xFF, 0xFF};
  static HBITMAP__ b{};
  b.type = OBJ_BITMAP;
  b.stock = true;
  b.format = PixelFormat::Mono1;
  b.width = 1;
  b.height = 1;
  b.planeBytes = 2;
  b.rowBytes = 2;
  b.size = 2;
  b.bits = bits;
  return &b;
}

HPALETTE__* MakeDefaultPalette() {
  static PALETTEENTRY entries[20];
  static HPALETTE__ p{};
  // Takes the first ten and the last ten of the 256 system entries: index 0 maps to 0, 9 to 9, 10
  // to 246 and 19 to 255.
  for (int i = 0; i < 10; ++i) {
    entries[i] = g_systemPalette256[i];
    entries[10 + i] = g_systemPalette256[246 + i];
  }
  p.type = OBJ_PAL;
  p.stock = true;
  p.count = 20;
  p.entries = entries;
  return &p;
}

// Registration is repeated on every use, so a stock object that could not be entered earlier gets
// another chance the next time it is asked for.
template <class T>
T* EnsureRegistered(T* object, uintptr_t tag) {
  Register(object, tag);  // idempotent; a failure leaves the stock object refused but safe
  return object;
}

// Puts `object` in `*slot`, answering the previous object (null when it was deleted meanwhile).
template <class T>
T* Reselect(T** slot, T* object) {
  T* old = *slot;
  // Selecting the object already held changes no counts. It cannot be a deleted one, because
  // callers pass only objects whose handle is still live.
  if (old == object) return old;
  AddSelection(object);
  *slot = object;
  // The answer is settled before the release, since releasing may free the old object and its
  // deleted flag could then no longer be read.
  T* answer = old->deleted ? nullptr : old;
  ReleaseSelection(old);
  return answer;
}

}  // namespace

PixelFormatInfo FormatInfo(PixelFormat format) {
  // DispatchFormat turns the runtime format into a template argument, so the plane and bit counts
  // come from the same Pixel constants that the pixel code uses.
  return DispatchFormat(format, []<PixelFormat F>() {
    return PixelFormatInfo{WORD(Pixel<F>::kPlanes), WORD(Pixel<F>::kBits)};
  });
}

// Measures one plane's row, rounded up to 16 bits. Ten pixels at 1 bit give (10 + 15) / 16 * 2 = 2
// bytes; three pixels at 24 bits give (72 + 15) / 16 * 2 = 10. A width of zero or out of range
// gives 0.
size_t PlaneRowBytes(PixelFormat format, long long width) {
  if (width < 0 || width > 0x7FFFFFFF) return 0;
  // Widened before multiplying, because the largest accepted width times 32 bits does not fit in
  // 32 bits.
  unsigned long long bits = (unsigned long long)width * FormatInfo(format).bitsPixel;
  return size_t((bits + 15) / 16 * 2);
}

// Rounds the bit count up to the next supported depth, so 5 becomes 8 and 12 becomes 16. Four
// planes are accepted only with one bit each. On false the output is left unset.
bool FormatFromPlanesBits(UINT planes, UINT bitsPixel, PixelFormat* pFormat) {
  if (planes == 4 && bitsPixel == 1) {
    *pFormat = PixelFormat::Planar4;
    return true;
  }
  if (planes != 1 || bitsPixel == 0 || bitsPixel > 32) return false;
  if (bitsPixel == 1)
    *pFormat = PixelFormat::Mono1;
  else if (bitsPixel <= 4)
    *pFormat = PixelFormat::Packed4;
  else if (bitsPixel <= 8)
    *pFormat = PixelFormat::Index8;
  else if (bitsPixel <= 16)
    *pFormat =
        GetScreenFormat() == ScreenFormat::Rgb565 ? PixelFormat::Rgb565 : PixelFormat::Rgb555;
  else if (bitsPixel <= 24)
    *pFormat = PixelFormat::Rgb24;
  else
    *pFormat = PixelFormat::Rgb32;
  return true;
}

PixelFormat ScreenPixelFormat() {
  switch (GetScreenFormat()) {
    case ScreenFormat::Bits24:
      return PixelFormat::Rgb24;
    case ScreenFormat::Rgb565:
      return PixelFormat::Rgb565;
    case ScreenFormat::Rgb555:
      return PixelFormat::Rgb555;
    case ScreenFormat::Bits8:
      return PixelFormat::Index8;
    case ScreenFormat::Bits4:
      return PixelFormat::Packed4;
    case ScreenFormat::Bits4Planar:
      return PixelFormat::Planar4;
    // Leaves the switch for the return below, which also serves any value not listed, so the
    // function has an answer for every screen format.
    case ScreenFormat::Bits32:
      break;
  }
  return PixelFormat::Rgb32;
}

// The count is written on every path, with 0 and a null table for formats that hold colours
// directly. The tables are shared and must not be freed by the caller.
const PALETTEENTRY* FormatPalette(PixelFormat format, UINT* pCount) {
  static const PALETTEENTRY kMono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  switch (format) {
    case PixelFormat::Mono1:
      *pCount = 2;
      return kMono;
    case PixelFormat::Packed4:
    case PixelFormat::Planar4:
      *pCount = 16;
      return g_systemPalette16;
    case PixelFormat::Index8:
      *pCount = 256;
      return g_systemPalette256;
    default:
      *pCount = 0;
      return nullptr;
  }
}

bool IsPaletteFormat(PixelFormat format) {
  UINT n;
  return FormatPalette(format, &n) != nullptr;
}

HBITMAP AsBitmap(HGDIOBJ object) {
  return HasTag(object, kTagBitmap) ? static_cast<HBITMAP>(object) : nullptr;
}
HPALETTE AsPalette(HGDIOBJ object) {
  return HasTag(object, kTagPalette) ? static_cast<HPALETTE>(object) : nullptr;
}
HBRUSH AsBrush(HGDIOBJ object) {
  return HasTag(object, kTagBrush) ? static_cast<HBRUSH>(object) : nullptr;
}
HDC AsDC(HDC hdc) { return HasTag(hdc, kTagDC) ? hdc : nullptr; }

// On failure the object has already been freed, so creators return null straight away and do no
// cleanup of their own.
bool RegisterObject(GdiObject* object) {
  if (Register(object, TagOf(object))) return true;
  FreeObject(object);
  return false;
}

HBITMAP StockMonoBitmap() {
  static HBITMAP__* stock = MakeStockMono();
  return EnsureRegistered(stock, kTagBitmap);
}

HPALETTE StockPalette() {
  static HPALETTE__* stock = MakeDefaultPalette();
  return EnsureRegistered(stock, kTagPalette);
}

HBRUSH StockBrush(int index) {
  static const COLORREF kColors[6] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0};
  // The bound check must precede the array access below. The six valid indices run from 0 to
  // NULL_BRUSH, and anything else yields null.
  if (index < 0 || index > NULL_BRUSH) return nullptr;
  static HBRUSH__ brushes[6];
  // The fields are rewritten with the same values on each call. The address stays the same for a
  // given index, so the handle does too.
  HBRUSH__& b = brushes[index];
  b.type = OBJ_BRUSH;
  b.stock = true;
  b.style = index == NULL_BRUSH ? BS_NULL : BS_SOLID;
  b.color = kColors[index];
  return EnsureRegistered(&b, kTagBrush);
}

// Takes 64-bit sizes so that callers can pass computed extents without narrowing them first;
// anything outside 1 to 0x7FFFFFFF is refused here.
HBITMAP NewBitmap(PixelFormat format, long long width, long long height) {
  if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return nullptr;
  size_t planeBytes = PlaneRowBytes(format, width);
  size_t rowBytes = planeBytes * FormatInfo(format).planes;
  // Dividing the cap by the height avoids an overflowing product. At 16384 x 16384 and 32 bits a
  // row is 65536 bytes and the limit is 1073741824 / 16384 = 65536, so exactly 1 GiB is still
  // accepted.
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
  // Zeroed pages straight from the allocator: a large bitmap costs nothing until it is drawn on.
  bitmap->bits = static_cast<BYTE*>(std::calloc(size, 1));
  if (!bitmap->bits) {
    delete bitmap;
    return nullptr;
  }
  // If registration fails, RegisterObject has released both the record and its pixels, so only
  // null is left to return.
  return RegisterObject(bitmap) ? bitmap : nullptr;
}

// Stock objects are not counted, which lets any number of contexts hold them without a matching
// release mattering.
void AddSelection(GdiObject* object) {
  if (!object->stock) ++object->selectCount;
}

void ReleaseSelection(GdiObject* object) {
  if (!object || object->stock) return;
  // The object goes only when both conditions hold: the last context has let go and deletion was
  // requested. Without a deletion request the count simply returns to zero and the handle stays
  // usable.
  if (--object->selectCount == 0 && object->deleted) FreeObject(object);
}

BOOL DeleteObject(HGDIOBJ handle) {
  GdiObject* object = nullptr;
  if (HBITMAP b = AsBitmap(handle))
    object = b;
  else if (HPALETTE p = AsPalette(handle))
    object = p;
  else if (HBRUSH br = AsBrush(handle))
    object = br;
  if (!object) return FALSE;
  // Deleting a stock object reports success and changes nothing, so callers can delete whatever
  // they were given without checking for stock.
  if (object->stock) return TRUE;
  // Done before any freeing, because a later allocation may reuse the address and its registration
  // must not meet the old entry.
  Unregister(handle);
  AfxGdiHandleDeleted(handle);
  // A selected object stays alive for the contexts that hold it; its handle is gone already.
  if (object->selectCount > 0)
    object->deleted = true;
  else
    FreeObject(object);
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  if (index == DEFAULT_PALETTE) return StockPalette();
  return StockBrush(index);
}

int GetObject(HGDIOBJ handle, int size, LPVOID buffer) {
  if (HBITMAP b = AsBitmap(handle)) {
    if (!buffer) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    // Plane and bit counts are derived from the stored format, so a bitmap created with 5 bits per
    // pixel reports 8. The bits pointer is reported as null.
    PixelFormatInfo info = FormatInfo(b->format);
    BITMAP bm{0, b->width, b->height, LONG(b->planeBytes), info.planes, info.bitsPixel, nullptr};
    std::memcpy(buffer, &bm, sizeof bm);
    return int(sizeof(BITMAP));
  }
  if (HPALETTE p = AsPalette(handle)) {
    if (!buffer) return int(sizeof(WORD));
    if (size < int(sizeof(WORD))) return 0;
    // Only the number of entries is reported, as a 16-bit value; ResizePalette refuses more than
    // 0xFFFF entries so that it fits.
    WORD count = WORD(p->count);
    std::memcpy(buffer, &count, sizeof count);
    return int(sizeof(WORD));
  }
  if (HBRUSH br = AsBrush(handle)) {
    if (!buffer) return int(sizeof(LOGBRUSH));
    if (size < int(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH lb{br->style, br->color, 0};
    std::memcpy(buffer, &lb, sizeof lb);
    return int(sizeof(LOGBRUSH));
  }
  return 0;
}

DWORD GetObjectType(HGDIOBJ handle) {
  if (AsBitmap(handle)) return OBJ_BITMAP;
  if (AsPalette(handle)) return OBJ_PAL;
  if (AsBrush(handle)) return OBJ_BRUSH;
  if (HDC dc = AsDC(static_cast<HDC>(handle)))
    return dc->kind == DCKind::Memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

// ---- Bitmaps

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0) return nullptr;
  PixelFormat format;
  // The format is checked before the empty-size case, so an unsupported plane and bit combination
  // fails even when width or height is 0.
  if (!FormatFromPlanesBits(planes, bitsPerPixel, &format)) return nullptr;
  // As on Windows, an empty size gives the 1 x 1 monochrome stock bitmap.
  if (width == 0 || height == 0) return StockMonoBitmap();
  HBITMAP bitmap = NewBitmap(format, width, height);
  // Copies the whole bitmap, so the caller's buffer must hold every padded row: a 10 x 2
  // monochrome bitmap reads 2 * 2 = 4 bytes. Without bits the pixels stay zero.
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
    // The format follows the bitmap selected at this moment, not the kind of context, so the
    // result changes once another bitmap is selected.
    format = dc->bitmap->format;
  }
  if (width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return StockMonoBitmap();
  return NewBitmap(format, width, height);
}

LONG GetBitmapBits(HBITMAP handle, LONG count, LPVOID bits) {
  HBITMAP b = AsBitmap(handle);
  if (!b || count <= 0 || !bits) return 0;
  // The positive count was checked above, so the conversion to an unsigned size cannot wrap. The 1
  // GiB cap keeps the result within LONG.
  size_t n = std::min(size_t(count), b->size);
  std::memcpy(bits, b->bits, n);
  return LONG(n);
}

LONG SetBitmapBits(HBITMAP handle, DWORD count, const void* bits) {
  HBITMAP b = AsBitmap(handle);
  // The stock bitmap is refused because it is shared by every context that has nothing else
  // selected; writing to it would show in all of them.
  if (!b || b->stock || count == 0 || !bits) return 0;
  size_t n = std::min(size_t(count), b->size);
  std::memcpy(b->bits, bits, n);
  return LONG(n);
}

// ---- Brushes

HBRUSH CreateSolidBrush(COLORREF color) {
  HBRUSH brush = new (std::nothrow) HBRUSH__{};
  if (!brush) return nullptr;
  brush->type = OBJ_BRUSH;
  brush->style = BS_SOLID;
  brush->color = color;
  return RegisterObject(brush) ? brush : nullptr;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  if (lb->lbStyle == BS_SOLID) return CreateSolidBrush(lb->lbColor);
  // The null brush is the shared stock object and not a new one, so deleting the result is
  // harmless. Styles other than solid and null give no brush.
  if (lb->lbStyle == BS_NULL) return StockBrush(NULL_BRUSH);
  return nullptr;
}

// ---- Palettes

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300) return nullptr;
  HPALETTE palette = new (std::nothrow) HPALETTE__{};
  if (!palette) return nullptr;
  palette->type = OBJ_PAL;
  palette->count = lp->palNumEntries;
  // An empty palette is valid and gets no entry array, so code that reads entries has to check the
  // count first.
  if (palette->count) {
    palette->entries = new (std::nothrow) PALETTEENTRY[palette->count];
    if (!palette->entries) {
      delete palette;
      return nullptr;
    }
    std::memcpy(palette->entries, lp->palPalEntry, palette->count * sizeof(PALETTEENTRY));
  }
  return RegisterObject(palette) ? palette : nullptr;
}

BOOL ResizePalette(HPALETTE handle, UINT entries) {
  HPALETTE p = AsPalette(handle);
  if (!p || p->stock || entries > 0xFFFF) return FALSE;
  PALETTEENTRY* resized = nullptr;
  if (entries) {
    // The new array is complete before the old one is released, so a failed allocation leaves the
    // palette as it was. Growing from 4 to 6 copies 4 entries and leaves 2 zeroed; shrinking from
    // 6 to 2 keeps the first 2.
    resized = new (std::nothrow) PALETTEENTRY[entries]();  // new entries are black
    if (!resized) return FALSE;
    std::memcpy(resized, p->entries, std::min(entries, p->count) * sizeof(PALETTEENTRY));
  }
  delete[] p->entries;
  p->entries = resized;
  p->count = entries;
  return TRUE;
}

UINT SetPaletteEntries(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* entries) {
  HPALETTE p = AsPalette(handle);
  if (!p || p->stock || !entries || start >= p->count) return 0;
  // The earlier test that start lies below the count keeps this unsigned subtraction from
  // wrapping. With 20 entries, start 18 and count 5, only 2 are written.
  UINT n = std::min(count, p->count - start);
  std::memcpy(p->entries + start, entries, n * sizeof(PALETTEENTRY));
  return n;
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
  HPALETTE p = AsPalette(handle);
  if (!p) return 0;
  // A null buffer asks for the total size, and this comes before the range test so that start does
  // not affect the answer.
  if (!entries) return p->count;
  if (start >= p->count) return 0;
  UINT n = std::min(count, p->count - start);
  std::memcpy(entries, p->entries + start, n * sizeof(PALETTEENTRY));
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF color) {
  HPALETTE p = AsPalette(handle);
  if (!p) return CLR_INVALID;
  return NearestPaletteIndex(p->entries, p->count, color);
}

// ---- Device contexts

namespace {

// The bitmap must be live and not null. Any failure gives null without having touched the bitmap's
// selection count.
HDC NewDC(DCKind kind, HBITMAP bitmap) {
  HDC dc = new (std::nothrow) HDC__{};
  if (!dc) return nullptr;
  dc->kind = kind;
  dc->bitmap = bitmap;
  dc->palette = StockPalette();
  dc->brush = StockBrush(WHITE_BRUSH);
  if (!Register(dc, kTagDC)) {
    delete dc;
    return nullptr;
  }
  // Counted only after registration succeeds, so the failure path has nothing to undo. The
  // starting palette and brush are stock objects and need no count.
  AddSelection(bitmap);
  return dc;
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
  // The given context is only checked for being live; nothing is copied from it, and the new
  // context starts with the default selections.
  if (hdc && !AsDC(hdc)) return nullptr;
  return NewDC(DCKind::Memory, StockMonoBitmap());
}

HDC CreateSurfaceDC(HBITMAP surface) {
  HBITMAP b = AsBitmap(surface);
  // A dead or null surface still yields a working context, which then draws into the 1 x 1 stock
  // bitmap.
  if (!b) b = StockMonoBitmap();
  return NewDC(DCKind::Surface, b);
}

BOOL DeleteDC(HDC hdc) {
  HDC dc = AsDC(hdc);
  if (!dc) return FALSE;
  // The handle is withdrawn first, so AsDC already refuses this context while the rest of the
  // teardown runs.
  Unregister(dc);
  AfxDCHandleDeleted(dc);
  if (IsPrinterDC(dc)) ReleasePrinterDC(dc);
  // Each release may free an object that was deleted while selected here. They must come before
  // the context itself is deleted, because the pointers are read from it.
  ReleaseSelection(dc->bitmap);
  ReleaseSelection(dc->brush);
  ReleaseSelection(dc->palette);
  delete dc;
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  HDC dc = AsDC(hdc);
  if (!dc) return nullptr;
  if (HBITMAP b = AsBitmap(object)) {
    // Only memory contexts take bitmaps; a window's context keeps its surface.
    if (dc->kind != DCKind::Memory) return nullptr;
    return Reselect(&dc->bitmap, b);
  }
  // Palettes match neither branch and give null; they are selected through SelectPalette, which
  // also records the background flag.
  if (HBRUSH br = AsBrush(object)) return Reselect(&dc->brush, br);
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  HDC dc = AsDC(hdc);
  if (!dc) return nullptr;
  GdiObject* object = nullptr;
  if (type == OBJ_BITMAP) object = dc->bitmap;
  if (type == OBJ_BRUSH) object = dc->brush;
  if (type == OBJ_PAL) object = dc->palette;
  // An object deleted while selected is still used for drawing, but its handle is dead, so null is
  // answered instead of a handle that other calls would refuse.
  return object && !object->deleted ? object : nullptr;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE handle, BOOL forceBackground) {
  HDC dc = AsDC(hdc);
  HPALETTE p = AsPalette(handle);
  // Both handles are checked before the flag is stored, so a refused call leaves the context
  // unchanged.
  if (!dc || !p) return nullptr;
  dc->forceBackground = forceBackground != FALSE;
  return Reselect(&dc->palette, p);
}

UINT RealizePalette(HDC hdc) {
  HDC dc = AsDC(hdc);
  if (!dc) return GDI_ERROR;
  UINT size = UINT(GetDeviceCaps(hdc, SIZEPALETTE));
  // The answer is capped by the screen's palette: a 20-entry palette gives 20 on a 256-colour
  // screen and 16 on a 16-colour one. The system palette is not modified.
  return size ? std::min(dc->palette->count, size) : 0;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY entries) {
  if (!AsDC(hdc)) return 0;
  UINT size;
  const PALETTEENTRY* table = FormatPalette(ScreenPixelFormat(), &size);
  if (!table) return 0;
  if (!entries) return size;
  if (start >= size) return 0;
  UINT n = std::min(count, size - start);
  std::memcpy(entries, table + start, n * sizeof(PALETTEENTRY));
  return n;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!AsDC(hdc)) return 0;
  // Printer contexts are answered separately before any screen value is looked up, so the cases
  // below describe the screen alone.
  if (IsPrinterDC(hdc)) return PrinterDeviceCaps(hdc, index);
  PixelFormat format = ScreenPixelFormat();
  PixelFormatInfo info = FormatInfo(format);
  UINT paletteSize = 0;
  FormatPalette(format, &paletteSize);
  bool palette = paletteSize != 0;
  int width = 0, height = 0;
  GetScreenSize(&width, &height);
  switch (index) {
    case DRIVERVERSION:
      return 0x400;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // Converts pixels to millimetres at 96 per inch, with 25.4 / 96 written as 254 / 960 to stay
      // in integers. A width of 1920 gives 508. The long long constant keeps the product from
      // overflowing.
      return int(width * 254LL / 960);
    case VERTSIZE:
      return int(height * 254LL / 960);
    case HORZRES:
      return width;
    case VERTRES:
      return height;
    case BITSPIXEL:
      return info.bitsPixel;
    case PLANES:
      return info.planes;
    case NUMBRUSHES:
    case NUMPENS:
      return -1;
    case NUMFONTS:
      return 0;
    case NUMCOLORS:
      // An 8-bit screen reports 20, the size of the default palette, and not 256. The 4-bit
      // formats report 16 and direct-colour formats -1.
      return format == PixelFormat::Index8 ? 20 : palette ? 16 : -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
             RC_STRETCHBLT | RC_STRETCHDIB | (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case SIZEPALETTE:
      return int(paletteSize);
    case NUMRESERVED:
      return format == PixelFormat::Index8 ? 20 : 0;
    case COLORRES:
      return palette ? 24 : 0;
    default:
      return 0;
  }
}

// Intersects the selected bitmap's area with the clip, if one is set. A 100 x 50 bitmap with clip
// (90, -5, 200, 20) gives (90, 0, 100, 20). An empty result is returned as all zeros.
RECT DCClipBox(HDC dc) {
  RECT box{0, 0, dc->bitmap->width, dc->bitmap->height};
  if (dc->clipSet) {
    box.left = std::max(box.left, dc->clip.left);
    box.top = std::max(box.top, dc->clip.top);
    box.right = std::min(box.right, dc->clip.right);
    box.bottom = std::min(box.bottom, dc->clip.bottom);
    if (box.right <= box.left || box.bottom <= box.top) box = RECT{0, 0, 0, 0};
  }
  return box;
}

int GetClipBox(HDC hdc, LPRECT rect) {
  HDC dc = AsDC(hdc);
  if (!dc || !rect) return ERROR;
  *rect = DCClipBox(dc);
  // Testing the width alone is enough, because DCClipBox turns a box that is empty in either
  // direction into zeros.
  return rect->right > rect->left ? SIMPLEREGION : NULLREGION;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  HDC dc = AsDC(hdc);
  if (!dc) return ERROR;
  RECT r{left, top, right, bottom};
  if (dc->clipSet) {
    // Each call can only shrink an existing clip; SelectClipRgn with null is the way to widen it
    // again.
    r.left = std::max(r.left, dc->clip.left);
    r.top = std::max(r.top, dc->clip.top);
    r.right = std::min(r.right, dc->clip.right);
    r.bottom = std::min(r.bottom, dc->clip.bottom);
  }
  if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 0, 0};
  // The clip is stored without being cut to the bitmap, so it stays in force when another bitmap
  // is selected and is intersected with that one's size.
  dc->clip = r;
  dc->clipSet = true;
  // The result describes what is visible now, not the stored clip: a clip from 200 to 300 on a
  // bitmap 100 wide is kept, yet NULLREGION is returned.
  RECT box = DCClipBox(dc);
  return box.right > box.left ? SIMPLEREGION : NULLREGION;
}

int SelectClipRgn(HDC hdc, HRGN region) {
  HDC dc = AsDC(hdc);
  if (!dc || region) return ERROR;
  // Clearing the flag is enough, since the stored rectangle is read only while the flag is set.
  dc->clipSet = false;
  return SIMPLEREGION;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  HDC dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->bkColor;
  dc->bkColor = color;
  return old;
}
COLORREF GetBkColor(HDC hdc) {
  HDC dc = AsDC(hdc);
  return dc ? dc->bkColor : CLR_INVALID;
}
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  HDC dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->textColor;
  dc->textColor = color;
  return old;
}
COLORREF GetTextColor(HDC hdc) {
  HDC dc = AsDC(hdc);
  return dc ? dc->textColor : CLR_INVALID;
}

int SetStretchBltMode(HDC hdc, int mode) {
  HDC dc = AsDC(hdc);
  // Modes outside the range are refused with the current one kept. No accepted mode is 0, which
  // leaves 0 free to signal failure.
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->stretchMode;
  dc->stretchMode = mode;
  return old;
}
int GetStretchBltMode(HDC hdc) {
  HDC dc = AsDC(hdc);
  return dc ? dc->stretchMode : 0;
}
