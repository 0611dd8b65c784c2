#include "lumora/codecs/codec_library.h"

#include <dlfcn.h>

#include <cstring>

// The tables hold the addresses dlsym gives as function pointers.
static_assert(sizeof(void*) == sizeof(void (*)()), "function pointers are data-pointer sized");

bool TWBindCodecLibrary(const char* pszSoname, const char* pszPath, const TWCodecEntry* pEntries,
                        size_t count, void* pTable) {
  // Lazy binding: only the entry points a process calls are resolved inside the library.
  void* library = dlopen(pszSoname, RTLD_LAZY | RTLD_LOCAL);
  if (!library && pszPath) library = dlopen(pszPath, RTLD_LAZY | RTLD_LOCAL);
  if (!library) return false;
  for (size_t i = 0; i < count; ++i) {
    void* address = dlsym(library, pEntries[i].pszName);
    if (!address) return false;
    std::memcpy(static_cast<char*>(pTable) + pEntries[i].offset, &address, sizeof address);
  }
  return true;
}
