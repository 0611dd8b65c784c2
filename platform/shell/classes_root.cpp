/*
 * Fetches one default value through a fixed buffer, so a caller gets at most 1023 characters of
 * it.
 */
#include "platform/shell/classes_root.h"

#include "platform/registry/registry.h"

bool ReadClassesRootText(const std::string& subKey, std::string* text) {
  char buffer[1024];
  LONG length = sizeof buffer;
  if (RegQueryValue(HKEY_CLASSES_ROOT, subKey.c_str(), buffer, &length) != ERROR_SUCCESS)
    return false;
  buffer[sizeof buffer - 1] = '\0';
  *text = buffer;
  return !text->empty();
}
