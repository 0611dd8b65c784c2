/*
 * Keeps global memory blocks as heap records in one table, where the handle leads to the record
 * and the record to its data. For a moveable block the two addresses differ, so its data can be
 * reallocated while the handle stays; a fixed block's data stays put for the life of the handle.
 * g_lock guards the table and the registered records, and each public call takes it once for its
 * table work.
 */
#include "platform/kernel/global_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/gdi/handle_table.h"

namespace {

// Owns data, which is not null once the block is registered. locks rises only for moveable blocks
// and so stays 0 for fixed ones.
struct GlobalBlock {
  UINT flags;
  size_t size;
  int locks;
  BYTE* data;
};

std::mutex g_lock;

// Handle -> block: a moveable block's handle is its record, a fixed block's is its data.
CHandleTable& Blocks() {
  // Placement into static storage means the table's destructor does not run at exit, so blocks can
  // still be freed by objects destroyed late.
  alignas(CHandleTable) static unsigned char storage[sizeof(CHandleTable)];
  static CHandleTable* table = new (storage) CHandleTable;
  return *table;
}

GlobalBlock* Find(HGLOBAL handle) { return static_cast<GlobalBlock*>(Blocks().Find(handle)); }

HGLOBAL HandleOf(GlobalBlock* block) {
  return block->flags & GMEM_MOVEABLE ? static_cast<HGLOBAL>(block) : block->data;
}

BYTE* AllocateData(size_t bytes, bool zero) {
  // Zero-byte blocks still get an address of their own.
  size_t n = bytes ? bytes : 1;
  return static_cast<BYTE*>(zero ? std::calloc(n, 1) : std::malloc(n));
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes > kMaxGlobalBytes) return nullptr;
  GlobalBlock* block =
      new (std::nothrow) GlobalBlock{flags & (GMEM_MOVEABLE | GMEM_ZEROINIT), bytes, 0, nullptr};
  if (!block) return nullptr;
  block->data = AllocateData(bytes, (flags & GMEM_ZEROINIT) != 0);
  std::lock_guard<std::mutex> lock(g_lock);
  // The data is tested first because a fixed block's handle is its data pointer. Whichever step
  // failed, both allocations are released; free accepts null.
  if (!block->data || !Blocks().Insert(HandleOf(block), block)) {
    std::free(block->data);
    delete block;
    return nullptr;
  }
  return HandleOf(block);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, UINT flags) {
  if (bytes > kMaxGlobalBytes) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  GlobalBlock* block = Find(handle);
  // A locked block keeps its address; a fixed one keeps it too, as its handle is the address.
  if (!block || block->locks > 0 || !(block->flags & GMEM_MOVEABLE)) {
    // Shrinking in place changes only the recorded size. A fixed block cut from 100 bytes to 40
    // keeps its handle, but growing it back to 100 is then refused, as 40 is now its size.
    if (block && bytes <= block->size) {
      block->size = bytes;
      return handle;
    }
    return nullptr;
  }
  // The new data is obtained before the old is freed, so running out of memory leaves the block as
  // it was. Zeroing of the added bytes depends on the flags given to this call, not on those of
  // GlobalAlloc.
  BYTE* data = AllocateData(bytes, (flags & GMEM_ZEROINIT) != 0);
  if (!data) return nullptr;
  std::memcpy(data, block->data, std::min(bytes, block->size));
  std::free(block->data);
  block->data = data;
  block->size = bytes;
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(g_lock);
  GlobalBlock* block = Find(handle);
  if (!block) return nullptr;
  if (block->flags & GMEM_MOVEABLE) ++block->locks;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(g_lock);
  GlobalBlock* block = Find(handle);
  if (!block || block->locks == 0) return FALSE;
  // After two locks the first unlock answers TRUE and the second FALSE. A further one stops at the
  // test above, so the count cannot go negative.
  return --block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(g_lock);
  // The entry leaves the table before its memory goes, under the same lock, so no other call can
  // find a freed block. The lock count is not consulted.
  GlobalBlock* block = static_cast<GlobalBlock*>(Blocks().Erase(handle));
  if (!block) return handle;
  std::free(block->data);
  delete block;
  return nullptr;
}

size_t GlobalSize(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(g_lock);
  GlobalBlock* block = Find(handle);
  return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(g_lock);
  GlobalBlock* block = Find(handle);
  return block ? UINT(block->locks & 0xFF) : 0x8000u;  // GMEM_INVALID_HANDLE
}

// Walks the whole table and matches only the start of a block's data; an address inside a block
// answers null. The lambda captures nothing, so the search travels through the context pointer.
HGLOBAL GlobalHandle(LPCVOID address) {
  struct Search {
    LPCVOID address;
    HGLOBAL found;
  } search{address, nullptr};
  std::lock_guard<std::mutex> lock(g_lock);
  Blocks().ForEach(
      [](const void* key, void* value, void* context) {
        Search* s = static_cast<Search*>(context);
        if (static_cast<GlobalBlock*>(value)->data == s->address) s->found = const_cast<void*>(key);
      },
      &search);
  return search.found;
}
