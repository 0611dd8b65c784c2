/*
 * Finds a module's load base with dladdr; the program's own comes from its entry address in the
 * kernel's auxiliary vector.
 */
#include "platform/kernel/module_handle.h"

#include <dlfcn.h>
#include <sys/auxv.h>

HINSTANCE ModuleHandleFromAddress(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

HINSTANCE AfxGetInstanceHandle() {
  static HINSTANCE program =
      ModuleHandleFromAddress(reinterpret_cast<const void*>(getauxval(AT_ENTRY)));
  return program;
}
