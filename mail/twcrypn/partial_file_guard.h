// A partial file that does not outlive its process: while it exists, SIGINT, SIGTERM and SIGHUP
// (a Ctrl+C, a kill, a logout) first remove it and then end the process as they would have.
// The handler is async-signal-safe: it only unlink()s paths copied beforehand into static slots
// and re-raises the signal with the disposition it found.
#pragma once

#include <string>

class CPartialFileGuard {
 public:
  CPartialFileGuard() = default;
  ~CPartialFileGuard();  // Remove()
  CPartialFileGuard(const CPartialFileGuard&) = delete;
  CPartialFileGuard& operator=(const CPartialFileGuard&) = delete;

  // Creates `path` (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600) and guards it; the descriptor, or -1
  // with errno set (EEXIST when the name is taken).
  int Create(const std::string& path);
  // Renames the file over `destination`; it is no longer guarded (nor removed) once renamed.
  bool RenameTo(const std::string& destination);
  // Removes the file, if any.
  void Remove();

  const std::string& Path() const { return m_strPath; }

 private:
  void Release();

  std::string m_strPath;
  int m_nSlot = -1;
};
