// Temporary folder and uniquely named temporary files.
#pragma once

#include "platform/types.h"

// The temporary folder, $TMPDIR (else /tmp), ending with '/'. Answers its length; when `size` is
// too small, the size needed with the terminator and nothing is written.
DWORD GetTempPath(DWORD size, LPSTR buffer);

// Makes `path` + prefix (its first 3 characters) + 4 hex digits + ".tmp" in `tempFileName`, which
// holds MAX_PATH characters. With `unique` 0 the digits are chosen so that the file is new and the
// file is created (empty, mode 0600); otherwise `unique` gives the digits and nothing is created.
// Answers the number used, 0 on failure (also when the name would not fit in MAX_PATH).
UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);
