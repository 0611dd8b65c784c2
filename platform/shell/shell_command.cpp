/*
 * Scans the command once, collecting characters into a token that ends at an unquoted blank or at
 * the end of the text.
 */
#include "platform/shell/shell_command.h"

bool BuildAssociationArgv(const char* command, const char* path, std::vector<std::string>* argv) {
  argv->clear();
  if (!command || !path) return false;
  bool usedPath = false;
  std::string token;
  bool inToken = false;
  bool quoted = false;
  for (const char* p = command;; ++p) {
    char ch = *p;
    if (ch == '\0' || (!quoted && (ch == ' ' || ch == '\t'))) {
      if (inToken) argv->push_back(token);
      token.clear();
      inToken = false;
      if (ch == '\0') break;
      continue;
    }
    // Set before the quote test, so "" yields an empty argument rather than none.
    inToken = true;
    if (ch == '"') {
      quoted = !quoted;
    } else if (ch == '%' && (p[1] == '1' || p[1] == 'L' || p[1] == 'l')) {
      // The path is not scanned again, so its blanks and quotes split nothing.
      token += path;
      usedPath = true;
      ++p;
    } else {
      token += ch;
    }
  }
  if (argv->empty() || argv->front().empty()) {
    argv->clear();
    return false;
  }
  if (!usedPath) argv->push_back(path);
  return true;
}
