#include "lumora/decoders/tiff_chunk_list.h"

#include <algorithm>
#include <cstring>
#include <new>

TiffChunk* CTiffChunkList::NewChunk(size_t size) {
  TiffChunk* chunk = new (std::nothrow) TiffChunk;
  if (!chunk) return nullptr;
  chunk->pData = new (std::nothrow) BYTE[std::max<size_t>(size, 1)];
  if (!chunk->pData) {
    delete chunk;
    return nullptr;
  }
  return chunk;
}

void CTiffChunkList::FreeChunk(TiffChunk* chunk) {
  delete[] chunk->pData;
  delete chunk;
}

void CTiffChunkList::Release() {
  while (m_pChunks) {
    TiffChunk* next = m_pChunks->pNext;
    FreeChunk(m_pChunks);
    m_pChunks = next;
  }
  m_pLastChunk = nullptr;
  m_bJoined = false;
}

bool CTiffChunkList::Start() {
  Release();
  m_pChunks = m_pLastChunk = NewChunk(kChunkSize);
  return m_pChunks != nullptr;
}

bool CTiffChunkList::Append(const BYTE* pData, size_t length) {
  if (!m_pLastChunk || m_bJoined) return false;
  while (length > 0) {
    if (m_pLastChunk->used == kChunkSize) {
      TiffChunk* chunk = NewChunk(kChunkSize);
      if (!chunk) return false;
      m_pLastChunk->pNext = chunk;
      m_pLastChunk = chunk;
    }
    size_t take = std::min<size_t>(kChunkSize - m_pLastChunk->used, length);
    std::memcpy(m_pLastChunk->pData + m_pLastChunk->used, pData, take);
    m_pLastChunk->used += take;
    pData += take;
    length -= take;
  }
  return true;
}

bool CTiffChunkList::Join() {
  if (m_bJoined) return true;
  if (!m_pChunks) return false;
  size_t total = 0;
  for (TiffChunk* chunk = m_pChunks; chunk; chunk = chunk->pNext) total += chunk->used;
  TiffChunk* joined = NewChunk(total);
  if (!joined) return false;
  // Each chunk is freed once copied, so the file is held twice only while it is being joined.
  while (m_pChunks) {
    TiffChunk* next = m_pChunks->pNext;
    std::memcpy(joined->pData + joined->used, m_pChunks->pData, m_pChunks->used);
    joined->used += m_pChunks->used;
    FreeChunk(m_pChunks);
    m_pChunks = next;
  }
  m_pChunks = m_pLastChunk = joined;
  m_bJoined = true;
  return true;
}
