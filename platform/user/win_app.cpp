/*
 * Starts the program and keeps track of its application object. The CWinApp constructor registers
 * the object in g_pApp, so it must exist before AfxWinMain runs; without one the exit status is 1.
 */
#include "platform/user/win_app.h"

#include "platform/kernel/module_handle.h"
#include "platform/kernel/system_info.h"

namespace {

CWinApp* g_pApp = nullptr;

// "/opt/demo/tool.bin -x" gives "tool". Without a slash ReverseFind answers -1 and Mid starts at
// 0; a leading dot, as in ".tool", is kept.
CString ProgramTitle() {
  CString program = GetCommandLine();
  int blank = program.Find(' ');
  if (blank >= 0) program = program.Left(blank);
  program = program.Mid(program.ReverseFind('/') + 1);
  int dot = program.ReverseFind('.');
  return dot > 0 ? program.Left(dot) : program;
}

}  // namespace

CWinApp::CWinApp(LPCSTR appName)
    : m_hInstance(nullptr), m_lpCmdLine(""), m_pszAppName(nullptr), m_pMainWnd(nullptr) {
  if (appName) m_strAppName = appName;
  m_pszAppName = m_strAppName;
  g_pApp = this;
}

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }

LPCSTR AfxGetAppName() {
  if (g_pApp && g_pApp->m_pszAppName && *g_pApp->m_pszAppName) return g_pApp->m_pszAppName;
  // Static so that the returned pointer outlives the call; the next call that falls back here
  // overwrites it.
  static CString title;
  title = ProgramTitle();
  return title;
}

int AfxWinMain(int argc, char** argv) {
  SetCommandLine(argc, argv);
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  app->m_hInstance = AfxGetInstanceHandle();
  app->m_lpCmdLine = GetCommandLineArguments();
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
