// The framework's wrappers of live handles, in the manner of MFC's handle maps: the program's own
// (permanent) and the temporary ones FromHandle made, which the map owns until their handle is
// deleted. `T` has m_bTemporary and SetHandle(H) and befriends the map.
#pragma once

#include <new>

#include "platform/gdi/handle_table.h"

template <class T, class H>
class CWrapperMap {
 public:
  // Never destroyed, so that wrappers in static storage may outlive every other static.
  static CWrapperMap& Get() {
    alignas(CWrapperMap) static unsigned char storage[sizeof(CWrapperMap)];
    static CWrapperMap* map = new (storage) CWrapperMap;
    return *map;
  }

  T* FindPermanent(H h) const { return static_cast<T*>(m_permanent.Find(h)); }
  T* FindTemporary(H h) const { return static_cast<T*>(m_temporary.Find(h)); }

  // Makes `wrapper` (new, may be null) the temporary wrapper of `h`; null, and the wrapper
  // deleted, when the map cannot grow.
  T* AdoptTemporary(H h, T* wrapper) {
    if (!wrapper) return nullptr;
    wrapper->m_bTemporary = true;
    wrapper->SetHandle(h);
    if (m_temporary.Insert(h, wrapper)) return wrapper;
    DeleteTemporary(wrapper);
    return nullptr;
  }
  // Drops the temporary wrapper of `h`, if any.
  void DropTemporary(H h) { DeleteTemporary(static_cast<T*>(m_temporary.Erase(h))); }

  bool Attach(H h, T* wrapper) { return m_permanent.Insert(h, wrapper); }
  void Detach(H h, const T* wrapper) {
    if (m_permanent.Find(h) == wrapper) m_permanent.Erase(h);
  }

  // `h` was deleted: its temporary wrapper goes, a program's wrapper forgets it.
  void HandleDeleted(H h) {
    DropTemporary(h);
    if (T* wrapper = static_cast<T*>(m_permanent.Erase(h))) wrapper->SetHandle(nullptr);
  }

 private:
  static void DeleteTemporary(T* wrapper) {
    if (!wrapper) return;
    wrapper->SetHandle(nullptr);  // so that its destructor leaves the handle alone
    delete wrapper;
  }

  CHandleTable m_permanent;
  CHandleTable m_temporary;
};
