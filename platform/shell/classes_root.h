// Reading the file associations of our registry (HKEY_CLASSES_ROOT) for the shell functions.
#pragma once

#include <string>

// The default value of `subKey` under HKEY_CLASSES_ROOT; false when it is absent or empty.
bool ReadClassesRootText(const std::string& subKey, std::string* text);
