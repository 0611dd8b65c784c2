/*
 * Forks a child that sets its group, descriptors and directory and then execs, while the parent
 * reads from a close-on-exec pipe. A successful exec closes the pipe and the read finds nothing.
 * On failure the child writes its errno, and SpawnProcess reaps it and passes the error on.
 */
#include "platform/kernel/process_spawner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// In the child: only async-signal-safe calls (execvp's search aside). Never returns.
[[noreturn]] void RunChild(const SpawnRequest& request, int report) {
  if (request.newProcessGroup) setpgid(0, 0);
  // The report pipe closes itself on exec.
  if (request.closeDescriptors) {
    // Closes everything from 3 up on both sides of the report pipe; when report is 3 there is
    // nothing below it.
    if (report > 3) close_range(3, static_cast<unsigned>(report) - 1, 0);
    close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
  }
  char* const* env = request.envp ? request.envp : environ;
  int error = 0;
  if (request.directory && *request.directory && chdir(request.directory) != 0) {
    error = errno;
  } else {
    if (request.searchPath)
      execvpe(request.program, request.argv, env);
    else
      execve(request.program, request.argv, env);
    error = errno;
  }
  ssize_t written = write(report, &error, sizeof error);
  (void)written;
  // Unlike exit, this runs no exit handlers and flushes no stdio buffers copied from the parent.
  _exit(127);
}

}  // namespace

pid_t SpawnProcess(const SpawnRequest& request, int* pError) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *pError = errno;
    return -1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *pError = errno;
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (pid == 0) RunChild(request, report[1]);
  // The parent must drop its own write end, or the read below would never see end of file.
  close(report[1]);
  int childError = 0;
  ssize_t got;
  while ((got = read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got != static_cast<ssize_t>(sizeof childError)) return pid;
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  *pError = childError;
  return -1;
}
