// The module's own folders under the temporary folder, where Open's unpacked files go. Each is
// made with mkdtemp (mode 0700) and held with an flock on the folder while this process runs, so a
// later start can tell folders of finished runs from those of a run still in progress.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// Names start with this, then mkdtemp's six characters.
inline constexpr const char* kTWCrypnFolderPrefix = "twcrypn-";

class CPrivateFolders {
 public:
  explicit CPrivateFolders(std::string strTempFolder) : m_strTempFolder(std::move(strTempFolder)) {}
  ~CPrivateFolders();  // ReleaseAll
  CPrivateFolders(const CPrivateFolders&) = delete;
  CPrivateFolders& operator=(const CPrivateFolders&) = delete;

  // A new, empty folder of ours; empty text when it cannot be made.
  std::string Create();
  // Removes one folder of ours, which must be empty by now, and drops its lock.
  void Discard(const std::string& path);
  // Removes each folder of ours that is empty by now (the opener deletes the file it opened), and
  // drops the locks. A folder still holding a file stays for a later RemoveStale.
  void ReleaseAll();

  // Removes folders of earlier runs from `tempFolder`: ours by name, owner and mode, not locked by
  // a running module, and untouched for at least `minAgeSeconds` (a program given the file by a
  // launch without a process to wait for may still read it for a while). Returns how many went.
  static int RemoveStale(const std::string& tempFolder, time_t minAgeSeconds);

  const std::string& TempFolder() const { return m_strTempFolder; }

 private:
  struct Folder {
    std::string strPath;
    int fd;
  };
  std::string m_strTempFolder;
  std::vector<Folder> m_folders;
};

// The platform's temporary folder (GetTempPath), without its trailing slash.
std::string TWCrypnTempFolder();
