/*
 * Formats each failure as one line on standard error and returns the exit status, so callers can
 * report and return together.
 */
#include "tools/lumora/tool_messages.h"

#include <cstdio>

int ToolFailure(const char* command, const std::string& file, const std::string& reason,
                int status) {
  std::fprintf(stderr, "lumora %s: %s: %s\n", command, file.c_str(), reason.c_str());
  return status;
}

int ToolUsageFailure(const char* command, const std::string& reason) {
  std::fprintf(stderr, "lumora %s: %s; see 'lumora help %s'\n", command, reason.c_str(), command);
  return 2;
}
