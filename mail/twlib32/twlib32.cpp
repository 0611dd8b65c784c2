// TWCfgGetName: where the mail program's configuration files live. The folder is
// $TARNWICK_CONFIG_DIR, else $XDG_CONFIG_HOME/tarnwick, else ~/.config/tarnwick; it is created
// when missing.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mail/include/twmpm.h"

namespace {

std::string ConfigFolder() {
  const char* named = std::getenv("TARNWICK_CONFIG_DIR");
  if (named && *named) return named;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (config && config[0] == '/') return std::string(config) + "/tarnwick";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::string();
  return std::string(home) + "/.config/tarnwick";
}

void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

// Answers 1 with the path in `buffer`, or 0 with the empty text there: a path that does not fit
// is not cut (a cut path would name another file), and only a plain file name is accepted.
TWMPM_EXPORT int WINAPI TWCfgGetName(const char* program, const char* section, const char* fileName,
                                     char* buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  buffer[0] = '\0';
  if (!fileName || !*fileName || std::strchr(fileName, '/') || std::strcmp(fileName, ".") == 0 ||
      std::strcmp(fileName, "..") == 0)
    return 0;
  std::string folder = ConfigFolder();
  if (folder.empty()) return 0;
  MakeFolders(folder);
  std::string path = folder + "/" + fileName;
  if (path.size() + 1 > static_cast<size_t>(bufferSize)) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 1;
}
