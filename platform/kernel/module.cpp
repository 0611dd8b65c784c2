/*
 * Implements Win32 module loading on the dynamic linker. LoadLibrary tries the names that
 * SearchNames builds, in order, and identifies the result by its load address; Modules maps that
 * address to the linker's own handle, which dlsym and dlclose need. GetProcAddress and
 * GetModuleFileName also accept the program itself and libraries that did not come through
 * LoadLibrary, finding those by address. ModulesLock guards the map only and is not held across
 * calls into the linker.
 */
#include "platform/kernel/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/handle.h"
#include "platform/kernel/module_handle.h"

namespace {

// references counts the LoadLibrary calls not yet matched by FreeLibrary; the entry goes when it
// reaches 0.
struct LoadedModule {
  void* dl;
  int references;
};

std::mutex& ModulesLock() {
  static std::mutex lock;
  return lock;
}

std::map<HMODULE, LoadedModule>& Modules() {
  static std::map<HMODULE, LoadedModule> modules;
  return modules;
}

HINSTANCE g_resource = nullptr;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// readlink adds no terminator, so the length it returns bounds the string. Failure gives an empty
// string, which callers take as unknown.
std::string ProgramPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  return std::string(path, length);
}

// Finds the shared object that holds this code by asking the linker about the address of one of
// its functions.
std::string PlatformLibraryDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ModuleHandleFromAddress), &info) == 0 ||
      !info.dli_fname)
    return std::string();
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return std::string();
  return DirectoryOf(resolved);
}

// LEAD50N.DLL -> liblead50n.so
std::string MappedName(const std::string& name) {
  // Only the last extension is dropped: A.B.DLL becomes liba.b.so.
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "lib" + stem + ".so";
}

std::vector<std::string> SearchDirectories() {
  std::vector<std::string> dirs;
  std::string program = ProgramPath();
  // A program at /opt/app/bin/prog adds /opt/app/bin/../lib, so libraries are found relative to
  // wherever the program is installed.
  if (!program.empty()) dirs.push_back(DirectoryOf(program) + "/../lib");
  std::string platform = PlatformLibraryDirectory();
  if (!platform.empty()) dirs.push_back(platform);
  if (const char* extra = std::getenv("TARNWICK_MODULE_PATH")) {
    std::string list = extra;
    size_t start = 0;
    // For "a::b" the entries start at 0, 2 and 3: a is added, the empty one skipped, b added, and
    // start becomes 5, past the size of 4, which ends the loop.
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      // An empty entry would mean the current folder; it is not searched.
      if (end > start) dirs.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  return dirs;
}

std::vector<std::string> SearchNames(const std::string& name) {
  std::vector<std::string> names;
  // A name with a slash is a path and is tried exactly as given, with neither the search folders
  // nor the mapped name.
  if (name.find('/') != std::string::npos) {
    names.push_back(name);
    return names;
  }
  std::string mapped = MappedName(name);
  for (const std::string& dir : SearchDirectories()) {
    names.push_back(dir + "/" + name);
    if (mapped != name) names.push_back(dir + "/" + mapped);
  }
  // The bare names come last and leave the search to the dynamic linker's own rules.
  names.push_back(name);
  if (mapped != name) names.push_back(mapped);
  return names;
}

// The library's load base, the address ModuleHandleFromAddress answers for its own code.
HMODULE BaseOf(void* dl) {
  struct link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  Dl_info info{};
  // l_addr is an offset from the addresses in the library file, which need not equal the load
  // base. The dynamic section lies inside the library, so dladdr on it gives the real base; l_addr
  // is only the fallback.
  if (map->l_ld && dladdr(map->l_ld, &info) != 0 && info.dli_fbase)
    return static_cast<HMODULE>(info.dli_fbase);
  return reinterpret_cast<HMODULE>(map->l_addr);
}

}  // namespace

