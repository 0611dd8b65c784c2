/*
 * Opens a file in two stages. The extension leads through the registry to a command, which is
 * split into arguments and spawned; if either registry lookup yields nothing, the installed
 * desktop is asked to open the file. Both ways end in Started or Fail, which fill in the result
 * fields of the caller's record.
 */
#include "platform/shell/shell_execute.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/handle.h"
#include "platform/kernel/process.h"
#include "platform/kernel/process_spawner.h"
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

// Starts argv[0] (searched on PATH without a '/') in `directory`, with none of our descriptors
// (the module's folder locks among them) but the standard three.
pid_t Spawn(const std::vector<std::string>& args, const char* directory, int* error) {
  // These pointers refer to the strings in `args`, which must stay unchanged until SpawnProcess
  // returns.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  SpawnRequest request{argv[0], argv.data(), nullptr, directory};
  request.searchPath = true;
  request.closeDescriptors = true;
  return SpawnProcess(request, error);
}

// Returns FALSE so that a caller can report and leave in one statement.
BOOL Fail(LPSHELLEXECUTEINFO info, int seError, DWORD lastError) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(seError));
  SetLastError(lastError);
  return FALSE;
}

// A pid of 0 means the desktop started the file without a process to wait for; it still counts as
// success, with a null handle. A handle the caller did not ask for is closed here, since nobody
// else would know of it.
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
  // Cleared before any check, so hProcess is null after every failure below.
  info->hProcess = nullptr;
  if (info->cbSize != sizeof(SHELLEXECUTEINFO) || !info->lpFile || !*info->lpFile)
    return Fail(info, SE_ERR_FNF, ERROR_INVALID_PARAMETER);
  if (info->lpVerb && *info->lpVerb && strcasecmp(info->lpVerb, "open") != 0)
    return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  if (access(info->lpFile, F_OK) != 0) return Fail(info, SE_ERR_FNF, ERROR_FILE_NOT_FOUND);

  std::string type, command;
  std::string extension = ExtensionOf(info->lpFile);
  // For "notes.txt" this reads ".txt", giving a type such as "txtfile", then
  // "txtfile\shell\open\command". A type without an open command counts as unregistered and goes
  // to the desktop.
  bool registered = !extension.empty() && ReadClassesRootText("." + extension, &type) &&
                    ReadClassesRootText(type + "\\shell\\open\\command", &command);
  if (registered) {
    std::vector<std::string> args;
    // Once a command is registered, failing to parse or start it is final; the desktop is not
    // tried.
    if (!BuildAssociationArgv(command.c_str(), info->lpFile, &args))
      return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    if (info->lpParameters && *info->lpParameters) {
      char** extra = nullptr;
      int count = SplitCommandLine(info->lpParameters, &extra);
      // Each piece is copied into a std::string, so the split result can be freed before the
      // spawn.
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
