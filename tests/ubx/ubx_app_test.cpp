// The opener's helpers on their own: the temporary file name for the icon lookup and the icon of
// a registered program.
#include "ubx/ubx_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "platform/registry/registry.h"
#include "platform/shell/desktop_shell.h"
#include "platform/shell/icon.h"
#include "tests/support/test_files.h"
#include "ubx/ubx_dialog.h"

namespace {

class UbxAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ubx-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    setenv("TMPDIR", m_dir.c_str(), 1);
    setenv("TARNWICK_REGISTRY", (m_dir + "/registry").c_str(), 1);
  }
  void TearDown() override {
    SetDesktopShell(nullptr);
    RunCommand("rm -rf " + ShellQuote(m_dir));
  }
  std::string Listing() {
    return RunCommand("ls -A " + ShellQuote(m_dir) + " | grep -v '^registry'").output;
  }
  std::string m_dir;
};

TEST_F(UbxAppTest, TempNameIsTheUniqueNameWithTheExtensionReplaced) {
  struct NameCase {
    const char* ext;
    const char* suffix;  // what follows "ubx" and the four hex digits
  };
  const NameCase cases[] = {
      {"DOC", ".DOC"},
      {"tar-gz", ".tar-gz"},
      {"x/../../escape", ".x_______escape"},  // never a path out of the folder
      {"", "."},
  };
  for (const NameCase& c : cases) {
    std::string name(CUbxApp::MakeTempFileName(c.ext));
    std::smatch match;
    EXPECT_TRUE(std::regex_match(name, match, std::regex(m_dir + "/ubx[0-9A-F]{4}(.*)"))) << name;
    EXPECT_EQ(match.size() > 1 ? match[1].str() : "", c.suffix) << name;
    EXPECT_NE(access(name.c_str(), F_OK), 0) << name;  // made, not created
  }
  EXPECT_EQ(Listing(), "");  // the unique file GetTempFileName made is gone again

  setenv("TMPDIR", (m_dir + "/missing").c_str(), 1);
  EXPECT_TRUE(CUbxApp::MakeTempFileName("DOC").IsEmpty());
}

class CProgramIcons : public CDesktopShell {
 public:
  BOOL LaunchDefaultApplication(LPCSTR, LPCSTR, pid_t*) override { return FALSE; }
  HICON FileTypeIcon(LPCSTR) override { return nullptr; }
  HICON ProgramIcon(LPCSTR program) override {
    m_strAsked = program;
    return CreateShellIcon("program-icon", nullptr);
  }
  std::string m_strAsked;
};

TEST_F(UbxAppTest, RegistryIconIsTheFirstIconOfTheCommandsProgram) {
  CProgramIcons desktop;
  SetDesktopShell(&desktop);
  EXPECT_EQ(CUbxApp::GetIconFromRegistry(nullptr, ".doc"), nullptr);  // nothing registered

  RegSetValue(HKEY_CLASSES_ROOT, ".doc", REG_SZ, "docfile", 7);
  std::string command = "/opt/writer/bin/writer --open %1";
  RegSetValue(HKEY_CLASSES_ROOT, "docfile\\shell\\open\\command", REG_SZ, command.c_str(),
              command.size());
  HICON icon = CUbxApp::GetIconFromRegistry(nullptr, ".doc");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(desktop.m_strAsked, "/opt/writer/bin/writer");
  DestroyIcon(icon);

  // A command without a blank names no program to take an icon from.
  desktop.m_strAsked.clear();
  RegSetValue(HKEY_CLASSES_ROOT, "docfile\\shell\\open\\command", REG_SZ, "/opt/writer/bin/writer",
              22);
  EXPECT_EQ(CUbxApp::GetIconFromRegistry(nullptr, ".doc"), nullptr);
  EXPECT_EQ(desktop.m_strAsked, "");
}

TEST_F(UbxAppTest, RegistryIconOfATypeWithoutABlockOfItsOwn) {
  CProgramIcons desktop;
  SetDesktopShell(&desktop);
  RunCommand(
      "printf '[HKEY_CLASSES_ROOT\\\\.txt]\\n@=\"txtfile\"\\n\\n"
      "[HKEY_CLASSES_ROOT\\\\txtfile\\\\shell\\\\open\\\\command]\\n"
      "@=\"/path/to/program %%1\"\\n' > " +
      ShellQuote(m_dir + "/registry"));
  HICON icon = CUbxApp::GetIconFromRegistry(nullptr, ".txt");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(desktop.m_strAsked, "/path/to/program");
  DestroyIcon(icon);
}

TEST_F(UbxAppTest, OpenedFileIsRemovedOnlyAfterTheProcessItWasGivenTo) {
  std::string file = m_dir + "/opened.txt";
  auto makeFile = [&] { RunCommand("echo text > " + ShellQuote(file)); };
  auto startProcess = [] {
    char command[] = "/bin/sleep 0.2";
    STARTUPINFO startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    EXPECT_TRUE(CreateProcess(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process));
    return process.hProcess;
  };

  // Handed over without a process to wait for: the program may still be opening it, so it stays.
  makeFile();
  CUbxDlg handedOver(nullptr, "source.ubx", "opened.txt", nullptr, nullptr);
  handedOver.m_strOpenedPath = file.c_str();
  handedOver.WaitAndRemoveOpenedFile();
  EXPECT_EQ(access(file.c_str(), F_OK), 0);

  CUbxDlg launched(nullptr, "source.ubx", "opened.txt", nullptr, nullptr);
  launched.m_strOpenedPath = file.c_str();
  launched.m_hProcess = startProcess();
  launched.WaitAndRemoveOpenedFile();
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  EXPECT_EQ(launched.m_hProcess, nullptr);

  // Gone already by the time the program ended: nothing else is touched.
  CUbxDlg gone(nullptr, "source.ubx", "opened.txt", nullptr, nullptr);
  gone.m_strOpenedPath = file.c_str();
  gone.m_hProcess = startProcess();
  gone.WaitAndRemoveOpenedFile();
  EXPECT_EQ(Listing(), "");
}

}  // namespace
