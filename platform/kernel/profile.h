// Windows profile (INI) files. Reads never change the file; writes keep every other line (comments,
// blank lines, other sections and keys, their order and line endings) and replace the file
// atomically (a temporary file beside it, then rename) under an advisory lock, so a reader sees
// the old or the new file whole and two writers never lose each other's change. Section and key
// names compare without regard to case. An empty or null file name reads the default and writes
// nothing.
#pragma once

#include "platform/types.h"

// Copies the value of `key` in `section` (or `defaultValue` when absent) into `buffer`, cut to
// size - 1 characters, and answers the number of characters copied. With a null key: every key
// name of the section in file order, each ended by NUL, the list ended by a second NUL (answer:
// characters before that final NUL; size - 2 when cut). With a null section: the section names
// the same way. Surrounding blanks and one pair of enclosing quotes are removed from a value.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Sets `key` = `value` in `section`, adding the section or key at its end when absent. A null value
// deletes the key; a null key deletes the section. Names and values holding a line break, and key
// names holding '=', are refused (FALSE, ERROR_INVALID_PARAMETER): they would change the file's
// structure.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
