// CGdiObject: the framework's owner of one GDI handle. A wrapper made by the program owns its
// handle and deletes it when destroyed; FromHandle answers the program's wrapper of a handle, or a
// temporary one that does not own it and lives until the handle is deleted.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/wrapper_map.h"

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  static CGdiObject* FromHandle(HGDIOBJ hObject);
  // FALSE when this wrapper already holds a handle or `hObject` is null.
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int nIndex);
  BOOL UnrealizeObject() { return m_hObject != nullptr; }
  // The object type this wrapper holds (OBJ_BITMAP, OBJ_PAL, OBJ_BRUSH; 0 for none): FromHandle
  // asks it for every handle it looks up, far more cheaply than a cast across libraries.
  virtual UINT GetWrapperType() const { return 0; }

 protected:
  bool m_bTemporary = false;

 private:
  void SetHandle(HGDIOBJ hObject) { m_hObject = hObject; }
  friend class CWrapperMap<CGdiObject, HGDIOBJ>;
};

// The gdi layer tells the wrapper map that a handle is gone, so that its temporary wrapper goes.
void AfxGdiHandleDeleted(HGDIOBJ hObject);
