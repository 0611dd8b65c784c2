// Whole runs of build/bin/ubx with the real module and the scripted UI backend, each in a folder
// of its own: registry, module configuration, temporary folder, UI script and log.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "platform/cstring.h"

// One logged prompt: its top-level fields as text (strings unescaped; numbers, true, false and
// null as written).
using UiLogEntry = std::map<std::string, std::string>;

struct UbxRunResult {
  int exitStatus = -1;
  std::string errors;
  std::vector<UiLogEntry> log;
};

class CUbxSandbox {
 public:
  CUbxSandbox();
  ~CUbxSandbox();
  CUbxSandbox(const CUbxSandbox&) = delete;
  CUbxSandbox& operator=(const CUbxSandbox&) = delete;

  const std::string& Dir() const { return m_dir; }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  std::string TempDir() const { return Path("tmp"); }

  // An archive in the sandbox; an empty password leaves it unencrypted.
  std::string MakeArchive(const std::string& name, const std::string& password,
                          const std::string& innerName, const std::string& content) const;
  // Registers `extension` (".txt") to be opened by `command` in the sandbox's registry.
  void Associate(const std::string& extension, const std::string& command,
                 const std::string& defaultIcon = "") const;
  // The default value of an HKEY_CLASSES_ROOT key in the sandbox's registry, "(none)" if absent.
  CString QueryRegistry(const std::string& subKey) const;
  // The recording test program and the file it records to.
  std::string Recorder() const;
  std::string RecordPath() const { return Path("record.txt"); }
  // Extra environment for the next runs ("NAME=value").
  void SetEnv(const std::string& assignment) { m_extraEnv.push_back(assignment); }

  // Runs ubx with `arguments` (each one argument) and the script's answers, one a line.
  UbxRunResult Run(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& answers);
  // Starts the same run in the background; its process is ubx itself.
  pid_t Start(const std::vector<std::string>& arguments, const std::vector<std::string>& answers);
  // An archive of one entry of `size` zero bytes: a long unpacking from a small file.
  std::string MakeZerosArchive(const std::string& name, const std::string& innerName,
                               unsigned long long size) const;

  // Files left in the module's private folders.
  std::vector<std::string> PrivateFiles() const;

 private:
  // The shell command of a run: its environment, then ubx (under `timeout` when bTimeout).
  std::string Command(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& answers, bool bTimeout);

  std::string m_dir;
  std::vector<std::string> m_extraEnv;
};

std::string ReadTextFile(const std::string& path);
bool FileExists(const std::string& path);
// The recorder's lines "key value" as a map (arguments as arg0, arg1, ...).
std::map<std::string, std::string> ReadRecord(const std::string& path);
