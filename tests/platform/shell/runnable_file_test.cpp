/*
 * Writes small files into a temporary folder and checks which of them IsRunnableFile takes for
 * programs. A telling extension, telling first bytes or the execute bit is enough alone: the first
 * test varies the name, the second the content and mode.
 */
#include "platform/shell/runnable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class RunnableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/runnable-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& content, mode_t mode = 0644) {
    std::string path = m_dir + "/" + name;
    // The temporary stream closes at the end of this statement, before chmod sets the exact mode,
    // independent of the umask.
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
    return path;
  }
  std::string m_dir;
};

TEST_F(RunnableFileTest, WindowsProgramsInAnyLetterCaseAndLinuxLaunchers) {
  const char* runnable[] = {"setup.exe", "SETUP.EXE", "Setup.Exe",   "x.com",      "x.CoM",
                            "run.bat",   "run.BAT",   "app.desktop", "install.sh", "tool.AppImage"};
  for (const char* name : runnable)
    EXPECT_TRUE(IsRunnableFile(Write(name, "data").c_str())) << name;
  // Near misses: "exe" has no dot, "batch.bat.txt" ends in another extension, and ".combo" merely
  // begins like ".com".
  const char* shown[] = {"report.pdf",    "notes.txt", "exe",
                         "batch.bat.txt", "README",    "archive.combo"};
  for (const char* name : shown)
    EXPECT_FALSE(IsRunnableFile(Write(name, "plain text").c_str())) << name;
}

TEST_F(RunnableFileTest, ContentAndExecuteBitCountWhateverTheName) {
  EXPECT_TRUE(IsRunnableFile(Write("photo.jpg", "#!/bin/sh\necho hi\n").c_str()));
  // The literal is split because E is a hex digit and would otherwise join the \x7f escape.
  EXPECT_TRUE(IsRunnableFile(Write("photo2.jpg", std::string("\x7f"
                                                             "ELF\x02\x01",
                                                             6))
                                 .c_str()));
  EXPECT_TRUE(IsRunnableFile(Write("notes.txt", "plain", 0755).c_str()));
  EXPECT_FALSE(IsRunnableFile(Write("empty.txt", "").c_str()));
  EXPECT_FALSE(IsRunnableFile((m_dir + "/missing.txt").c_str()));
  EXPECT_FALSE(IsRunnableFile(m_dir.c_str()));  // a folder is not a program to run
  EXPECT_FALSE(IsRunnableFile(""));
  EXPECT_FALSE(IsRunnableFile(nullptr));
}

}  // namespace
