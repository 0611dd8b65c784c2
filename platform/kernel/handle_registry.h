// The live handles of every kind the platform hands out (GDI objects, kernel objects, registry
// keys, menus), so that a stale, closed or foreign handle, or one of another kind, is refused
// instead of followed. Allocates without throwing; locked.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/gdi/handle_table.h"

enum class HandleKind : uintptr_t {
  kBitmap = 1,
  kPalette,
  kBrush,
  kDC,
  kFile,
  kProcess,
  kRegistryKey,
  kMenu,
};

class CHandleRegistry {
 public:
  explicit CHandleRegistry(CHandleTable::PFNALLOCATE pfnAllocate = std::calloc)
      : m_table(pfnAllocate) {}
  CHandleRegistry(const CHandleRegistry&) = delete;
  CHandleRegistry& operator=(const CHandleRegistry&) = delete;

  // The process's registry. Never destroyed: objects in static storage may close their handles
  // at exit.
  static CHandleRegistry& Shared();

  // Makes `handle` live as `kind`. False when memory runs out or when it is live as another kind;
  // registering a live handle again as its own kind answers true.
  bool Register(const void* handle, HandleKind kind);
  bool IsLive(const void* handle, HandleKind kind) const;
  // Ends `handle` when it is live as `kind`; false (and nothing changes) otherwise.
  bool Unregister(const void* handle, HandleKind kind);

 private:
  mutable std::mutex m_lock;
  CHandleTable m_table;
};
