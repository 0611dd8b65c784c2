// The registry: per-user, one text file ($TARNWICK_REGISTRY, else
// $XDG_CONFIG_HOME/tarnwick/registry, else ~/.config/tarnwick/registry). Key names compare without
// regard to case and keep the case they were created with; values are typed. Every call reads the
// file afresh; every change re-reads it and replaces it atomically under an advisory lock, so
// writers in several processes never lose each other's changes.
#pragma once

#include "platform/cstring.h"
#include "platform/kernel/handle.h"
#include "platform/types.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

typedef HKEY* PHKEY;
typedef LONG* PLONG;
typedef DWORD REGSAM;

// Access rights; the file is the user's own, so they are accepted and not checked.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

// Results are Win32 error codes: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key or value),
// ERROR_MORE_DATA (buffer too small; the size needed is given back), ERROR_INVALID_HANDLE,
// ERROR_INVALID_PARAMETER, ERROR_ACCESS_DENIED (the file could not be written).
//
// A key exists when the file has a block for it or for any key below it: the keys on the way to
// an existing key exist, with no values of their own, and opening them writes nothing.

// Opens `subKey` of `key` (null or "" opens `key` again), creating it when missing.
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCloseKey(HKEY key);
// The name of the `index`th key directly below `key` (in the order of the names, from 0);
// ERROR_NO_MORE_ITEMS past the last, ERROR_MORE_DATA when `nameSize` bytes cannot hold it.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
// Deletes `subKey` and everything under it; the key above it stays.
LONG RegDeleteKey(HKEY key, LPCSTR subKey);

// The default value of `subKey` (created when missing); `type` must be REG_SZ; the text's own
// length counts, not `dataLength`.
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataLength);
// The default value of `subKey` as text. `*valueLength` is the buffer's size in bytes on entry
// and the text's size with its terminator on return. A key without a default value reads as "".
// A null buffer only asks for the size.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, PLONG valueLength);

// Named values of `key` (null or "" name: the default value), typed.
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataLength);
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD dataLength);
LONG RegDeleteValue(HKEY key, LPCSTR valueName);

// The path of the registry file in use.
CString GetRegistryFilePath();
