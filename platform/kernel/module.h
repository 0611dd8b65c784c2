// Loading shared libraries by their Windows module names.
//
// LoadLibrary("NAME.DLL") looks in the program's library folders (../lib beside the executable,
// then the folder of libplatform.so), then in each folder of TARNWICK_MODULE_PATH (':'-separated),
// then wherever dlopen looks; in each place first for the name as given, then for "lib" + the
// name's stem in lower case + ".so" (LEAD50N.DLL -> liblead50n.so). A name with a '/' is opened as
// given. The handle is the library's load base, the same value its own code gets from
// ModuleHandleFromAddress, so resources it registered are found under it.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

typedef void (*FARPROC)(void);

HMODULE LoadLibrary(LPCSTR fileName);
// Each LoadLibrary is balanced by one FreeLibrary; FreeLibrary(nullptr) does nothing.
BOOL FreeLibrary(HMODULE module);
// dlsym in that library; null for a null module or a missing name. Cast the result to the
// entry point's own type with reinterpret_cast.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Full path of a loaded module, or of the program for null and for AfxGetInstanceHandle().
// Answers the length copied (at most size - 1 and a terminator), 0 on failure.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

// The file names LoadLibrary tries for `name`, in order (for diagnostics and tests).
void GetModuleSearchNames(LPCSTR name, CString* names, int* count, int maxNames);

// The module whose resources the framework loads: the program unless a module set another.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resource);
