// A message processor module for the host tests, built in several variants (see CMakeLists.txt).
// Every call is appended to the file $TWMPM_TEST_LOG as "NAME call argument".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mail/include/twmpm.h"

#ifndef TM_INIT_RESULT
// A variant built with 0 refuses to start, which lets the tests see how the host treats such a
// module.
#define TM_INIT_RESULT 1
#endif

namespace {

// The texts by operation, 0 to 2. A null entry means the variant has no text for that operation.
const char* const kTexts[3] = {TM_TEXT0, TM_TEXT1, TM_TEXT2};
// Texts handed out minus texts given back. The uninit entry logs it, so 0 there means the host
// freed them all.
int g_outstanding = 0;

// The file is opened and closed for each entry, so a test can read complete lines while modules
// are still loaded, and several modules can append to one log in call order. Without the variable
// nothing is logged.
void Record(const char* call, long argument) {
  const char* path = std::getenv("TWMPM_TEST_LOG");
  if (!path || !*path) return;
  if (FILE* log = std::fopen(path, "a")) {
    std::fprintf(log, "%s %s %ld\n", TM_NAME, call, argument);
    std::fclose(log);
  }
}

}  // namespace

TWMPM_EXPORT int WINAPI TWMPM_InitializeModule(int reserved) {
  Record("init", reserved);
  return TM_INIT_RESULT;
}

TWMPM_EXPORT void WINAPI TWMPM_UninitializeModule(int reserved) {
  // Texts handed out and never freed show here.
  Record("uninit", g_outstanding);
}

// The request is logged even when the answer is 0, and *text is then left untouched. On success
// the caller owns the copy and returns it through TWMPM_FreeResult.
TWMPM_EXPORT int WINAPI TWMPM_GetMenuItemText(int operation, char** text) {
  Record("menu", operation);
  if (operation < 0 || operation > 2 || !kTexts[operation]) return 0;
  *text = strdup(kTexts[operation]);
  ++g_outstanding;
  return 1;
}

TWMPM_EXPORT int WINAPI TWMPM_ProcessText(int, const char*, char**, char**, int, int, int, DWORD) {
  Record("text", 0);
  return 0;
}

// A null pointer is logged as 0 and leaves the count alone.
TWMPM_EXPORT void WINAPI TWMPM_FreeResult(void* pointer) {
  Record("free", pointer ? 1 : 0);
  if (pointer) --g_outstanding;
  std::free(pointer);
}

TWMPM_EXPORT int WINAPI TWMPM_FindNextTextBlock(const char*, int, int*, int*) { return 0; }

TWMPM_EXPORT int WINAPI TWMPM_GetErrorText(int code, char** text) {
  Record("error", code);
  *text = strdup("test error");
  ++g_outstanding;
  return 1;
}

#ifndef TM_OMIT_MODULE_INFO
// Leaving this function out gives a variant in which the host's search for entry points fails.
TWMPM_EXPORT int WINAPI TWMPM_GetModuleInfo(int, char**) { return 0; }
#endif

// Reports success without reading the source or setting either output; the log keeps the flags.
TWMPM_EXPORT int WINAPI TWMPM_ProcessFile(int operation, const char* sourcePath, char** result,
                                          char** extra, int, int, int, DWORD flags) {
  Record("process", static_cast<long>(flags));
  return TWMPM_RESULT_SUCCESS;
}
