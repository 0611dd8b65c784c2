// The framework's application object: a program defines one object derived from CWinApp and
// calls AfxWinMain from main.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

class CWnd;

#define ID_HELP 0xE146

class CWinApp {
 public:
  // A null name: the program's file name without folder and extension.
  explicit CWinApp(LPCSTR appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // FALSE ends the program after ExitInstance.
  virtual BOOL InitInstance() { return TRUE; }
  // The program's exit status.
  virtual int ExitInstance() { return 0; }
  // Runs after a TRUE InitInstance; the default does nothing more and answers ExitInstance().
  virtual int Run() { return ExitInstance(); }
  virtual void OnHelp() {}

  HINSTANCE m_hInstance;
  LPCSTR m_lpCmdLine;  // the arguments after the program name (GetCommandLineArguments)
  LPCSTR m_pszAppName;
  CWnd* m_pMainWnd;

 private:
  CString m_strAppName;
};

CWinApp* AfxGetApp();
LPCSTR AfxGetAppName();

// The framework's start: records the command line, runs InitInstance and then ExitInstance (or
// Run), and answers the exit status.
int AfxWinMain(int argc, char** argv);
