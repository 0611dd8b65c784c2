#include "lumora/decoders/tiff_chunk_pages.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// The first mapping; a larger one is asked for at twice the size, so a file of n bytes costs
// about log2(n / 64 KB) moves, each only of page tables.
constexpr size_t kFirstBytes = size_t(64) << 10;
// A mapping from this size on (a file of megabytes) is asked to be huge pages, as large bitmaps
// are: a 36 MB file then costs a few dozen page faults instead of nine thousand. The hint stays
// with the mapping when it grows or moves.
constexpr size_t kHugePagesBytes = size_t(8) << 20;

size_t PageSize() {
  static const size_t s_pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return s_pageSize;
}

}  // namespace

bool CTiffChunkPages::Reserve(size_t bytes) {
  if (bytes <= m_capacity) return true;
  size_t page = PageSize();
  if (bytes > SIZE_MAX / 2 - page) return false;
  size_t capacity = std::max({kFirstBytes, 2 * m_capacity, (bytes + page - 1) / page * page});
  void* pages;
  if (!m_pBase) {
    pages = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(m_pBase, m_capacity);
    pages = mremap(m_pBase, m_capacity, capacity, MREMAP_MAYMOVE);
  }
  if (pages == MAP_FAILED) return false;
  if (capacity >= kHugePagesBytes) madvise(pages, capacity, MADV_HUGEPAGE);
  m_pBase = static_cast<BYTE*>(pages);
  m_capacity = capacity;
  return true;
}

void CTiffChunkPages::FitTo(size_t used) {
  if (!m_pBase) return;
  size_t page = PageSize();
  size_t capacity = std::max(page, (used + page - 1) / page * page);
  // Shrinking in place cannot fail for want of memory; should it fail, the pages simply stay.
  if (capacity < m_capacity && mremap(m_pBase, m_capacity, capacity, 0) != MAP_FAILED) {
    m_capacity = capacity;
  }
  if (used < m_capacity) ASAN_POISON_MEMORY_REGION(m_pBase + used, m_capacity - used);
}

void CTiffChunkPages::Reuse() {
  if (m_pBase) ASAN_UNPOISON_MEMORY_REGION(m_pBase, m_capacity);
}

void CTiffChunkPages::Release() {
  if (!m_pBase) return;
  ASAN_UNPOISON_MEMORY_REGION(m_pBase, m_capacity);
  munmap(m_pBase, m_capacity);
  m_pBase = nullptr;
  m_capacity = 0;
}
