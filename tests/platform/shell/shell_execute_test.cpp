/*
 * Opens files and fetches icons through the shell functions, using a private registry file, a
 * script that records how it was started and a desktop object that records what it was asked. A
 * lookup goes from the extension to the class "testfile" and on to its open command or icon;
 * without an association it falls to the desktop set by SetDesktopShell. Associate writes the
 * registry side and Info builds the request, both relying on the paths and environment that SetUp
 * prepares.
 */
#include "platform/shell/shell_execute.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/process.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop_shell.h"
#include "platform/shell/icon.h"
#include "platform/shell/shell_icons.h"
#include "platform/user/window_styles.h"

namespace {

// A file that cannot be opened gives "", so a missing record shows up as a failed comparison.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A desktop that records what it was asked, standing in for GIO.
class CRecordingDesktop : public CDesktopShell {
 public:
  // A pid of 0 says that no process was started here, which is why the caller then expects a null
  // hProcess.
  BOOL LaunchDefaultApplication(LPCSTR path, LPCSTR, pid_t* pid) override {
    m_strLaunched = path;
    *pid = 0;
    return m_bCanLaunch;
  }
  // This icon name differs from the one in ProgramIcon, so a test can tell which route was taken.
  HICON FileTypeIcon(LPCSTR path) override {
    m_strTypeAsked = path;
    return CreateShellIcon("x-office-document", nullptr);
  }
  HICON ProgramIcon(LPCSTR program) override {
    m_strProgramAsked = program;
    return CreateShellIcon("program-icon", nullptr);
  }
  bool m_bCanLaunch = true;
  std::string m_strLaunched, m_strTypeAsked, m_strProgramAsked;
};

class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/shell-execute-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    setenv("TARNWICK_REGISTRY", (m_dir + "/registry").c_str(), 1);
    m_recorder = m_dir + "/recorder.sh";
    m_record = m_dir + "/record.txt";
    // The script writes its folder and one line per argument, so a path split at a space would
    // show as two lines. It writes to a .tmp file and renames it, so the record appears complete
    // or not at all. The sleep keeps the process alive a little longer for the wait.
    std::ofstream(m_recorder)
        << "#!/bin/sh\n{ echo \"cwd $(pwd)\"; for a; do echo \"arg $a\"; done; } > '" << m_record
        << ".tmp'\nmv '" << m_record << ".tmp' '" << m_record << "'\nsleep 0.2\n";
    chmod(m_recorder.c_str(), 0755);
    m_file = m_dir + "/my report.pdf";
    std::ofstream(m_file) << "%PDF-1.4\n";
  }
  void TearDown() override {
    // The desktop is a local of the test body and is already destroyed here, so the pointer must
    // be dropped.
    SetDesktopShell(nullptr);
    unsetenv("TARNWICK_REGISTRY");
    std::system(("rm -rf '" + m_dir + "'").c_str());
  }
  // Two steps: the extension's default value names the class, and the class holds the command.
  // Every call reuses "testfile", so a later command replaces the earlier one.
  void Associate(const char* extension, const std::string& command) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, extension, REG_SZ, "testfile", 8), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "testfile\\shell\\open\\command", REG_SZ,
                          command.c_str(), static_cast<DWORD>(command.size())),
              ERROR_SUCCESS);
  }
  // The result borrows pointers from file and m_dir, so the string passed in must outlive its use.
  // The default mask asks for a process handle, which the caller has to close.
  SHELLEXECUTEINFO Info(const std::string& file, ULONG mask = SEE_MASK_NOCLOSEPROCESS) {
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.lpDirectory = m_dir.c_str();
    info.nShow = SW_SHOW;
    return info;
  }

  std::string m_dir, m_recorder, m_record, m_file;
};

TEST_F(ShellExecuteTest, RegisteredCommandGetsThePathAsOneArgumentAndAProcessToWaitFor) {
  Associate(".pdf", "\"" + m_recorder + "\" --view \"%1\"");
  CRecordingDesktop desktop;
  SetDesktopShell(&desktop);
  SHELLEXECUTEINFO info = Info(m_file);
  ASSERT_TRUE(ShellExecuteEx(&info));
  ASSERT_NE(info.hProcess, nullptr);
  // By the ShellExecute convention a value above 32 means success; the SE_ERR codes lie below
  // that.
  EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
  // The record is complete once the script has ended, so the wait must come before reading it.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  EXPECT_EQ(ReadText(m_record), "cwd " + m_dir + "\narg --view\narg " + m_file + "\n");
  EXPECT_TRUE(desktop.m_strLaunched.empty());  // our registry comes first
}

