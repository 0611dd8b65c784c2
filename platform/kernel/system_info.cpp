/*
 * Reports a Windows version and the program's command line. The version comes from SetVersion,
 * else from the environment, else from the built-in default. The command line sits in one shared
 * record, filled by SetCommandLine or, if that has not happened by the first query, by Ensure from
 * /proc. The record's mutex is held whenever it is read or written.
 */
#include "platform/kernel/system_info.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Windows NT 4.0, build 1381: major in the low byte, minor in the next, build in the high word.
constexpr DWORD kDefaultVersion = 4u | (0u << 8) | (1381u << 16);

// 0 means not set, which lets GetVersion go on to the environment.
std::atomic<DWORD> g_version{0};

DWORD VersionFromEnvironment() {
  const char* text = std::getenv("TARNWICK_WINDOWS_VERSION");
  if (!text || !*text) return 0;
  char* end = nullptr;
  unsigned long major = std::strtoul(text, &end, 10);
  unsigned long minor = 0;
  if (end && *end == '.') minor = std::strtoul(end + 1, &end, 10);
  // Each part must fit in its byte or the whole text is ignored. For 3.51 the result is 3 + 51 *
  // 256 = 13059 (0x3303), with a build of 0.
  if (end == text || major == 0 || major > 255 || minor > 255) return 0;
  return static_cast<DWORD>(major | (minor << 8));
}

struct CommandLine {
  std::mutex lock;
  bool bSet = false;
  std::string program;
  std::string arguments;
  std::string whole;
};

CommandLine& TheCommandLine() {
  static CommandLine line;
  return line;
}

void Record(CommandLine& line, const std::vector<std::string>& argv) {
  line.program = argv.empty() ? std::string() : argv[0];
  line.arguments.clear();
  for (size_t i = 1; i < argv.size(); ++i) {
    if (i > 1) line.arguments += ' ';
    line.arguments += argv[i];
  }
  line.whole = line.program;
  if (!line.arguments.empty()) line.whole += ' ' + line.arguments;
  line.bSet = true;
}

// The caller must already hold the record's lock; std::mutex is not recursive, so it cannot be
// taken again here.
CommandLine& Ensure() {
  CommandLine& line = TheCommandLine();
  if (!line.bSet) {
    // A program that did not go through AfxWinMain still has its arguments in /proc.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> argv;
    size_t start = 0;
    while (start < raw.size()) {
      // Each argument in the file ends with a NUL, so two in a row keep an empty argument.
      size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      argv.push_back(raw.substr(start, end - start));
      start = end + 1;
    }
    Record(line, argv);
  }
  return line;
}

}  // namespace

DWORD GetVersion() {
  if (DWORD set = g_version.load()) return set;
  // Read once, so later changes to the variable have no effect.
  static const DWORD fromEnvironment = VersionFromEnvironment();
  return fromEnvironment ? fromEnvironment : kDefaultVersion;
}

void SetVersion(DWORD version) { g_version.store(version); }

void SetCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  CommandLine& line = TheCommandLine();
  std::lock_guard<std::mutex> guard(line.lock);
  Record(line, args);
}

LPCSTR GetCommandLineArguments() {
  CommandLine& line = TheCommandLine();
  std::lock_guard<std::mutex> guard(line.lock);
  // The pointer leads into the shared record and can be used only until the next SetCommandLine.
  return Ensure().arguments.c_str();
}

LPCSTR GetCommandLine() {
  CommandLine& line = TheCommandLine();
  std::lock_guard<std::mutex> guard(line.lock);
  return Ensure().whole.c_str();
}
