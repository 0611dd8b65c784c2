/*
 * Records live handles in a table that maps each address to its kind, stored as a pointer-sized
 * number. The operations refuse a null handle and do their lookup and change under one lock, so a
 * check cannot go stale before the change it guards.
 */
#include "platform/kernel/handle_registry.h"

#include <new>

namespace {

// Kinds start at 1, so a stored value is never null and cannot be mistaken for a missing entry.
void* KindValue(HandleKind kind) { return reinterpret_cast<void*>(static_cast<uintptr_t>(kind)); }

}  // namespace

CHandleRegistry& CHandleRegistry::Shared() {
  alignas(CHandleRegistry) static unsigned char storage[sizeof(CHandleRegistry)];
  static CHandleRegistry* registry = new (storage) CHandleRegistry;
  return *registry;
}

bool CHandleRegistry::Register(const void* handle, HandleKind kind) {
  if (!handle) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  // Registering never changes the kind of a live handle; the old owner has to unregister it first.
  if (void* live = m_table.Find(handle)) return live == KindValue(kind);
  return m_table.Insert(handle, KindValue(kind));
}

bool CHandleRegistry::IsLive(const void* handle, HandleKind kind) const {
  if (!handle) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  return m_table.Find(handle) == KindValue(kind);
}

bool CHandleRegistry::Unregister(const void* handle, HandleKind kind) {
  if (!handle) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_table.Find(handle) != KindValue(kind)) return false;
  m_table.Erase(handle);
  return true;
}
