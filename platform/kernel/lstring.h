// The Win32 string helpers. Null pointers read as the empty text.
#pragma once

#include "platform/types.h"

// Byte-wise comparison: negative, 0 or positive.
int lstrcmp(LPCSTR a, LPCSTR b);
// The same ignoring ASCII letter case.
int lstrcmpi(LPCSTR a, LPCSTR b);
int lstrlen(LPCSTR text);
// Copies at most maxLength - 1 characters and a terminator.
LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int maxLength);

// printf-style formatting into a buffer that holds 1024 characters, as Windows limits it; answers
// the number of characters written (without the terminator).
int wsprintf(LPSTR buffer, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
