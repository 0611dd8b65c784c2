// ShellExecuteEx "open": an association in our registry first (".ext" -> type ->
// "shell\open\command", the path one argument wherever %1 stands), else the desktop's default
// application for the file's type, started so that its process is known.
#pragma once

#include "platform/types.h"

#define SEE_MASK_CLASSNAME 0x00000001u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u

// hInstApp after a failure, as Windows gives them (above 32 means success).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#define ERROR_NO_ASSOCIATION 1155L

struct SHELLEXECUTEINFO {
  DWORD cbSize;  // sizeof(SHELLEXECUTEINFO)
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;  // null or "open"
  LPCSTR lpFile;
  LPCSTR lpParameters;  // further arguments, split as a command line; null for none
  LPCSTR lpDirectory;   // the program's working folder; null keeps ours
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  // With SEE_MASK_NOCLOSEPROCESS: the started program, or null when the file was handed to a
  // program without a process of ours to wait for. The caller closes it.
  HANDLE hProcess;
};
typedef SHELLEXECUTEINFO* LPSHELLEXECUTEINFO;

// TRUE when a program was started for the file. On failure hInstApp holds an SE_ERR_ code and
// GetLastError the reason.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);
