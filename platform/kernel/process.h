// Processes: handles wrap a pid; WaitForSingleObject waits for the process to end.
#pragma once

#include <sys/types.h>

#include "platform/kernel/handle.h"
#include "platform/types.h"

#define CREATE_NEW_CONSOLE 0x00000010u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u

struct STARTUPINFO {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
typedef STARTUPINFO* LPSTARTUPINFO;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // always null: there is no separate thread object
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// Starts a program without a shell. With a null `applicationName` the program is the first word
// of `commandLine`; the line is split into arguments by the Windows C runtime's rules (blanks
// separate, double quotes group, backslashes escape only before quotes). A program name without
// '/' is searched on PATH. `environment` null inherits ours, else a block of NUL-ended
// "NAME=value" texts ended by an empty one; `currentDirectory` null keeps ours.
// CREATE_NEW_PROCESS_GROUP puts the child in a process group of its own. FALSE when the program
// cannot be started.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, void* processAttributes,
                   void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);

// A process handle for a pid started by other means (the desktop backend's launches). A child of
// ours is reaped; any other process is watched until it ends.
HANDLE OpenProcessHandle(pid_t pid);

// WAIT_OBJECT_0 once the process has ended, WAIT_TIMEOUT when `milliseconds` passed first,
// WAIT_FAILED for a handle that is not a process.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// STILL_ACTIVE while running; the exit status (128 + signal when killed) afterwards.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);

// Splits a command line by the Windows C runtime's rules; answers the number of arguments.
int SplitCommandLine(LPCSTR commandLine, char*** argv);
void FreeCommandLineArgs(char** argv);
