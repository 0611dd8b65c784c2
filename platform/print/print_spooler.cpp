/*
 * Finds and runs the lp command. HavePrintSpooler searches PATH without starting anything, so a
 * caller can refuse a job early; SpoolPdf starts lp and waits for its exit status.
 */
#include "platform/print/print_spooler.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr const char kSpooler[] = "lp";

}  // namespace

bool HavePrintSpooler() {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // `<=` lets an empty entry after a final ':' be tried too.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    // An empty PATH entry means the current directory, as in "/usr/bin::/bin".
    std::string dir = end > start ? list.substr(start, end - start) : ".";
    if (access((dir + "/" + kSpooler).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool SpoolPdf(const std::string& printer, const std::string& title, const std::string& path,
              std::string& error) {
  std::string lp = kSpooler;
  std::string d = "-d";
  std::string t = "-t";
  // An untitled document goes by its file's path.
  std::string docTitle = title.empty() ? path : title;
  std::string file = path;
  char* argv[] = {lp.data(), d.data(),        const_cast<char*>(printer.c_str()),
                  t.data(),  docTitle.data(), file.data(),
                  nullptr};
  pid_t pid;
  // lp's own chatter ("request id is ...") goes to its standard output, which the caller shares.
  int spawned = posix_spawnp(&pid, kSpooler, nullptr, nullptr, argv, environ);
  if (spawned != 0) {
    error = std::string("cannot run lp: ") + std::strerror(spawned);
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait; lp is still running then, so wait again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // Status -1 stands for an lp that did not exit by itself, such as one ended by a signal.
  error = "lp could not queue the document for printer '" + printer + "' (status " +
          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  return false;
}
