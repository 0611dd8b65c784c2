// A map from handles (pointers) to values that allocates without throwing: an insertion that
// cannot grow the table answers false. Not locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class CHandleTable {
 public:
  // Zeroed memory for the slots, freed with std::free; null when there is none.
  typedef void* (*PFNALLOCATE)(size_t count, size_t size);
  explicit CHandleTable(PFNALLOCATE pfnAllocate = std::calloc) : m_pfnAllocate(pfnAllocate) {}
  ~CHandleTable();
  CHandleTable(const CHandleTable&) = delete;
  CHandleTable& operator=(const CHandleTable&) = delete;

  // Adds or replaces the value of `key` (not null); false when memory runs out.
  bool Insert(const void* key, void* value);
  // The value of `key`, or null when it is absent.
  void* Find(const void* key) const;
  bool Contains(const void* key) const;
  // Removes `key`; answers its value, or null when it was absent.
  void* Erase(const void* key);
  size_t Count() const { return m_nCount; }
  // Calls fn(key, value, context) for each entry; the table must not change meanwhile.
  void ForEach(void (*fn)(const void* key, void* value, void* context), void* context) const;

 private:
  // Open addressing with linear probing; erasing moves later entries back, so a slot is either
  // an entry or empty.
  struct Slot {
    const void* key;  // null: empty
    void* value;
  };
  size_t SlotOf(const void* key) const;
  bool Grow();

  PFNALLOCATE m_pfnAllocate;
  Slot* m_pSlots = nullptr;
  size_t m_nCapacity = 0;  // a power of two
  size_t m_nCount = 0;
};
