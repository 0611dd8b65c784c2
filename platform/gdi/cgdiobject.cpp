/*
 * Ties wrapper objects to GDI handles through one shared map, so that a handle leads back to its
 * wrapper. Attach enters a wrapper and Detach removes it; FromHandle looks there and builds a
 * temporary wrapper when none fits. Deletion passes through Detach, which empties the wrapper
 * first.
 */
#include "platform/gdi/cgdiobject.h"

#include <new>

#include "platform/gdi/cbitmap.h"
#include "platform/gdi/cbrush.h"
#include "platform/gdi/cpalette.h"

typedef CWrapperMap<CGdiObject, HGDIOBJ> CGdiWrapperMap;

namespace {

bool KindMatches(CGdiObject* object, DWORD type) {
  return type != 0 && object->GetWrapperType() == type;
}

}  // namespace

CGdiObject::~CGdiObject() {
  if (!m_bTemporary) DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
  DWORD type = ::GetObjectType(hObject);
  if (type != OBJ_BITMAP && type != OBJ_PAL && type != OBJ_BRUSH) return nullptr;
  CGdiWrapperMap& map = CGdiWrapperMap::Get();
  CGdiObject* object = map.FindPermanent(hObject);
  // A permanent wrapper whose kind differs is passed over, not removed; the search goes on to the
  // temporary ones.
  if (object && KindMatches(object, type)) return object;
  object = map.FindTemporary(hObject);
  if (object && KindMatches(object, type)) return object;
  map.DropTemporary(hObject);  // a wrapper left from an earlier object at the same address
  if (type == OBJ_BITMAP)
    object = new (std::nothrow) CBitmap;
  else if (type == OBJ_PAL)
    object = new (std::nothrow) CPalette;
  else
    object = new (std::nothrow) CBrush;
  return map.AdoptTemporary(hObject, object);
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (m_hObject || !hObject) return FALSE;
  // Mapping comes before SetHandle, so a refused entry leaves the wrapper empty.
  if (!CGdiWrapperMap::Get().Attach(hObject, this)) return FALSE;
  SetHandle(hObject);
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h && !m_bTemporary) CGdiWrapperMap::Get().Detach(h, this);
  SetHandle(nullptr);
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs before the call, so the wrapper ends up empty even when ::DeleteObject fails.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
  return ::GetObject(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

void AfxGdiHandleDeleted(HGDIOBJ hObject) { CGdiWrapperMap::Get().HandleDeleted(hObject); }
