// The copy of a TIFF file that CTWTIFF keeps while its blocks arrive: a list of fixed-size chunks,
// so that each block is copied once without regrowing a buffer, joined into one block at the end.
// The chunks' blocks lie back to back in one growing mapping, so joining copies nothing and the
// file is held once; the chunk records come from slabs that later files reuse, so a file costs no
// allocation per chunk.
#pragma once

#include <cstddef>

#include "lumora/decoders/tiff_chunk_pages.h"
#include "platform/types.h"

struct TiffChunk {
  TiffChunk* pNext = nullptr;
  size_t used = 0;        // bytes of the block in use
  BYTE* pData = nullptr;  // a block of kChunkSize bytes, or the whole file once joined
};

class CTiffChunkList {
 public:
  enum { kChunkSize = 10240 };

  CTiffChunkList() = default;
  ~CTiffChunkList() { Release(); }
  CTiffChunkList(const CTiffChunkList&) = delete;
  CTiffChunkList& operator=(const CTiffChunkList&) = delete;

  // Gives up the chunks held and allocates the first, empty chunk, its block on pages and its
  // record in a slab the earlier file left; false when that fails.
  bool Start();
  // Copies the bytes behind what is stored; false when a chunk cannot be allocated or the list was
  // not started or is already joined.
  bool Append(const BYTE* pData, size_t length);
  // Makes one chunk of everything stored, in place, and gives back the pages past it; false when
  // nothing was started.
  bool Join();
  void Release();

  bool IsJoined() const { return m_bJoined; }
  // The joined file; null and 0 before a successful Join.
  const BYTE* Data() const { return m_bJoined ? m_pChunks->pData : nullptr; }
  size_t Size() const { return m_bJoined ? m_pChunks->used : 0; }

  TiffChunk* m_pChunks = nullptr;
  TiffChunk* m_pLastChunk = nullptr;

 private:
  enum { kSlabChunks = 128 };
  struct Slab {
    TiffChunk records[kSlabChunks];
    Slab* pNext = nullptr;
  };

  bool AddChunk();
  TiffChunk* NewRecord();
  void FreeChunks();
  void FreeSlabs();
  CTiffChunkPages m_pages;
  size_t m_chunkCount = 0;
  bool m_bJoined = false;
  Slab* m_pSlabs = nullptr;   // every slab, the ones in use first
  Slab* m_pSlab = nullptr;    // the slab the next record comes from; null before the first
  int m_slabRecordsUsed = 0;  // records of m_pSlab handed out
};
