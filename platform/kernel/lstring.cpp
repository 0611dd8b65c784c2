/*
 * Provides the Win32 string helpers on top of the C library. Null text is replaced by an empty
 * string through OrEmpty before the library sees it.
 */
#include "platform/kernel/lstring.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char* OrEmpty(LPCSTR text) { return text ? text : ""; }

// Windows never writes more than this many characters with wsprintf.
constexpr size_t kWsprintfLimit = 1024;

}  // namespace

int lstrcmp(LPCSTR a, LPCSTR b) {
  int result = std::strcmp(OrEmpty(a), OrEmpty(b));
  // strcmp promises only a sign, so the result is reduced to -1, 0 or 1.
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
  int result = strcasecmp(OrEmpty(a), OrEmpty(b));
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int lstrlen(LPCSTR text) { return static_cast<int>(std::strlen(OrEmpty(text))); }

LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int maxLength) {
  // With no room even for the terminator, the destination is left untouched.
  if (!destination || maxLength <= 0) return destination;
  size_t length = std::strlen(OrEmpty(source));
  // With maxLength 4, "abcdef" is cut to 3 characters and the terminator goes to index 3.
  if (length > static_cast<size_t>(maxLength - 1)) length = maxLength - 1;
  std::memmove(destination, OrEmpty(source), length);
  destination[length] = '\0';
  return destination;
}

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
  if (!buffer) return 0;
  va_list args;
  va_start(args, format);
  // vsnprintf counts the terminator in its size, so the buffer must have room for 1025 bytes.
  int needed = std::vsnprintf(buffer, kWsprintfLimit + 1, OrEmpty(format), args);
  va_end(args);
  if (needed < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf answers the length the full text would have had: for a text of 1500 characters that
  // is 1500, though 1024 were written.
  return needed > static_cast<int>(kWsprintfLimit) ? static_cast<int>(kWsprintfLimit) : needed;
}
