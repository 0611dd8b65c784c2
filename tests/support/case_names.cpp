/*
 * Turns text into a name of equal length, byte by byte.
 */
#include "tests/support/case_names.h"

#include <cctype>

std::string CaseName(const std::string& text) {
  std::string name;
  // The cast is needed because std::isalnum is undefined for negative char values.
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}
