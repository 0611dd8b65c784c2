// Global memory blocks in the Win32 manner. A GMEM_MOVEABLE block is known by a handle that
// GlobalLock turns into its address; a GMEM_FIXED block's handle is its address. Allocation
// failures answer null; blocks above kMaxGlobalBytes (1 GiB) are refused.
#pragma once

#include "platform/types.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

constexpr size_t kMaxGlobalBytes = size_t(1) << 30;

HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);   // null for an unknown handle
BOOL GlobalUnlock(HGLOBAL block);   // TRUE while the block is still locked
HGLOBAL GlobalFree(HGLOBAL block);  // null on success, the handle when it is unknown
size_t GlobalSize(HGLOBAL block);   // 0 for an unknown handle
UINT GlobalFlags(HGLOBAL block);    // the lock count in the low byte
HGLOBAL GlobalHandle(LPCVOID address);
