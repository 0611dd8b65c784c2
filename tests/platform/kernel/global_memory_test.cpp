/*
 * Checks handles of global memory: moveable blocks, which must be locked to get an address, and
 * fixed ones, whose handle is the address. Lock counts, resizing, freeing twice and size limits
 * are covered.
 */
#include "platform/kernel/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, MoveableBlocksLockToTheirAddress) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 100u);
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a handle, not the address
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  std::memset(p, 0x5A, 100);
  EXPECT_EQ(GlobalLock(h), p);
  // The low byte of the flags is the lock count, 2 after two locks. GlobalUnlock returns true
  // while locks remain, so the second unlock gives false.
  EXPECT_EQ(GlobalFlags(h) & 0xFF, 2u);
  EXPECT_TRUE(GlobalUnlock(h));   // still locked once
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalHandle(p), h);
  // A grown unlocked block keeps its contents.
  EXPECT_EQ(GlobalReAlloc(h, 200, GMEM_ZEROINIT), h);
  // Locks again instead of reusing p, as resizing may move the block; bytes 100 to 199 are the new
  // zeroed part.
  p = static_cast<BYTE*>(GlobalLock(h));
  EXPECT_EQ(p[99], 0x5A);
  EXPECT_EQ(p[150], 0);
  EXPECT_EQ(GlobalReAlloc(h, 300, 0), nullptr);  // not while locked
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);  // a freed handle is refused
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
}

TEST(GlobalMemory, FixedBlocksAreTheirAddressAndLimitsAreFailures) {
  HGLOBAL h = GlobalAlloc(GPTR, 8);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(static_cast<BYTE*>(h)[7], 0);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, kMaxGlobalBytes + 1), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, size_t(-1)), nullptr);
  // A block of zero bytes still has a live handle and a non-null address.
  HGLOBAL empty = GlobalAlloc(GHND, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(GlobalLock(empty), nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  GlobalUnlock(empty);
  GlobalFree(empty);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

}  // namespace
