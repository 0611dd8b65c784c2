/*
 * Checks that a handle is accepted only by calls for its own kind and only until it is closed. Two
 * tests work on registries of their own with plain addresses as handles, one of them with an
 * allocator that runs dry. The last goes through the platform's menu, brush, process and registry
 * key calls, passing handles of one kind to the functions of another and then closing them
 * properly.
 */
#include "platform/kernel/handle_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/kernel/process.h"
#include "platform/registry/registry.h"
#include "platform/user/menu.h"

namespace {

// The allocator is passed as a plain function and has no state of its own, so the budget is global
// and must be set before a registry is built.
int g_allocationsLeft = 0;

// Hands out `g_allocationsLeft` slot arrays, then runs out of memory.
void* RationedAllocate(size_t count, size_t size) {
  if (g_allocationsLeft == 0) return nullptr;
  --g_allocationsLeft;
  return std::calloc(count, size);
}

TEST(HandleRegistry, AHandleIsLiveOnlyAsItsOwnKindUntilUnregistered) {
  CHandleRegistry registry;
  int a = 0, b = 0;
  ASSERT_TRUE(registry.Register(&a, HandleKind::kMenu));
  ASSERT_TRUE(registry.Register(&b, HandleKind::kBrush));
  EXPECT_TRUE(registry.IsLive(&a, HandleKind::kMenu));
  EXPECT_FALSE(registry.IsLive(&a, HandleKind::kBrush));
  EXPECT_FALSE(registry.IsLive(&b, HandleKind::kMenu));
  // Registering again is accepted but not counted: the single Unregister below ends the handle.
  EXPECT_TRUE(registry.Register(&a, HandleKind::kMenu));   // again as its own kind
  EXPECT_FALSE(registry.Register(&a, HandleKind::kFile));  // never as another
  EXPECT_FALSE(registry.Unregister(&a, HandleKind::kRegistryKey));
  EXPECT_TRUE(registry.IsLive(&a, HandleKind::kMenu));  // a wrong close changed nothing
  EXPECT_TRUE(registry.Unregister(&a, HandleKind::kMenu));
  EXPECT_FALSE(registry.IsLive(&a, HandleKind::kMenu));
  EXPECT_FALSE(registry.Unregister(&a, HandleKind::kMenu));  // closed once only
  EXPECT_TRUE(registry.IsLive(&b, HandleKind::kBrush));
  EXPECT_FALSE(registry.Register(nullptr, HandleKind::kMenu));
  EXPECT_FALSE(registry.IsLive(nullptr, HandleKind::kMenu));
}

TEST(HandleRegistry, RunningOutOfMemoryRefusesOnlyTheNewHandle) {
  g_allocationsLeft = 0;
  CHandleRegistry empty(RationedAllocate);
  int lone = 0;
  EXPECT_FALSE(empty.Register(&lone, HandleKind::kDC));
  EXPECT_FALSE(empty.IsLive(&lone, HandleKind::kDC));
  EXPECT_FALSE(empty.Unregister(&lone, HandleKind::kDC));

  g_allocationsLeft = 1;  // the first table, then no room to grow
  CHandleRegistry registry(RationedAllocate);
  // Only the addresses count, and an array gives 1000 distinct ones.
  static char handles[1000];
  int registered = 0;
  // Stops at the first refusal, which comes when the table must grow and gets no memory. The count
  // has to end between 0 and 1000 to show this, so 1000 must stay above what the first table
  // holds.
  while (registered < 1000 && registry.Register(&handles[registered], HandleKind::kBitmap))
    ++registered;
  ASSERT_GT(registered, 0);
  ASSERT_LT(registered, 1000);
  EXPECT_FALSE(registry.IsLive(&handles[registered], HandleKind::kBitmap));
  // A failed growth must leave the old table in use, with its entries still found.
  for (int i = 0; i < registered; ++i)
    ASSERT_TRUE(registry.IsLive(&handles[i], HandleKind::kBitmap)) << i;
  EXPECT_TRUE(registry.Unregister(&handles[0], HandleKind::kBitmap));
  EXPECT_FALSE(registry.IsLive(&handles[0], HandleKind::kBitmap));
}

// Every close and query of one kind refuses the handles of the others.
TEST(HandleRegistry, ThePlatformsHandleKindsDoNotMix) {
  HMENU menu = CreateMenu();
  HBRUSH brush = CreateSolidBrush(0x123456);
  HANDLE process = OpenProcessHandle(getpid());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "", &key), ERROR_SUCCESS);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(process, nullptr);
  ASSERT_NE(key, nullptr);

  // As void pointers the handles pass the compiler's type checks, leaving the refusal to the
  // run-time check.
  void* menuLike = menu;
  void* keyLike = key;
  EXPECT_FALSE(CloseHandle(menuLike));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(brush));
  EXPECT_FALSE(CloseHandle(keyLike));
  EXPECT_FALSE(DeleteObject(menuLike));
  EXPECT_FALSE(DeleteObject(process));
  EXPECT_EQ(GetObjectType(keyLike), 0u);
  EXPECT_EQ(RegCloseKey(static_cast<HKEY>(static_cast<void*>(brush))), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(static_cast<HKEY>(process)), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DestroyMenu(static_cast<HMENU>(static_cast<void*>(brush))));
  EXPECT_FALSE(DestroyMenu(static_cast<HMENU>(process)));
  EXPECT_EQ(WaitForSingleObject(menuLike, 0), WAIT_FAILED);

  // Each closes as its own kind, once.
  EXPECT_TRUE(DestroyMenu(menu));
  // These succeed because the refused closes above left the handles live.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(CloseHandle(process));
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(CloseHandle(process));
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

}  // namespace
