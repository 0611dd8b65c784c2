/*
 * Starts processes from Windows command lines and checks waiting, exit codes, working folder,
 * opening by process id and the splitting of the line into arguments. Handles from the Start
 * helper go to WaitForSingleObject and GetExitCodeProcess and are closed by the test that asked
 * for them.
 */
#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace {

// Takes the line by value because CreateProcess is given a writable buffer. Returns null when
// nothing was started; otherwise the caller must close the handle.
HANDLE Start(std::string line, LPCSTR directory = nullptr) {
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE,
                     CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, directory, &startup,
                     &info))
    return nullptr;
  EXPECT_NE(info.dwProcessId, 0u);
  return info.hProcess;
}

TEST(Processes, WaitGivesExitStatus) {
  HANDLE process = Start("/bin/sh -c \"exit 3\"");
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(CloseHandle(process));
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_FAILED);
}

TEST(Processes, TimeoutThenEnd) {
  HANDLE process = Start("sleep 0.3");  // found on PATH
  ASSERT_NE(process, nullptr);
  // Ten milliseconds are far less than the sleep of 0.3 seconds, so the wait times out and the
  // exit code reads STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(process, 10), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
  CloseHandle(process);
}

TEST(Processes, ArgumentsDirectoryAndNoShell) {
  CTestFolder folder;
  // The path reaches the program as it stands: no shell sees the ';'.
  std::string line = "/bin/sh -c \"pwd > out; printf '%s|' \\\"$@\\\" >> out\" sh a;b \"c d\"";
  // The script's $0 is sh, and "$@" is a;b and c d. It prints both followed by a bar, so the file
  // shows that the semicolon and the quoted blank came through in single arguments.
  HANDLE process = Start(line, folder.Path().c_str());
  ASSERT_NE(process, nullptr);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  EXPECT_EQ(ReadText(folder.File("out")), folder.Path() + "\na;b|c d|");
}

TEST(Processes, MissingProgramFails) {
  EXPECT_EQ(Start("/no/such/program arg"), nullptr);
  EXPECT_EQ(Start("no-such-program-anywhere"), nullptr);
  EXPECT_EQ(Start(""), nullptr);
}

TEST(Processes, OpenedByPid) {
  HANDLE started = Start("sleep 0.1");
  ASSERT_NE(started, nullptr);
  HANDLE opened = OpenProcessHandle(static_cast<pid_t>(GetProcessId(started)));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(WaitForSingleObject(opened, INFINITE), WAIT_OBJECT_0);
  CloseHandle(opened);
  CloseHandle(started);
}

// Backslashes are halved only before a quote: two inside a\\b stay two, while two before the
// closing quote of "x\\" leave one. A doubled quote inside quotes stands for one quote.
TEST(Processes, CommandLineSplitting) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog   a\tb  ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" %1", {"C:\\Program Files\\x.exe", "%1"}},
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\b \\\"q\\\" \"x\\\\\"", {"p", "a\\\\b", "\"q\"", "x\\"}},
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
      {"p /tmp/my file.doc", {"p", "/tmp/my", "file.doc"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    char** argv = nullptr;
    int argc = SplitCommandLine(c.line, &argv);
    std::vector<std::string> got(argv, argv + argc);
    EXPECT_EQ(got, c.args) << c.line;
    FreeCommandLineArgs(argv);
  }
}

}  // namespace
