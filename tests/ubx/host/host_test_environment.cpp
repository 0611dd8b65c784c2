/*
 * Points the process at a temporary folder through environment variables, so that the
 * configuration, the call log and the files of real modules stay out of the user's own folders. An
 * environment must exist before the host or a module is created, and two must not overlap, because
 * the variables belong to the whole process.
 */
#include "tests/ubx/host/host_test_environment.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

CHostTestEnvironment::CHostTestEnvironment() {
  mkdir(m_folder.File("config").c_str(), 0700);
  setenv("TARNWICK_CONFIG_DIR", m_folder.File("config").c_str(), 1);
  setenv("TARNWICK_MODULE_PATH", TEST_MODULE_DIR, 1);
  setenv("TWMPM_TEST_LOG", m_folder.File("calls").c_str(), 1);
  // A real module loaded by its default name keeps its own files in here.
  setenv("HOME", m_folder.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", m_folder.File("xdg-config").c_str(), 1);
  setenv("XDG_DATA_HOME", m_folder.File("xdg-data").c_str(), 1);
  setenv("XDG_CACHE_HOME", m_folder.File("xdg-cache").c_str(), 1);
}

// This body runs before m_folder is destroyed, so these variables are gone before the folder
// object is.
CHostTestEnvironment::~CHostTestEnvironment() {
  unsetenv("TARNWICK_CONFIG_DIR");
  unsetenv("TARNWICK_MODULE_PATH");
  unsetenv("TWMPM_TEST_LOG");
}

void CHostTestEnvironment::WriteConfig(const std::string& text) const {
  WriteText(ConfigPath(), text);
}

// Reads the log afresh on each call and gives an empty list when no module has written to it. Test
// modules end each entry with a newline, which the splitting relies on.
std::vector<std::string> CHostTestEnvironment::Calls() const {
  std::vector<std::string> calls;
  std::string text = ReadText(m_folder.File("calls"));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    calls.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return calls;
}

bool TestModuleLoaded(const std::string& lowerName) {
  std::string path = std::string(TEST_MODULE_DIR) + "/lib" + lowerName + ".so";
  // RTLD_NOLOAD finds the library only if it is already loaded, but a successful call still adds a
  // reference. Without the dlclose below, asking would itself keep the module loaded.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}
