// The message processor module interface: the nine entry points every module exports, and the
// utility library's TWCfgGetName. Texts are 8-bit; every text a module hands out is freed with the
// module's own TWMPM_FreeResult.
#pragma once

#include "platform/types.h"

#define TWMPM_EXPORT extern "C" __attribute__((visibility("default")))

// TWMPM_ProcessFile results: 1 success, 2 cancelled by the user, anything else an error code whose
// text TWMPM_GetErrorText gives.
enum : int {
  TWMPM_RESULT_SUCCESS = 1,
  TWMPM_RESULT_CANCELLED = 2,
};

// TWMPM_ProcessFile operations and flags.
enum : int {
  TWMPM_OP_PACK_ENCRYPTED = 0,
  TWMPM_OP_PACK_ZIP = 1,
  TWMPM_OP_UNPACK = 2,
};
enum : DWORD {
  TWMPM_FLAG_NAME_ONLY = 0x20,  // answer the inner file's name in *result; write nothing
  TWMPM_FLAG_WRITE = 0x40,      // unpack: to *result when it names a path, else to a new path
};

typedef int(WINAPI* TWMPM_InitializeModuleProc)(int reserved);
typedef void(WINAPI* TWMPM_UninitializeModuleProc)(int reserved);
typedef int(WINAPI* TWMPM_GetMenuItemTextProc)(int operation, char** text);
typedef int(WINAPI* TWMPM_ProcessTextProc)(int operation, const char* text, char** result,
                                           char** extra, int reserved1, int reserved2,
                                           int reserved3, DWORD flags);
typedef void(WINAPI* TWMPM_FreeResultProc)(void* pointer);
typedef int(WINAPI* TWMPM_FindNextTextBlockProc)(const char* text, int start, int* blockStart,
                                                 int* blockLength);
typedef int(WINAPI* TWMPM_GetErrorTextProc)(int code, char** text);
typedef int(WINAPI* TWMPM_GetModuleInfoProc)(int what, char** text);
typedef int(WINAPI* TWMPM_ProcessFileProc)(int operation, const char* sourcePath, char** result,
                                           char** extra, int reserved1, int reserved2,
                                           int reserved3, DWORD flags);

// TWLIB32.DLL: writes the path of `fileName` for `program`'s `section` into `buffer`, never more
// than `bufferSize` bytes with the terminator. The result is not relied on.
typedef int(WINAPI* TWCfgGetNameProc)(const char* program, const char* section,
                                      const char* fileName, char* buffer, int bufferSize);

TWMPM_EXPORT int WINAPI TWMPM_InitializeModule(int reserved);
TWMPM_EXPORT void WINAPI TWMPM_UninitializeModule(int reserved);
TWMPM_EXPORT int WINAPI TWMPM_GetMenuItemText(int operation, char** text);
TWMPM_EXPORT int WINAPI TWMPM_ProcessText(int operation, const char* text, char** result,
                                          char** extra, int reserved1, int reserved2, int reserved3,
                                          DWORD flags);
TWMPM_EXPORT void WINAPI TWMPM_FreeResult(void* pointer);
TWMPM_EXPORT int WINAPI TWMPM_FindNextTextBlock(const char* text, int start, int* blockStart,
                                                int* blockLength);
TWMPM_EXPORT int WINAPI TWMPM_GetErrorText(int code, char** text);
TWMPM_EXPORT int WINAPI TWMPM_GetModuleInfo(int what, char** text);
TWMPM_EXPORT int WINAPI TWMPM_ProcessFile(int operation, const char* sourcePath, char** result,
                                          char** extra, int reserved1, int reserved2, int reserved3,
                                          DWORD flags);
TWMPM_EXPORT int WINAPI TWCfgGetName(const char* program, const char* section, const char* fileName,
                                     char* buffer, int bufferSize);
