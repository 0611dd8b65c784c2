// What every GDI object record shares: its handle's life (registered, selected, deleted), for the
// gdi and user layers only.
#pragma once

#include "platform/gdi/gdi.h"

struct GdiObject {
  DWORD type;            // OBJ_BITMAP, OBJ_BRUSH, OBJ_PAL
  bool stock = false;    // never deleted
  bool deleted = false;  // DeleteObject came while selected; freed when the last DC lets go
  int selectCount = 0;
};

// Live handles, checked on every call so that a stale or foreign handle is refused.
HBITMAP AsBitmap(HGDIOBJ object);
HPALETTE AsPalette(HGDIOBJ object);
HBRUSH AsBrush(HGDIOBJ object);
HDC AsDC(HDC hdc);
// Registers a new object; false (and the object freed) when the registry cannot grow.
bool RegisterObject(GdiObject* object);
// Registers a stock object on each use; a failure leaves it refused but safe.
GdiObject* RegisterStockObject(GdiObject* object);
void AddSelection(GdiObject* object);
// Drops one selection of `object`, freeing it when it was deleted meanwhile.
void ReleaseSelection(GdiObject* object);
