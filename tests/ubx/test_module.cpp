// A message processor module for the opener's tests of what the real module never answers: its
// TWMPM_ProcessFile returns UBX_TEST_MODULE_RESULT (default 1) and names the inner file
// UBX_TEST_MODULE_NAME, and every TWMPM_FreeResult is appended to UBX_TEST_MODULE_FREES as the
// text it frees ("(null)" for null).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mail/include/twmpm.h"

namespace {

char* Duplicate(const char* text) {
  size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

const char* Env(const char* name, const char* fallback) {
  const char* value = getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

TWMPM_EXPORT int WINAPI TWMPM_InitializeModule(int) { return 1; }
TWMPM_EXPORT void WINAPI TWMPM_UninitializeModule(int) {}
TWMPM_EXPORT int WINAPI TWMPM_GetMenuItemText(int operation, char** text) {
  if (operation != 2) return 0;
  *text = Duplicate("Test Unpack");
  return *text != nullptr;
}
TWMPM_EXPORT int WINAPI TWMPM_ProcessText(int, const char*, char**, char**, int, int, int, DWORD) {
  return 100;
}
TWMPM_EXPORT void WINAPI TWMPM_FreeResult(void* pointer) {
  if (FILE* log = fopen(Env("UBX_TEST_MODULE_FREES", "/dev/null"), "a")) {
    fprintf(log, "%s\n", pointer ? static_cast<const char*>(pointer) : "(null)");
    fclose(log);
  }
  free(pointer);
}
TWMPM_EXPORT int WINAPI TWMPM_FindNextTextBlock(const char*, int, int*, int*) { return 0; }
TWMPM_EXPORT int WINAPI TWMPM_GetErrorText(int code, char** text) {
  char message[64];
  snprintf(message, sizeof message, "Test module error %d", code);
  *text = Duplicate(message);
  return *text != nullptr;
}
TWMPM_EXPORT int WINAPI TWMPM_GetModuleInfo(int, char** text) {
  *text = nullptr;
  return 0;
}
TWMPM_EXPORT int WINAPI TWMPM_ProcessFile(int, const char*, char** result, char** extra, int, int,
                                          int, DWORD flags) {
  int status = atoi(Env("UBX_TEST_MODULE_RESULT", "1"));
  if (flags & TWMPM_FLAG_NAME_ONLY) {
    *result = Duplicate(Env("UBX_TEST_MODULE_NAME", "inner.txt"));
    if (extra) *extra = Duplicate("extra");
  }
  return status;
}
