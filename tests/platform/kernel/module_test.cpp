/*
 * Checks how libraries are found, loaded, counted and named. A Windows name such as LEAD50N.DLL is
 * tried as given and as liblead50n.so, over an ordered list of folders that an environment
 * variable can extend. Handles are then used to look up entries, strings and file names, and are
 * compared with the handle the library reports for itself. Tests that set the variable or the
 * resource handle clear it again, since both outlast a single test.
 */
#include "platform/kernel/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/module_handle.h"
#include "platform/user/string_resources.h"
#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"

namespace {

// Has to match the signature of the entry in the test library, because the compiler cannot check
// the cast from GetProcAddress.
typedef HINSTANCE (*OwnHandleProc)();
typedef int (*CountProc)();

TEST(Modules, SearchNamesMapWindowsNamesInOrder) {
  setenv("TARNWICK_MODULE_PATH", "/first::/second", 1);
  CString names[16];
  int count = 0;
  GetModuleSearchNames("LEAD50N.DLL", names, &count, 16);
  unsetenv("TARNWICK_MODULE_PATH");
  // Two folders with two names each, plus the two bare names, make the six checked at the end of
  // the list.
  ASSERT_GE(count, 6);
  std::vector<std::string> tail;
  for (int i = count - 6; i < count; ++i) tail.push_back(names[i].Str());
  // The program's library folders come first; then the variable's folders (the empty entry is
  // not the current folder); then dlopen's own search.
  EXPECT_EQ(tail, (std::vector<std::string>{"/first/LEAD50N.DLL", "/first/liblead50n.so",
                                            "/second/LEAD50N.DLL", "/second/liblead50n.so",
                                            "LEAD50N.DLL", "liblead50n.so"}));
  EXPECT_TRUE(names[0].Str().ends_with("/../lib/LEAD50N.DLL")) << names[0].Str();
  // A name with a slash is a path and is not searched for, so it stays the sole candidate.
  GetModuleSearchNames("/opt/x/LEAD50N.DLL", names, &count, 16);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(names[0], "/opt/x/LEAD50N.DLL");
}

TEST(Modules, LoadByWindowsNameHandleIsTheLibrarysOwn) {
  HMODULE module = LoadLibrary("LOADTEST.DLL");
  ASSERT_NE(module, nullptr);
  auto ownHandle = reinterpret_cast<OwnHandleProc>(GetProcAddress(module, "LoadTestOwnHandle"));
  ASSERT_NE(ownHandle, nullptr);
  EXPECT_EQ(ownHandle(), module);
  // Its string table is found under the handle LoadLibrary gave.
  char text[64];
  EXPECT_GT(LoadString(module, 7, text, sizeof text), 0);
  EXPECT_STREQ(text, "from the loaded library");
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileName(module, path, sizeof path), 0u);
  EXPECT_TRUE(std::string(path).ends_with("/libloadtest.so")) << path;
  EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  // Loads are counted: the library stays until the last FreeLibrary.
  HMODULE again = LoadLibrary("loadtest.dll");
  EXPECT_EQ(again, module);
  auto count = reinterpret_cast<CountProc>(GetProcAddress(module, "LoadTestCount"));
  // The counter goes from 1 here to 2 after the first FreeLibrary, so the library and its data
  // stayed in place between.
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(count(), 2);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(LoadString(module, 7, text, sizeof text), 0);
}

TEST(Modules, ModulePathAndSlashNames) {
  CTestFolder folder;
  std::string built = BinaryPath("lib/libloadtest.so");
  std::filesystem::copy_file(built, folder.File("libelsewhere.so"));
  std::filesystem::copy_file(built, folder.File("ODD.DLL"));
  // The copies lie outside the default search, so loading fails until the variable names their
  // folder.
  EXPECT_EQ(LoadLibrary("ELSEWHERE.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  setenv("TARNWICK_MODULE_PATH", folder.Path().c_str(), 1);
  HMODULE mapped = LoadLibrary("ELSEWHERE.DLL");
  HMODULE asGiven = LoadLibrary("ODD.DLL");
  unsetenv("TARNWICK_MODULE_PATH");
  EXPECT_NE(mapped, nullptr);
  EXPECT_NE(asGiven, nullptr);
  // The path leads to the file already loaded, so the same handle comes back with one more load to
  // release, which is why the loop below frees it twice.
  HMODULE bySlash = LoadLibrary(folder.File("ODD.DLL").c_str());
  EXPECT_EQ(bySlash, asGiven);
  EXPECT_EQ(LoadLibrary("./no-such.DLL"), nullptr);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  for (HMODULE module : {mapped, asGiven, bySlash}) FreeLibrary(module);
}

TEST(Modules, ProgramPathAndResourceHandle) {
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileName(nullptr, path, sizeof path), 0u);
  EXPECT_TRUE(std::string(path).ends_with("/platform_tests")) << path;
  // Five bytes hold four characters and the terminator; the result is the cut length, not the
  // length needed.
  char tiny[5];
  EXPECT_EQ(GetModuleFileName(nullptr, tiny, sizeof tiny), 4u);
  EXPECT_EQ(std::strlen(tiny), 4u);
  EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
  // Any non-null value serves, since the test merely stores and compares it. It must be cleared at
  // the end, as it points into this stack frame.
  HINSTANCE other = reinterpret_cast<HINSTANCE>(&path);
  AfxSetResourceHandle(other);
  EXPECT_EQ(AfxGetResourceHandle(), other);
  AfxSetResourceHandle(nullptr);
}

}  // namespace

namespace {

TEST(Modules, LinkedLibrariesAnswerByTheirHandle) {
  // libplatform.so is linked, not loaded through LoadLibrary; its handle still names it.
  HMODULE platform = ModuleHandleFromAddress(reinterpret_cast<const void*>(&LoadLibrary));
  ASSERT_NE(platform, nullptr);
  // GetTempPath(DWORD, LPSTR) by its Itanium C++ name.
  EXPECT_NE(GetProcAddress(platform, "_Z11GetTempPathjPc"), nullptr);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileName(platform, path, sizeof path), 0u);
  EXPECT_TRUE(std::string(path).ends_with("/libplatform.so")) << path;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(path), "GetTempPath"), nullptr);
}

}  // namespace
