#include "platform/shell/shell_execute.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/handle.h"
#include "platform/kernel/process.h"
#include "platform/registry/registry.h"
#include "platform/shell/classes_root.h"
#include "platform/shell/desktop_shell.h"
#include "platform/shell/shell_command.h"

namespace {

// The extension of the file's name (not of a folder), without the dot; empty when it has none.
std::string ExtensionOf(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const char* dot = strrchr(name, '.');
  return dot && dot[1] ? std::string(dot + 1) : std::string();
}

// Starts argv[0] (searched on PATH without a '/') in `directory`. A pipe that closes on exec tells
// the parent whether exec happened, so that a missing program fails here rather than later.
pid_t Spawn(const std::vector<std::string>& args, const char* directory, int* error) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = errno;
    return -1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *error = errno;
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (pid == 0) {
    // The program gets none of our descriptors (the module's folder locks among them) but the
    // standard three; the report pipe closes itself on exec.
    if (report[1] > 3) close_range(3, static_cast<unsigned>(report[1]) - 1, 0);
    close_range(static_cast<unsigned>(report[1]) + 1, ~0U, 0);
    int childError = 0;
    if (directory && *directory && chdir(directory) != 0) {
      childError = errno;
    } else {
      execvp(argv[0], argv.data());
      childError = errno;
    }
    ssize_t written = write(report[1], &childError, sizeof childError);
    (void)written;
    _exit(127);
  }
  close(report[1]);
  int childError = 0;
  ssize_t n;
  do {
    n = read(report[0], &childError, sizeof childError);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof childError)) {
    // The child is ours and has ended; reap it through a handle.
    HANDLE failed = OpenProcessHandle(pid);
    if (failed) {
      WaitForSingleObject(failed, INFINITE);
      CloseHandle(failed);
    }
    *error = childError;
    return -1;
  }
  return pid;
}

BOOL Fail(LPSHELLEXECUTEINFO info, int seError, DWORD lastError) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(seError));
  SetLastError(lastError);
  return FALSE;
}

BOOL Started(LPSHELLEXECUTEINFO info, pid_t pid) {
  HANDLE process = pid > 0 ? OpenProcessHandle(pid) : nullptr;
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
    info->hProcess = process;
  else if (process)
    CloseHandle(process);
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(33));
  return TRUE;
}

}  // namespace

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  if (info->cbSize != sizeof(SHELLEXECUTEINFO) || !info->lpFile || !*info->lpFile)
    return Fail(info, SE_ERR_FNF, ERROR_INVALID_PARAMETER);
  if (info->lpVerb && *info->lpVerb && strcasecmp(info->lpVerb, "open") != 0)
    return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  if (access(info->lpFile, F_OK) != 0) return Fail(info, SE_ERR_FNF, ERROR_FILE_NOT_FOUND);

  std::string type, command;
  std::string extension = ExtensionOf(info->lpFile);
  bool registered = !extension.empty() && ReadClassesRootText("." + extension, &type) &&
                    ReadClassesRootText(type + "\\shell\\open\\command", &command);
  if (registered) {
    std::vector<std::string> args;
    if (!BuildAssociationArgv(command.c_str(), info->lpFile, &args))
      return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    if (info->lpParameters && *info->lpParameters) {
      char** extra = nullptr;
      int count = SplitCommandLine(info->lpParameters, &extra);
      for (int i = 0; i < count; ++i) args.push_back(extra[i]);
      FreeCommandLineArgs(extra);
    }
    int error = 0;
    pid_t pid = Spawn(args, info->lpDirectory, &error);
    if (pid < 0)
      return Fail(info, error == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_FNF,
                  Win32ErrorFromErrno(error));
    return Started(info, pid);
  }

  CDesktopShell* desktop = GetDesktopShell();
  pid_t pid = 0;
  if (!desktop || !desktop->LaunchDefaultApplication(info->lpFile, info->lpDirectory, &pid))
    return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  return Started(info, pid);
}
