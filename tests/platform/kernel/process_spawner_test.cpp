/*
 * Starts real programs through SpawnProcess and checks how failures are reported and what the
 * child inherits. The second test runs short shell scripts whose exit status gives the answer: 0
 * when the condition inside holds, 1 when it does not.
 */
#include "platform/kernel/process_spawner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/support/test_folder.h"

namespace {

// The exit status of a started child, -1 when it did not end normally.
int ExitStatus(pid_t pid) {
  // Waits again when a signal interrupts the call; a child killed by a signal gives -1.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes the request by value, so filling in program and argv leaves the caller's copy alone. Both
// point at locals, valid for the length of the SpawnProcess call.
pid_t RunShell(const std::string& script, SpawnRequest request, int* error) {
  char sh[] = "/bin/sh", dashC[] = "-c";
  std::string text = script;
  char* argv[] = {sh, dashC, text.data(), nullptr};
  request.program = sh;
  request.argv = argv;
  return SpawnProcess(request, error);
}

// Why a program did not start comes back through the pipe as the child's errno.
TEST(ProcessSpawner, AFailedStartReportsTheChildsErrno) {
  CTestFolder folder;
  std::string plain = folder.File("not-executable");
  WriteText(plain, "data\n");
  chmod(plain.c_str(), 0644);
  // In the last case the program exists and the missing folder is what fails.
  struct Case {
    const char* program;
    bool searchPath;
    const char* directory;
    int error;
  } kCases[] = {
      {"/nonexistent/program", false, nullptr, ENOENT},
      {"tarnwick-no-such-program", true, nullptr, ENOENT},
      {plain.c_str(), false, nullptr, EACCES},
      {folder.Path().c_str(), false, nullptr, EACCES},  // a folder
      {"/bin/true", false, "/nonexistent/folder", ENOENT},
  };
  for (const Case& c : kCases) {
    char* argv[] = {const_cast<char*>(c.program), nullptr};
    SpawnRequest request{c.program, argv, nullptr, c.directory};
    request.searchPath = c.searchPath;
    int error = 0;
    EXPECT_EQ(SpawnProcess(request, &error), -1) << c.program;
    EXPECT_EQ(error, c.error) << c.program;
  }
}

TEST(ProcessSpawner, TheChildGetsItsEnvironmentFolderGroupAndDescriptors) {
  CTestFolder folder;
  int error = 0;
  char variable[] = "TARNWICK_SPAWN=yes";
  char* envp[] = {variable, nullptr};
  SpawnRequest request{};
  request.envp = envp;
  request.directory = folder.Path().c_str();
  // The shell's pwd -P prints the path with links resolved, so the expected folder is resolved the
  // same way.
  char* real = realpath(folder.Path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  std::string script =
      "test \"$TARNWICK_SPAWN\" = yes && test \"$(pwd -P)\" = '" + std::string(real) + "'";
  free(real);
  pid_t pid = RunShell(script, request, &error);
  ASSERT_GT(pid, 0) << error;
  EXPECT_EQ(ExitStatus(pid), 0);

  // A descriptor of ours that does not close on exec reaches the child unless it is closed.
  int inherited = open("/dev/null", O_RDONLY);
  // A number below 3 would be a standard stream, which the probe could not tell from the child's
  // own.
  ASSERT_GE(inherited, 3);
  std::string probe = "test -e /proc/self/fd/" + std::to_string(inherited);
  pid = RunShell(probe, SpawnRequest{}, &error);
  EXPECT_EQ(ExitStatus(pid), 0);
  SpawnRequest closing{};
  closing.closeDescriptors = true;
  pid = RunShell(probe, closing, &error);
  EXPECT_EQ(ExitStatus(pid), 1);
  close(inherited);

  SpawnRequest grouped{};
  grouped.newProcessGroup = true;
  pid = RunShell("sleep 30", grouped, &error);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(getpgid(pid), pid);
  // Killing it avoids the 30-second wait, and ExitStatus then gives -1 because a signal ended it.
  kill(pid, SIGKILL);
  EXPECT_EQ(ExitStatus(pid), -1);
}

}  // namespace
