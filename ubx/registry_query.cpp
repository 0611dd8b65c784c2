/*
 * Offers one byte less than the buffer holds, leaving room for the terminator.
 */
#include "ubx/registry_query.h"

CString QueryDefault(HKEY key, LPCSTR subKey) {
  char buffer[MAX_PATH + 1] = {};
  LONG length = MAX_PATH;
  if (RegQueryValue(key, subKey, buffer, &length) != ERROR_SUCCESS) return CString();
  buffer[MAX_PATH] = '\0';
  return CString(buffer);
}
