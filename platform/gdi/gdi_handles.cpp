// DeleteObject, GetObject and the handle checks every GDI call starts with.
#include "platform/gdi/gdi_handles.h"

#include <cstdlib>
#include <cstring>

#include "platform/gdi/bitmap_object.h"
#include "platform/gdi/brush_object.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/cgdiobject.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/palette_object.h"
#include "platform/kernel/handle_registry.h"

namespace {

// Every type other than a bitmap or a palette counts as a brush here. FreeObject makes the same
// split, so a new object type needs its own case in both.
HandleKind KindOf(const GdiObject* object) {
  switch (object->type) {
    case OBJ_BITMAP:
      return HandleKind::kBitmap;
    case OBJ_PAL:
      return HandleKind::kPalette;
    default:
      return HandleKind::kBrush;
  }
}

// GdiObject has no virtual destructor, so the record is cast back to its concrete type before
// delete. Stock objects pass through untouched.
void FreeObject(GdiObject* object) {
  if (object->stock) return;
  if (object->type == OBJ_BITMAP) {
    HBITMAP bitmap = static_cast<HBITMAP>(object);
    FreeBitmapBits(bitmap);
    delete bitmap;
  } else if (object->type == OBJ_PAL) {
    HPALETTE palette = static_cast<HPALETTE>(object);
    delete[] palette->entries;
    delete palette;
  } else {
    delete static_cast<HBRUSH>(object);
  }
}

bool IsLive(const void* handle, HandleKind kind) {
  return CHandleRegistry::Shared().IsLive(handle, kind);
}

// Copies `record` to `buffer` in the manner of GetObject: its size alone without a buffer.
template <class T>
int CopyRecord(const T& record, int size, LPVOID buffer) {
  // The null test comes first, so a size query works whatever size is passed. A buffer that is too
  // small gets 0 and is left unwritten.
  if (!buffer) return int(sizeof(T));
  if (size < int(sizeof(T))) return 0;
  std::memcpy(buffer, &record, sizeof record);
  return int(sizeof(T));
}

}  // namespace

HBITMAP AsBitmap(HGDIOBJ object) {
  return IsLive(object, HandleKind::kBitmap) ? static_cast<HBITMAP>(object) : nullptr;
}
HPALETTE AsPalette(HGDIOBJ object) {
  return IsLive(object, HandleKind::kPalette) ? static_cast<HPALETTE>(object) : nullptr;
}
HBRUSH AsBrush(HGDIOBJ object) {
  return IsLive(object, HandleKind::kBrush) ? static_cast<HBRUSH>(object) : nullptr;
}
HDC AsDC(HDC hdc) { return IsLive(hdc, HandleKind::kDC) ? hdc : nullptr; }

// Takes ownership of the object: after a false result the pointer is dangling and the caller must
// not touch it again.
bool RegisterObject(GdiObject* object) {
  if (CHandleRegistry::Shared().Register(object, KindOf(object))) return true;
  FreeObject(object);
  return false;
}

GdiObject* RegisterStockObject(GdiObject* object) {
  CHandleRegistry::Shared().Register(object, KindOf(object));  // idempotent
  return object;
}

void AddSelection(GdiObject* object) {
  if (!object->stock) ++object->selectCount;
}

void ReleaseSelection(GdiObject* object) {
  if (!object || object->stock) return;
  // A bitmap selected in two contexts and then deleted goes from 2 to 1 and survives, then from 1
  // to 0 and is freed.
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
  if (object->stock) return TRUE;
  // The handle is withdrawn before the memory can be freed, because KindOf still reads the object
  // and later calls must find the handle already dead.
  CHandleRegistry::Shared().Unregister(handle, KindOf(object));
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
    PixelFormatInfo info = FormatInfo(b->format);
    // The row width reported is that of one plane, so a planar bitmap's full row is this value
    // times its plane count.
    BITMAP bm{0, b->width, b->height, LONG(b->planeBytes), info.planes, info.bitsPixel, nullptr};
    return CopyRecord(bm, size, buffer);
  }
  if (HPALETTE p = AsPalette(handle)) return CopyRecord(WORD(p->count), size, buffer);
  if (HBRUSH br = AsBrush(handle))
    return CopyRecord(LOGBRUSH{br->style, br->color, 0}, size, buffer);
  return 0;
}

// Each check consults the registry for one kind, so a stale or unknown handle falls through them
// all to 0 without its memory being read here.
DWORD GetObjectType(HGDIOBJ handle) {
  if (AsBitmap(handle)) return OBJ_BITMAP;
  if (AsPalette(handle)) return OBJ_PAL;
  if (AsBrush(handle)) return OBJ_BRUSH;
  if (HDC dc = AsDC(static_cast<HDC>(handle)))
    return dc->kind == DCKind::Memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}
