/*
 * Takes an application object through AfxWinMain and checks the command line it sees, its exit
 * code and the caption of its message box. Constructing a CWinApp makes it the current application
 * and destroying it clears that again, so the two apps live in separate scopes, one after the
 * other. The backend is installed before either runs.
 */
#include "platform/user/win_app.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/module_handle.h"
#include "platform/user/message_box.h"
#include "platform/user/scripted_ui_backend.h"
#include "tests/support/test_folder.h"

namespace {

class CTestApp : public CWinApp {
 public:
  explicit CTestApp(LPCSTR name) : CWinApp(name) {}
  // Copies what the framework has set up by this point, for the test to check later. Returning
  // FALSE skips the message loop, so the run goes straight to ExitInstance(), whose 7 becomes the
  // result of AfxWinMain.
  BOOL InitInstance() override {
    m_strSeen = m_lpCmdLine;
    m_bInstance = m_hInstance == AfxGetInstanceHandle();
    AfxMessageBox("Operation Canceled", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  int ExitInstance() override { return 7; }
  std::string m_strSeen;
  bool m_bInstance = false;
};

TEST(WinApp, RunsInitAndExitWithTheCommandLine) {
  CTestFolder folder;
  // One "ok" for the message box of each app.
  WriteText(folder.File("script"), "ok\nok\n");
  CScriptedUiBackend backend(folder.File("script").c_str(), folder.File("log").c_str());
  SetUiBackend(&backend);
  {
    CTestApp app(nullptr);  // no name: the program's
    // The program path is left out of the command line and the other arguments are joined by a
    // blank, giving "/tmp/a b.ubx". The last part of the path supplies the caption "ubx", because
    // this app has no name.
    const char* argv[] = {"/usr/bin/ubx", "/tmp/a", "b.ubx"};
    EXPECT_EQ(AfxWinMain(3, const_cast<char**>(argv)), 7);
    EXPECT_EQ(app.m_strSeen, "/tmp/a b.ubx");
    EXPECT_TRUE(app.m_bInstance);
    EXPECT_EQ(AfxGetApp(), &app);
  }
  {
    CTestApp app("Tarnwick Quillbox");
    const char* argv[] = {"/usr/bin/ubx"};
    AfxWinMain(1, const_cast<char**>(argv));
    EXPECT_EQ(app.m_strSeen, "");
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
  SetUiBackend(nullptr);
  std::string log = ReadText(folder.File("log"));
  EXPECT_NE(log.find("\"caption\":\"ubx\",\"text\":\"Operation Canceled\",\"style\":48"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"caption\":\"Tarnwick Quillbox\""), std::string::npos) << log;
}

}  // namespace
