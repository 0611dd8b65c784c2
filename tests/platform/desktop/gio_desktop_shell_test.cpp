/*
 * Exercises the GIO desktop shell against a private desktop setup: launching a file's default
 * application, and finding icons for file types and programs. The suite setup writes a launcher, a
 * type association and a recorder script once, and the tests share these through static members.
 * The script writes down its process id, working folder and arguments, which the launch test then
 * compares with what it asked for.
 */
#include "platform/desktop/gio_desktop_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/shell/icon.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A private XDG data and config folder, set before GIO reads either (GIO keeps what it read for
// the process), in which a recording program is the default application for plain text.
class GioDesktopShellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/gio-shell-XXXXXX";
    if (!mkdtemp(pattern)) FAIL() << "no temporary folder";
    m_dir = pattern;
    mkdir((m_dir + "/data").c_str(), 0755);
    mkdir((m_dir + "/data/applications").c_str(), 0755);
    mkdir((m_dir + "/config").c_str(), 0755);
    mkdir((m_dir + "/files").c_str(), 0755);
    m_record = m_dir + "/record.txt";
    std::string recorder = m_dir + "/recorder.sh";
    // The record is written under a temporary name and then renamed, so record.txt never appears
    // half written. The script runs on for 0.3 seconds after that.
    std::ofstream(recorder) << "#!/bin/sh\n{ echo \"pid $$\"; echo \"cwd $(pwd)\"; for a; do echo "
                               "\"arg $a\"; done; } > '"
                            << m_record << ".tmp'\nmv '" << m_record << ".tmp' '" << m_record
                            << "'\nsleep 0.3\n";
    chmod(recorder.c_str(), 0755);
    // The launcher ties the recorder to text/plain and gives it an icon name of its own, which the
    // program icon test looks for. %f is replaced by the file's path.
    std::ofstream(m_dir + "/data/applications/tarnwick-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder
        << " %f\nIcon=accessories-text-editor\nMimeType=text/plain;\n";
    std::ofstream(m_dir + "/config/mimeapps.list")
        << "[Default Applications]\ntext/plain=tarnwick-test-recorder.desktop\n";
    setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    m_recorder = recorder;
  }
  static void TearDownTestSuite() { std::system(("rm -rf '" + m_dir + "'").c_str()); }

  static inline std::string m_dir, m_record, m_recorder;
  CGioDesktopShell m_shell;
};

TEST_F(GioDesktopShellTest, DefaultApplicationStartsWithAPidThatCanBeWaitedFor) {
  // The spaces, semicolon and $(...) would be split or executed if the name ever went through a
  // shell. It has to arrive as one unchanged argument.
  std::string file = m_dir + "/files/my notes; $(touch pwned).txt";
  std::ofstream(file) << "hello\n";
  pid_t pid = 0;
  ASSERT_TRUE(m_shell.LaunchDefaultApplication(file.c_str(), (m_dir + "/files").c_str(), &pid));
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);  // our own child, not reaped behind our back
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string record = ReadText(m_record);
  // The script's own $$ must equal the returned pid, so the pid belongs to the program itself and
  // not to a helper that started it.
  EXPECT_NE(record.find("pid " + std::to_string(pid) + "\n"), std::string::npos) << record;
  EXPECT_NE(record.find("cwd " + m_dir + "/files\n"), std::string::npos) << record;
  EXPECT_NE(record.find("arg " + file + "\n"), std::string::npos) << record;
  // A shell expanding the name would have run touch in the working folder, which is where this
  // looks.
  EXPECT_NE(access((m_dir + "/files/pwned").c_str(), F_OK), 0);
}

TEST_F(GioDesktopShellTest, TypeWithoutApplicationIsNotLaunched) {
  std::string file = m_dir + "/files/data.tarnwick-unknown-type";
  // The length is given because the bytes contain a zero, at which a plain C string would end
  // after three.
  std::ofstream(file) << std::string("\x01\x02\x03\x00\xff", 5);
  // Starts at a nonzero value to show that a failed launch sets it to 0.
  pid_t pid = 77;
  EXPECT_FALSE(m_shell.LaunchDefaultApplication(file.c_str(), "", &pid));
  EXPECT_EQ(pid, 0);
  EXPECT_FALSE(m_shell.LaunchDefaultApplication("", "", &pid));
}

TEST_F(GioDesktopShellTest, FileTypeIconsComeFromTheIconTheme) {
  struct IconCase {
    const char* name;
    const char* theme;  // null: no icon or only the generic one
  };
  const IconCase cases[] = {
      {"Report.pdf", "x-office-document"}, {"letter.doc", "x-office-document"},
      {"notes.txt", "text-x-generic"},     {"picture.png", "image-x-generic"},
      {"blob.tarnwick-unknown", nullptr},
  };
  // An unknown type may give no icon at all or the generic one, since either is acceptable; a
  // known type must give the named icon with a readable image file.
  for (const IconCase& c : cases) {
    // The file need not exist: the temporary file the opener makes is empty anyway.
    std::string path = m_dir + "/files/" + c.name;
    HICON icon = m_shell.FileTypeIcon(path.c_str());
    if (c.theme) {
      ASSERT_NE(icon, nullptr) << c.name;
      EXPECT_STREQ(GetIconThemeName(icon), c.theme) << c.name;
      EXPECT_EQ(access(GetIconFilePath(icon), R_OK), 0) << c.name << " " << GetIconFilePath(icon);
    } else if (icon) {
      EXPECT_STREQ(GetIconThemeName(icon), "application-x-generic") << c.name;
    }
    DestroyIcon(icon);
  }
  EXPECT_EQ(m_shell.FileTypeIcon(""), nullptr);
}

TEST_F(GioDesktopShellTest, ProgramIconsFromTheirLaunchersOrGeneric) {
  HICON recorder = m_shell.ProgramIcon(m_recorder.c_str());
  ASSERT_NE(recorder, nullptr);
  EXPECT_STREQ(GetIconThemeName(recorder), "accessories-text-editor");
  DestroyIcon(recorder);

  // An executable that no launcher mentions falls back to the generic program icon, while a path
  // that doesn't exist gives null.
  std::string plain = m_dir + "/plain-tool";
  std::ofstream(plain) << "#!/bin/sh\n";
  chmod(plain.c_str(), 0755);
  HICON generic = m_shell.ProgramIcon(plain.c_str());
  ASSERT_NE(generic, nullptr);
  EXPECT_STREQ(GetIconThemeName(generic), "application-x-executable");
  DestroyIcon(generic);

  EXPECT_EQ(m_shell.ProgramIcon((m_dir + "/no-such-program").c_str()), nullptr);
  EXPECT_EQ(m_shell.ProgramIcon(""), nullptr);
}

}  // namespace
