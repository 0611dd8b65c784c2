// A shared library that the module loading tests load by its Windows name (LOADTEST.DLL).
#include "platform/kernel/module_handle.h"
#include "platform/user/string_table_registrar.h"

namespace {

const STRING_RESOURCE kStrings[] = {{7, "from the loaded library"}};
const CStringTableRegistrar g_strings(kStrings);
int g_calls = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) HINSTANCE LoadTestOwnHandle() {
  return ModuleHandleFromAddress(reinterpret_cast<const void*>(&LoadTestOwnHandle));
}

extern "C" __attribute__((visibility("default"))) int LoadTestCount() { return ++g_calls; }
