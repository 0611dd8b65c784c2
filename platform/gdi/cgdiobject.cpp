#include "platform/gdi/cgdiobject.h"

#include <new>

#include "platform/gdi/cbitmap.h"
#include "platform/gdi/cbrush.h"
#include "platform/gdi/cpalette.h"
#include "platform/gdi/handle_table.h"

// The wrappers of live handles: the program's own (permanent) and the temporary ones FromHandle
// made, which the map owns.
struct CGdiWrapperMap {
  CHandleTable permanent;
  CHandleTable temporary;
  // Never destroyed, so that wrappers in static storage may outlive every other static.
  static CGdiWrapperMap& Get() {
    alignas(CGdiWrapperMap) static unsigned char storage[sizeof(CGdiWrapperMap)];
    static CGdiWrapperMap* map = new (storage) CGdiWrapperMap;
    return *map;
  }
};

namespace {

bool KindMatches(CGdiObject* object, DWORD type) {
  switch (type) {
    case OBJ_BITMAP:
      return dynamic_cast<CBitmap*>(object) != nullptr;
    case OBJ_PAL:
      return dynamic_cast<CPalette*>(object) != nullptr;
    case OBJ_BRUSH:
      return dynamic_cast<CBrush*>(object) != nullptr;
    default:
      return false;
  }
}

}  // namespace

CGdiObject::~CGdiObject() {
  if (!m_bTemporary) DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
  DWORD type = ::GetObjectType(hObject);
  if (type != OBJ_BITMAP && type != OBJ_PAL && type != OBJ_BRUSH) return nullptr;
  CGdiWrapperMap& map = CGdiWrapperMap::Get();
  CGdiObject* object = static_cast<CGdiObject*>(map.permanent.Find(hObject));
  if (object && KindMatches(object, type)) return object;
  object = static_cast<CGdiObject*>(map.temporary.Find(hObject));
  if (object && KindMatches(object, type)) return object;
  if (object) {  // a wrapper left from an earlier object at the same address
    map.temporary.Erase(hObject);
    object->m_hObject = nullptr;
    delete object;
  }
  if (type == OBJ_BITMAP)
    object = new (std::nothrow) CBitmap;
  else if (type == OBJ_PAL)
    object = new (std::nothrow) CPalette;
  else
    object = new (std::nothrow) CBrush;
  if (!object) return nullptr;
  object->m_bTemporary = true;
  object->m_hObject = hObject;
  if (!map.temporary.Insert(hObject, object)) {
    object->m_hObject = nullptr;
    delete object;
    return nullptr;
  }
  return object;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (m_hObject || !hObject) return FALSE;
  if (!CGdiWrapperMap::Get().permanent.Insert(hObject, this)) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h && !m_bTemporary) {
    CGdiWrapperMap& map = CGdiWrapperMap::Get();
    if (map.permanent.Find(h) == this) map.permanent.Erase(h);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
  return ::GetObject(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

void AfxGdiHandleDeleted(HGDIOBJ hObject) {
  CGdiWrapperMap& map = CGdiWrapperMap::Get();
  if (CGdiObject* object = static_cast<CGdiObject*>(map.temporary.Erase(hObject))) {
    object->m_hObject = nullptr;
    delete object;
  }
  // A program's wrapper whose handle was deleted behind its back forgets it.
  if (CGdiObject* object = static_cast<CGdiObject*>(map.permanent.Erase(hObject)))
    object->m_hObject = nullptr;
}