void GetModuleSearchNames(LPCSTR name, CString* names, int* count, int maxNames) {
  int n = 0;
  if (name && *name) {
    for (const std::string& candidate : SearchNames(name)) {
      // The count stops at maxNames, so it tells how many names were stored, not how many exist.
      // With names null it only counts.
      if (n >= maxNames) break;
      if (names) names[n] = candidate.c_str();
      ++n;
    }
  }
  if (count) *count = n;
}

HMODULE LoadLibrary(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (const std::string& candidate : SearchNames(fileName)) {
    bool bare = candidate.find('/') == std::string::npos;
    // Paths that do not exist are skipped cheaply. A bare name cannot be tested this way, as only
    // dlopen knows where it will look.
    if (!bare && access(candidate.c_str(), F_OK) != 0) continue;
    // Resolving every symbol now makes a library with missing dependencies fail here, not later.
    void* dl = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) continue;
    HMODULE base = BaseOf(dl);
    if (!base) {
      dlclose(dl);
      continue;
    }
    // Locked only after dlopen, which runs the library's initialisers: one that called LoadLibrary
    // itself would otherwise block on this lock, which is not recursive.
    std::lock_guard<std::mutex> guard(ModulesLock());
    auto found = Modules().find(base);
    if (found == Modules().end()) {
      Modules()[base] = {dl, 1};
    } else {
      // dlopen counts its own references; one dlclose per LoadLibrary balances it.
      found->second.references++;
    }
    SetLastError(ERROR_SUCCESS);
    return base;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> guard(ModulesLock());
    auto found = Modules().find(module);
    if (found == Modules().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    dl = found->second.dl;
    if (--found->second.references == 0) Modules().erase(found);
  }
  // Done outside the lock, because unloading runs the library's termination code, which may call
  // back into these functions. The handle was copied out first, since the entry may be gone by
  // now.
  dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!module || !procName) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> guard(ModulesLock());
    auto found = Modules().find(module);
    if (found != Modules().end()) dl = found->second.dl;
  }
  void* symbol = nullptr;
  if (dl) {
    symbol = dlsym(dl, procName);
  } else if (module == AfxGetInstanceHandle()) {
    // A null name gives a handle on the program itself, whose lookup also covers the libraries
    // loaded with it. Closing it only returns the reference just taken.
    if (void* self = dlopen(nullptr, RTLD_NOW)) {
      symbol = dlsym(self, procName);
      dlclose(self);
    }
  } else {
    // A library loaded by other means (linked, or by another library) is found by its address.
    Dl_info info{};
    void* other = nullptr;
    // The module must be exactly the load base, not just an address within the library.
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so this cannot load
    // anything; the dlclose below returns the extra reference.
    if (dladdr(reinterpret_cast<const void*>(module), &info) != 0 && info.dli_fname &&
        info.dli_fbase == static_cast<void*>(module))
      other = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!other) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    symbol = dlsym(other, procName);
    dlclose(other);
  }
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  fileName[0] = '\0';
  std::string path;
  if (!module || module == AfxGetInstanceHandle()) {
    path = ProgramPath();
  } else {
    Dl_info info{};
    // A handle that is no load base leaves path empty and ends in ERROR_MOD_NOT_FOUND.
    if (dladdr(reinterpret_cast<const void*>(module), &info) != 0 && info.dli_fname &&
        info.dli_fbase == static_cast<void*>(module)) {
      char resolved[PATH_MAX];
      path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    }
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  DWORD length = static_cast<DWORD>(path.size());
  // A path that does not fit is cut but still terminated: a 20-character path in a buffer of 8
  // gives 7 characters, the result 7 and ERROR_INSUFFICIENT_BUFFER. The last error is what tells a
  // cut path from a whole one.
  if (length > size - 1) {
    length = size - 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  } else {
    SetLastError(ERROR_SUCCESS);
  }
  std::memcpy(fileName, path.data(), length);
  fileName[length] = '\0';
  return length;
}

HINSTANCE AfxGetResourceHandle() { return g_resource ? g_resource : AfxGetInstanceHandle(); }

// Takes no reference on the module, so the caller must keep it loaded while it is set. Passing
// null brings back the default, the program's own instance.
void AfxSetResourceHandle(HINSTANCE resource) { g_resource = resource; }
