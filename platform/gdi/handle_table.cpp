#include "platform/gdi/handle_table.h"

#include <cstdlib>

namespace {

// Aligned pointers share zero low bits, and the mask keeps only low bits, so the shifts fold high
// bits down.
size_t HashPointer(const void* key) {
  uint64_t v = reinterpret_cast<uintptr_t>(key);
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdull;
  v ^= v >> 33;
  return static_cast<size_t>(v);
}

}  // namespace

CHandleTable::~CHandleTable() { std::free(m_pSlots); }

size_t CHandleTable::SlotOf(const void* key) const {
  if (!m_pSlots) return SIZE_MAX;
  size_t mask = m_nCapacity - 1;
  for (size_t i = HashPointer(key) & mask, n = 0; n < m_nCapacity; i = (i + 1) & mask, ++n) {
    if (m_pSlots[i].key == key) return i;
    // Only a never-used slot ends the search; a tombstone is passed over.
    if (m_pSlots[i].key == nullptr) return SIZE_MAX;
  }
  return SIZE_MAX;
}

bool CHandleTable::Grow() {
  size_t capacity = m_nCapacity ? m_nCapacity * 2 : 64;
  Slot* slots = static_cast<Slot*>(m_pfnAllocate(capacity, sizeof(Slot)));
  if (!slots) return false;
  size_t mask = capacity - 1;
  for (size_t i = 0; i < m_nCapacity; ++i) {
    const void* key = m_pSlots[i].key;
    if (!key) continue;
    size_t j = HashPointer(key) & mask;
    while (slots[j].key) j = (j + 1) & mask;
    slots[j] = m_pSlots[i];
  }
  std::free(m_pSlots);
  m_pSlots = slots;
  m_nCapacity = capacity;
  return true;
}

bool CHandleTable::Insert(const void* key, void* value) {
  if (!key) return false;
  size_t found = SlotOf(key);
  if (found != SIZE_MAX) {
    m_pSlots[found].value = value;
    return true;
  }
  if ((m_nCount + 1) * 2 > m_nCapacity && !Grow()) return false;
  size_t mask = m_nCapacity - 1;
  size_t i = HashPointer(key) & mask;
  while (m_pSlots[i].key) i = (i + 1) & mask;
  m_pSlots[i] = {key, value};
  ++m_nCount;
  return true;
}

void* CHandleTable::Find(const void* key) const {
  if (!key) return nullptr;
  size_t i = SlotOf(key);
  return i == SIZE_MAX ? nullptr : m_pSlots[i].value;
}

bool CHandleTable::Contains(const void* key) const { return key && SlotOf(key) != SIZE_MAX; }

// The entries after the hole that would no longer be found across it move back into it, so that
// no marks of erased entries lengthen later searches (device contexts come and go for every row).
void* CHandleTable::Erase(const void* key) {
  if (!key) return nullptr;
  size_t hole = SlotOf(key);
  if (hole == SIZE_MAX) return nullptr;
  void* value = m_pSlots[hole].value;
  size_t mask = m_nCapacity - 1;
  for (size_t j = (hole + 1) & mask; m_pSlots[j].key; j = (j + 1) & mask) {
    size_t home = HashPointer(m_pSlots[j].key) & mask;
    // Movable when the hole lies on the way from the entry's home slot to where it is.
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      m_pSlots[hole] = m_pSlots[j];
      hole = j;
    }
  }
  m_pSlots[hole] = {nullptr, nullptr};
  --m_nCount;
  return value;
}

void CHandleTable::ForEach(void (*fn)(const void*, void*, void*), void* context) const {
  for (size_t i = 0; i < m_nCapacity; ++i) {
    const void* key = m_pSlots[i].key;
    if (key) fn(key, m_pSlots[i].value, context);
  }
}
