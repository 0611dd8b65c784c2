/*
 * Starts programs and follows them through kernel-object handles that wrap a pid. CreateProcess
 * splits the command line, resolves the program and hands both to SpawnProcess, while
 * OpenProcessHandle wraps a pid that already exists. Both end in a CProcessObject, and waits and
 * exit code queries go through its Ended method. Ended remembers the result, because waitpid gives
 * a child's status only once. A process that is not our child can only be probed for existence, so
 * its exit code stays 0.
 */
#include "platform/kernel/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel_object.h"
#include "platform/kernel/process_spawner.h"

namespace {

class CProcessObject : public CKernelObject {
 public:
  CProcessObject(pid_t pid, bool child) : CKernelObject(kProcess), m_pid(pid), m_bChild(child) {}
  ~CProcessObject() override {
    if (m_pidfd >= 0) close(m_pidfd);
  }

  // Looks once (blocking when `block`) whether the process has ended.
  bool Ended(bool block) {
    // Keeps two threads from calling waitpid for the same child, where the second would get ECHILD
    // and miss the status.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bEnded) return true;
    if (m_bChild) {
      int status = 0;
      pid_t got;
      while ((got = waitpid(m_pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
      }
      if (got == m_pid) {
        // A normal exit keeps its own status; a child killed by signal 9 gives 128 + 9 = 137.
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_bEnded = true;
        return true;
      }
      // Only WNOHANG answers 0: the child is still running.
      if (got == 0) return false;
      // Reaped elsewhere (a child watch of the desktop toolkit): watch it like any process.
      m_bChild = false;
    }
    // Signal 0 only tests whether the pid exists. EPERM means it does exist but belongs to another
    // user, so ESRCH alone counts as ended.
    if (kill(m_pid, 0) != 0 && errno == ESRCH) {
      m_bEnded = true;
      return true;
    }
    return false;
  }

  pid_t m_pid;
  std::mutex m_lock;
  // True while waitpid can answer for this pid; Ended clears it when the child turns out to be
  // reaped elsewhere.
  bool m_bChild;
  bool m_bEnded = false;
  DWORD m_exitCode = 0;
  // Set only by OpenProcessHandle for a process that is not our child. While it is -1, timed waits
  // sleep between probes instead of polling.
  int m_pidfd = -1;
};

CProcessObject* ProcessOf(HANDLE handle) {
  return static_cast<CProcessObject*>(LookupKernelObject(handle, CKernelObject::kProcess));
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  // The regular file test matters because directories also carry execute permission.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    // An empty PATH entry, which shells take for the current directory, is skipped.
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

void SplitArguments(const char* line, std::vector<std::string>& args) {
  const char* p = line;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (*p && blank(*p)) ++p;
  if (!*p) return;
  // The program name: quotes delimit it, backslashes are plain.
  std::string first;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') first += *p++;
    if (*p == '"') ++p;
  } else {
    while (*p && !blank(*p)) first += *p++;
  }
  args.push_back(first);
  for (;;) {
    while (*p && blank(*p)) ++p;
    if (!*p) return;
    std::string arg;
    bool quoted = false;
    while (*p && (quoted || !blank(*p))) {
      if (*p == '\\') {
        size_t slashes = 0;
        while (*p == '\\') ++slashes, ++p;
        if (*p == '"') {
          // Before a quote each pair of backslashes gives one, and an odd one left over makes the
          // quote literal. Three backslashes and a quote give a backslash and a quote character;
          // two give one backslash, and the quote is left for the next turn to toggle quoting.
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg += '"';
            ++p;
          }
        } else {
          // Backslashes with no quote after them stay as they are, so C:\dir needs no doubling.
          arg.append(slashes, '\\');
        }
      } else if (*p == '"') {
        // Inside quotes a doubled quote is one literal quote and the quoted part goes on. Reading
        // p[1] is in bounds, since at worst it is the final NUL.
        if (quoted && p[1] == '"') {
          arg += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        arg += *p++;
      }
    }
    // Added even when empty, so a bare pair of quotes passes an empty argument. An unclosed quote
    // runs to the end of the line.
    args.push_back(arg);
  }
}

}  // namespace

int SplitCommandLine(LPCSTR commandLine, char*** argv) {
  std::vector<std::string> args;
  SplitArguments(commandLine ? commandLine : "", args);
  // The trailing parentheses zero the array, so it ends in null from the start and
  // FreeCommandLineArgs can release a partly filled one.
  char** out = new (std::nothrow) char*[args.size() + 1]();
  if (!out) {
    *argv = nullptr;
    return 0;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    out[i] = new (std::nothrow) char[args[i].size() + 1];
    if (!out[i]) {
      FreeCommandLineArgs(out);
      *argv = nullptr;
      return 0;
    }
    std::memcpy(out[i], args[i].c_str(), args[i].size() + 1);
  }
  *argv = out;
  return static_cast<int>(args.size());
}

void FreeCommandLineArgs(char** argv) {
  if (!argv) return;
  for (char** p = argv; *p; ++p) delete[] * p;
  delete[] argv;
}

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, void* processAttributes,
                   void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation) {
  if (processInformation) std::memset(processInformation, 0, sizeof *processInformation);
  std::vector<std::string> args;
  SplitArguments(commandLine ? commandLine : "", args);
  // With no command line the application name also serves as argv[0].
  if (applicationName && *applicationName && args.empty()) args.push_back(applicationName);
  if (args.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string program =
      FindProgram(applicationName && *applicationName ? applicationName : args[0]);
  // FindProgram returns a name containing '/' untested, so the check is needed here for that case.
  if (program.empty() || !IsExecutableFile(program)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Everything the child needs is made before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until SpawnProcess
  // returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (environment) {
    // Steps from entry to entry over each NUL; the empty text that ends the block stops the loop.
    for (char* entry = static_cast<char*>(environment); *entry; entry += std::strlen(entry) + 1)
      envp.push_back(entry);
    envp.push_back(nullptr);
  }
  SpawnRequest request{program.c_str(), argv.data(), environment ? envp.data() : nullptr,
                       currentDirectory};
  request.newProcessGroup = creationFlags & CREATE_NEW_PROCESS_GROUP;
  int error = 0;
  pid_t pid = SpawnProcess(request, &error);
  if (pid < 0) {
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
  }
  auto* object = new (std::nothrow) CProcessObject(pid, true);
  if (!object) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  HANDLE handle = RegisterKernelObject(object);
  if (!handle) return FALSE;
  if (processInformation) {
    processInformation->hProcess = handle;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
  } else {
    CloseHandle(handle);
  }
  return TRUE;
}

HANDLE OpenProcessHandle(pid_t pid) {
  // For waitpid and kill, zero and negative pids mean process groups or every process, so they are
  // refused.
  if (pid <= 0) return nullptr;
  // A child of ours answers waitpid; any other process only the liveness probe.
  int status = 0;
  pid_t got = waitpid(pid, &status, WNOHANG);
  // 0 is a child still running and pid one that has just ended; -1 means there is no such child of
  // ours.
  bool child = got == 0 || got == pid;
  auto* object = new (std::nothrow) CProcessObject(pid, child);
  if (!object) return nullptr;
  // The call above has already reaped this child, so its status must be stored now; a later
  // waitpid could not get it again.
  if (got == pid) {
    object->m_bEnded = true;
    object->m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else if (!child) {
    // If the call fails, m_pidfd becomes -1 and waits fall back to sleeping.
    object->m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  }
  return RegisterKernelObject(object);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  CProcessObject* process = ProcessOf(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (milliseconds == INFINITE && process->m_bChild) {
    process->Ended(true);
    return WAIT_OBJECT_0;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // Tested before the deadline, so a timeout of 0 still looks once and reports a process that
    // has ended.
    if (process->Ended(false)) return WAIT_OBJECT_0;
    auto now = std::chrono::steady_clock::now();
    if (milliseconds != INFINITE && now >= deadline) return WAIT_TIMEOUT;
    int slice = 20;
    if (milliseconds != INFINITE) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      // duration_cast rounds down, so 1 is added: with 0.4 ms left the count is 0 and the slice 1
      // ms, which avoids spinning until the deadline.
      if (left < slice) slice = static_cast<int>(left) + 1;
    }
    // A pidfd becomes readable when its process ends, which cuts the slice short; the next pass
    // through Ended makes the decision.
    if (process->m_pidfd >= 0) {
      pollfd watch{process->m_pidfd, POLLIN, 0};
      poll(&watch, 1, slice);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
  }
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  CProcessObject* object = ProcessOf(process);
  if (!object || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->Ended(false) ? object->m_exitCode : STILL_ACTIVE;
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  CProcessObject* object = ProcessOf(process);
  return object ? static_cast<DWORD>(object->m_pid) : 0;
}
