/*
 * Drives the writer through Begin, Write and then Commit, Abandon or plain destruction, and judges
 * each outcome from the disk: the destination's content and the exact list of names in a scratch
 * folder. A leftover partial file shows up as an extra name in that list. The signal cases run in
 * a forked child, because there the process itself has to die or change its signal handling, and
 * the parent inspects the folder afterwards.
 */
#include "mail/twcrypn/safe_file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/mail/twcrypn/twcrypn_test_support.h"
#include "tests/mail/twcrypn/zip_builder.h"

namespace {

std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(CSafeFileWriter, ReplacesTheDestinationOnlyOnCommit) {
  CScratchFolder scratch;
  std::string target = scratch / "out.txt";
  WriteBytes(target, {'o', 'l', 'd'});
  {
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Begin(target, 0600, false));
    ASSERT_TRUE(writer.Write("new data", 8));
    // While writing, the old file is intact and the partial one hidden beside it.
    EXPECT_EQ(Text(ReadAll(target)), "old");
    // rfind with position 0 is a starts-with test: the partial file must sit in the destination's
    // own folder under a name beginning with a dot.
    EXPECT_EQ(writer.PartialPath().rfind(scratch.Path() + "/.", 0), 0u);
    ASSERT_TRUE(writer.Commit());
  }
  EXPECT_EQ(Text(ReadAll(target)), "new data");
  EXPECT_EQ(ListTree(scratch.Path()), std::vector<std::string>{"out.txt"});
}

TEST(CSafeFileWriter, AbandonedOrDestroyedWritesLeaveNothing) {
  CScratchFolder scratch;
  std::string target = scratch / "out.txt";
  WriteBytes(target, {'o', 'l', 'd'});
  {
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Begin(target, 0600, false));
    ASSERT_TRUE(writer.Write("half", 4));
    writer.Abandon();
  }
  {
    // No Abandon here, so the destructor alone has to clean up. Since fresh.txt did not exist
    // before, neither it nor a partial file may appear in the list.
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Begin(scratch / "fresh.txt", 0600, false));
    ASSERT_TRUE(writer.Write("half", 4));
  }
  EXPECT_EQ(ListTree(scratch.Path()), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(Text(ReadAll(target)), "old");
}

TEST(CSafeFileWriter, ALinkAtTheDestinationIsReplacedNotFollowed) {
  CScratchFolder scratch;
  std::string victim = scratch / "victim.txt";
  WriteBytes(victim, {'k', 'e', 'e', 'p'});
  std::string target = scratch / "link.txt";
  ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0);
  CSafeFileWriter writer;
  ASSERT_TRUE(writer.Begin(target, 0640, false));
  ASSERT_TRUE(writer.Write("x", 1));
  ASSERT_TRUE(writer.Commit());
  struct stat info {};
  // lstat looks at the name itself; stat would follow a surviving link and report a regular file,
  // hiding the failure.
  ASSERT_EQ(lstat(target.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(Text(ReadAll(victim)), "keep");
}

TEST(CSafeFileWriter, AFolderAtTheDestinationFailsTheCommitAndLeavesNoPartialFile) {
  CScratchFolder scratch;
  std::string target = scratch / "taken";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  CSafeFileWriter writer;
  // Begin succeeds although a folder holds the name; the conflict surfaces only in Commit. A
  // missing parent folder, tried last with the same writer, already fails in Begin.
  ASSERT_TRUE(writer.Begin(target, 0600, false));
  ASSERT_TRUE(writer.Write("x", 1));
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(ListTree(scratch.Path()), std::vector<std::string>{"taken"});
  EXPECT_FALSE(writer.Begin(scratch / "missing-folder/file", 0600, false));
}

// Runs `body` in a child process; its wait status.
template <typename Body>
int InChild(Body body) {
  pid_t child = fork();
  // _exit skips the destructors of objects the child inherited, such as the parent's
  // CScratchFolder, and the test runner's exit work. The locals of `body` are still destroyed when
  // it returns.
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(CSafeFileWriter, AnEndingSignalRemovesThePartialFileAndStillEndsTheProcess) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    CScratchFolder scratch;
    std::string target = scratch / "out.txt";
    WriteBytes(target, {'o', 'l', 'd'});
    int status = InChild([&] {
      CSafeFileWriter writer;
      if (!writer.Begin(target, 0600, false) || !writer.Write("half", 4)) return 1;
      kill(getpid(), signal);
      return 2;  // not reached: the signal ends the process
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
    EXPECT_EQ(ListTree(scratch.Path()), std::vector<std::string>{"out.txt"}) << signal;
    EXPECT_EQ(Text(ReadAll(target)), "old");
  }
}

// Does nothing when called; the test needs only its address, as a disposition that is neither the
// default nor ignoring.
void CountSignal(int) {}

// The program's own dispositions are left as they were found, and are back after the write.
TEST(CSafeFileWriter, SignalDispositionsOfTheProgramAreKept) {
  CScratchFolder scratch;
  int status = InChild([&] {
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, CountSignal);
    CSafeFileWriter writer;
    if (!writer.Begin(scratch / "out.txt", 0600, false)) return 1;
    // signal() returns the previous disposition but also installs a new one, so each probe passes
    // the value it expects to find and changes nothing when the check holds.
    if (signal(SIGHUP, SIG_IGN) != SIG_IGN) return 2;  // still ignored while writing
    kill(getpid(), SIGHUP);
    if (!writer.Commit()) return 3;
    if (signal(SIGINT, CountSignal) != CountSignal) return 4;
    if (signal(SIGTERM, SIG_DFL) != SIG_DFL) return 5;
    return 0;
  });
  // The exit code names the step that failed. The printed value is the raw wait status, so on
  // Linux code 3 shows as 768.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ListTree(scratch.Path()), std::vector<std::string>{"out.txt"});
}

}  // namespace
