#include "lumora/decoders/tiff_chunk_list.h"

#include <algorithm>
#include <cstring>
#include <new>

// The records go back to the slabs, which stay for the next file.
void CTiffChunkList::FreeChunks() {
  m_pChunks = m_pLastChunk = nullptr;
  m_chunkCount = 0;
  m_bJoined = false;
  m_pSlab = nullptr;
  m_slabRecordsUsed = 0;
}

void CTiffChunkList::FreeSlabs() {
  while (Slab* slab = m_pSlabs) {
    m_pSlabs = slab->pNext;
    delete slab;
  }
}

void CTiffChunkList::Release() {
  FreeChunks();
  FreeSlabs();
  m_pages.Release();
}

// The next unused record, in the next slab, which is allocated when no earlier file left one.
TiffChunk* CTiffChunkList::NewRecord() {
  if (!m_pSlab || m_slabRecordsUsed == kSlabChunks) {
    Slab* next = m_pSlab ? m_pSlab->pNext : m_pSlabs;
    if (!next) {
      next = new (std::nothrow) Slab;
      if (!next) return nullptr;
      if (m_pSlab) {
        m_pSlab->pNext = next;
      } else {
        m_pSlabs = next;
      }
    }
    m_pSlab = next;
    m_slabRecordsUsed = 0;
  }
  TiffChunk* chunk = &m_pSlab->records[m_slabRecordsUsed++];
  *chunk = TiffChunk();
  return chunk;
}

// Links one more empty chunk after the last, its block the next kChunkSize bytes of the pages.
bool CTiffChunkList::AddChunk() {
  BYTE* base = m_pages.Base();
  if (!m_pages.Reserve((m_chunkCount + 1) * kChunkSize)) return false;
  TiffChunk* chunk = NewRecord();
  if (!chunk) return false;
  if (m_pages.Base() != base) {
    // The mapping moved with its bytes: the blocks keep their places in it.
    BYTE* block = m_pages.Base();
    for (TiffChunk* c = m_pChunks; c; c = c->pNext, block += kChunkSize) c->pData = block;
  }
  chunk->pData = m_pages.Base() + m_chunkCount * kChunkSize;
  if (m_pLastChunk) {
    m_pLastChunk->pNext = chunk;
  } else {
    m_pChunks = chunk;
  }
  m_pLastChunk = chunk;
  ++m_chunkCount;
  return true;
}

bool CTiffChunkList::Start() {
  FreeChunks();
  m_pages.Reuse();
  return AddChunk();
}

// The chunks a block needs are linked first; as their blocks lie back to back, the bytes then go
// in with one copy, which runs faster than one copy a chunk.
bool CTiffChunkList::Append(const BYTE* pData, size_t length) {
  if (!m_pLastChunk || m_bJoined) return false;
  TiffChunk* first = m_pLastChunk;
  size_t start = (m_chunkCount - 1) * kChunkSize;  // where the last chunk's block begins
  size_t stored = start + first->used;
  size_t end = stored + length;
  while (m_chunkCount * kChunkSize < end) {
    if (!AddChunk()) return false;
  }
  std::memcpy(m_pages.Base() + stored, pData, length);
  for (TiffChunk* chunk = first; chunk; chunk = chunk->pNext, start += kChunkSize) {
    chunk->used = std::min<size_t>(kChunkSize, end - start);
  }
  return true;
}

bool CTiffChunkList::Join() {
  if (m_bJoined) return true;
  if (!m_pChunks) return false;
  // Every chunk but the last is full, so the file is the pages from the first block on.
  m_pChunks->used = (m_chunkCount - 1) * kChunkSize + m_pLastChunk->used;
  m_pChunks->pNext = nullptr;
  m_pLastChunk = m_pChunks;
  m_chunkCount = 1;
  m_pages.FitTo(m_pChunks->used);
  m_bJoined = true;
  return true;
}
