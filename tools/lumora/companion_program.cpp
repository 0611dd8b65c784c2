/*
 * Finds the running executable through /proc/self/exe, swaps its file name for the companion's and
 * execs that path, so nothing after a successful execv runs.
 */
#include "tools/lumora/companion_program.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lumora/tool_messages.h"

namespace {

// PROGRAM beside this one, where the build and the installation both put it.
std::string BesideSelf(const char* program) {
  char self[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the length it returns.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return program;
  std::string path(self, size_t(length));
  return path.substr(0, path.rfind('/') + 1) + program;
}

}  // namespace

int RunCompanionProgram(const char* command, const char* program, int argc, char** argv) {
  std::string path = BesideSelf(program);
  std::vector<char*> arguments;
  arguments.push_back(const_cast<char*>(program));
  for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
  // execv finds the end of the arguments by this null pointer.
  arguments.push_back(nullptr);
  execv(path.c_str(), arguments.data());
  return ToolFailure(command, path, std::strerror(errno), 2);
}