TEST_F(ShellExecuteTest, WithoutAssociationTheDesktopDecides) {
  CRecordingDesktop desktop;
  SetDesktopShell(&desktop);
  SHELLEXECUTEINFO info = Info(m_file);
  ASSERT_TRUE(ShellExecuteEx(&info));
  EXPECT_EQ(desktop.m_strLaunched, m_file);
  EXPECT_EQ(info.hProcess, nullptr);  // handed over without a process of ours

  desktop.m_bCanLaunch = false;
  // Built afresh because the first call has filled in result fields.
  info = Info(m_file);
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), SE_ERR_NOASSOC);
}

TEST_F(ShellExecuteTest, FailuresAreReportedNotStarted) {
  struct FailCase {
    const char* what;
    std::string command;  // registered for ".pdf"; empty: none
    std::string file;
    const char* verb;
    DWORD size;
    intptr_t seError;
  };
  const FailCase cases[] = {
      {"missing program", m_dir + "/no-such-program %1", m_file, "open", sizeof(SHELLEXECUTEINFO),
       SE_ERR_FNF},
      {"missing file", m_recorder + " %1", m_dir + "/gone.pdf", "open", sizeof(SHELLEXECUTEINFO),
       SE_ERR_FNF},
      {"other verb", m_recorder + " %1", m_file, "print", sizeof(SHELLEXECUTEINFO), SE_ERR_NOASSOC},
      {"no desktop", "", m_file, "open", sizeof(SHELLEXECUTEINFO), SE_ERR_NOASSOC},
      {"bad size", m_recorder + " %1", m_file, "open", 60, SE_ERR_FNF},
  };
  for (const FailCase& c : cases) {
    // Removes the association of the previous case, so that "no desktop" really finds none. The
    // result is ignored, as the first round has nothing to delete.
    RegDeleteKey(HKEY_CLASSES_ROOT, ".pdf");
    if (!c.command.empty()) Associate(".pdf", c.command);
    SHELLEXECUTEINFO info = Info(c.file);
    info.lpVerb = c.verb;
    info.cbSize = c.size;
    EXPECT_FALSE(ShellExecuteEx(&info)) << c.what;
    EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), c.seError) << c.what;
    EXPECT_EQ(info.hProcess, nullptr) << c.what;
  }
  // Several of the commands name the recorder, so a record would mean that a refused request was
  // started after all.
  EXPECT_NE(access(m_record.c_str(), F_OK), 0);
}

TEST_F(ShellExecuteTest, IconsFromDefaultIconThenOpenCommandThenTheDesktop) {
  CRecordingDesktop desktop;
  SetDesktopShell(&desktop);
  std::string path = m_dir + "/ubxA1B2.pdf";
  // The path is copied into a writable, terminated buffer because the function takes a non-const
  // string.
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  // Starts at 7 so that the 0 expected below proves the function wrote it.
  WORD index = 7;

  HICON icon = ExtractAssociatedIcon(nullptr, buffer.data(), &index);  // nothing registered
  EXPECT_EQ(index, 0);
  EXPECT_STREQ(GetIconThemeName(icon), "x-office-document");
  EXPECT_EQ(desktop.m_strTypeAsked, path);
  DestroyIcon(icon);

  // The command's arguments must be cut off: the desktop is asked about "/usr/bin/some-viewer"
  // alone.
  Associate(".pdf", "/usr/bin/some-viewer --flag %1");
  icon = ExtractAssociatedIcon(nullptr, buffer.data(), &index);
  EXPECT_STREQ(GetIconThemeName(icon), "program-icon");
  EXPECT_EQ(desktop.m_strProgramAsked, "/usr/bin/some-viewer");
  DestroyIcon(icon);

  // The open command is still registered, so getting this name shows that DefaultIcon takes
  // precedence. The length 15 is that of "application-pdf".
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "testfile\\DefaultIcon", REG_SZ, "application-pdf", 15),
            ERROR_SUCCESS);
  icon = ExtractAssociatedIcon(nullptr, buffer.data(), &index);
  EXPECT_STREQ(GetIconThemeName(icon), "application-pdf");
  EXPECT_EQ(ShellIconName(icon), "application-pdf");
  DestroyIcon(icon);

  EXPECT_EQ(ExtractIcon(nullptr, "/usr/bin/some-viewer", 1), nullptr);  // one icon per program
  // Index 0 is valid, but with no desktop set there is nobody to supply the icon.
  SetDesktopShell(nullptr);
  EXPECT_EQ(ExtractIcon(nullptr, "/usr/bin/some-viewer", 0), nullptr);
}

}  // namespace
