/*
 * Makes locked private folders and clears away those that earlier runs left. Create keeps an open
 * descriptor holding an flock for each folder, and Discard or ReleaseAll drops the lock by closing
 * it. RemoveStale tries for the same lock, so it leaves alone any folder whose holder is still
 * running.
 */
#include "mail/twcrypn/private_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/temp_file.h"

namespace {

bool IsOurName(const char* name) {
  size_t prefix = std::strlen(kTWCrypnFolderPrefix);
  return std::strncmp(name, kTWCrypnFolderPrefix, prefix) == 0 && std::strlen(name) == prefix + 6;
}

// Empties and removes the folder open as `fd` (named `name` in `parentFd`). Only the files
// Open writes live there, so anything else (a folder someone put in) keeps it.
bool RemoveFolderContents(int fd) {
  // closedir closes the descriptor it scans, so it gets a duplicate; the caller's fd and its lock
  // stay.
  int scanFd = dup(fd);
  if (scanFd < 0) return false;
  DIR* dir = fdopendir(scanFd);
  if (!dir) {
    close(scanFd);
    return false;
  }
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // Without AT_REMOVEDIR a subfolder fails here and keeps the outer folder, though the files
    // beside it still go.
    if (unlinkat(fd, entry->d_name, 0) != 0) empty = false;
  }
  closedir(dir);
  return empty;
}

}  // namespace

std::string TWCrypnTempFolder() {
  char buffer[4096];
  DWORD length = GetTempPath(sizeof buffer, buffer);
  // GetTempPath answers the needed size when the buffer is too small, hence the upper bound.
  std::string folder = length > 0 && length < sizeof buffer ? buffer : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

CPrivateFolders::~CPrivateFolders() { ReleaseAll(); }

std::string CPrivateFolders::Create() {
  std::string templ = m_strTempFolder + "/" + kTWCrypnFolderPrefix + "XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return std::string();
  std::string path(buffer.data());
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Until this lock is taken, only the minimum age keeps another run's RemoveStale off the new
  // folder.
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    rmdir(path.c_str());
    return std::string();
  }
  m_folders.push_back({path, fd});
  return path;
}

void CPrivateFolders::Discard(const std::string& path) {
  for (size_t i = 0; i < m_folders.size(); ++i) {
    if (m_folders[i].strPath != path) continue;
    // Removed before the close, while the lock still keeps a RemoveStale away.
    rmdir(path.c_str());
    close(m_folders[i].fd);
    m_folders.erase(m_folders.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void CPrivateFolders::ReleaseAll() {
  for (Folder& folder : m_folders) {
    rmdir(folder.strPath.c_str());  // fails, as intended, while the opened file is still there
    close(folder.fd);
  }
  m_folders.clear();
}

int CPrivateFolders::RemoveStale(const std::string& tempFolder, time_t minAgeSeconds) {
  int parentFd = open(tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return 0;
  DIR* dir = fdopendir(dup(parentFd));
  if (!dir) {
    close(parentFd);
    return 0;
  }
  int removed = 0;
  time_t now = time(nullptr);
  while (dirent* entry = readdir(dir)) {
    if (!IsOurName(entry->d_name)) continue;
    // The checks below use this descriptor, so they judge the folder actually opened, not whatever
    // the name may later mean.
    int fd = openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    bool ours = fstat(fd, &info) == 0 && info.st_uid == getuid() && (info.st_mode & 07777) == 0700;
    // A folder's mtime moves when entries are added or removed, not when a file inside is read.
    bool old = ours && now - info.st_mtime >= minAgeSeconds;
    // Fails for this process's own folders too, since flock belongs to each separate open.
    if (old && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (RemoveFolderContents(fd) && unlinkat(parentFd, entry->d_name, AT_REMOVEDIR) == 0) {
        ++removed;
      }
    }
    close(fd);
  }
  closedir(dir);
  close(parentFd);
  return removed;
}
