/*
 * Reads whole files and updates them so that readers see either the old contents or the new. An
 * update locks the target, reads it, lets the callback edit the text, writes a temporary file
 * beside it and renames that over the target. The rename gives the path a new inode, which is why
 * taking the lock includes a check that the path still leads to the locked file.
 */
#include "platform/kernel/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/kernel/handle.h"

namespace {

// Called after the temporary file is complete and closed, just before the rename.
std::atomic<void (*)(const char*)> g_replaceHook{nullptr};

bool ReadDescriptor(int fd, std::string& contents) {
  contents.clear();
  char chunk[8192];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    contents.append(chunk, static_cast<size_t>(got));
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as failure, which keeps the loop from spinning.
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

void MakeDirectories(const std::string& path) {
  // Starting at 1 skips a leading slash: "/a/b/c" creates "/a" and "/a/b" but not the last
  // component. Results are ignored because existing directories fail too; a real problem shows
  // when the file is opened.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

class CLockedFile {
 public:
  ~CLockedFile() {
    if (m_fd >= 0) close(m_fd);
  }
  // Locks the file now at `path`: a lock taken on a file that a writer replaced meanwhile is
  // retried on the new one.
  int Lock(const std::string& path, int mode, bool* created) {
    for (;;) {
      // The exclusive attempt comes first because its success is what tells a newly created file
      // from an existing one.
      m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      *created = m_fd >= 0;
      if (m_fd < 0 && errno == EEXIST) m_fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (m_fd < 0) return errno;
      int locked;
      while ((locked = flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (locked != 0) return errno;
      struct stat held {
      }, now{};
      // Device and inode together identify a file. Without this test, a process that waited for
      // the lock could edit the replaced file and overwrite the newer contents.
      if (fstat(m_fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
          held.st_ino == now.st_ino)
        return 0;
      close(m_fd);
      m_fd = -1;
    }
  }
  int Descriptor() const { return m_fd; }

 private:
  int m_fd = -1;
};

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& contents) {
  contents.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ReadDescriptor(fd, contents);
  close(fd);
  // A partial read is not handed to the caller.
  if (!ok) contents.clear();
  return ok;
}

DWORD UpdateFileAtomically(const std::string& path, int mode, bool createDirectories,
                           const std::function<bool(std::string& contents)>& update) {
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  if (createDirectories) MakeDirectories(path);
  // A link is followed, so that the file it names is the one replaced.
  char resolved[PATH_MAX];
  // A file that does not exist yet cannot be resolved, so its path is used as given.
  const std::string target = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
  // Holds the lock until the function returns, so it covers the rename as well.
  CLockedFile locked;
  bool created = false;
  if (int error = locked.Lock(target, mode, &created)) return Win32ErrorFromErrno(error);
  std::string contents;
  if (!ReadDescriptor(locked.Descriptor(), contents)) return ERROR_READ_FAULT;
  if (!update(contents)) {
    // A declined update must not leave behind the empty file that locking created.
    if (created) unlink(target.c_str());
    return ERROR_SUCCESS;
  }
  struct stat info {};
  fstat(locked.Descriptor(), &info);
  // The same directory keeps both names on one file system, which rename requires.
  std::string temp = target + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return Win32ErrorFromErrno(errno);
  // mkstemp makes the file private to its owner, so the target's permission bits are copied. The
  // fsync puts the data on disk before the name points to it.
  bool ok = fchmod(fd, info.st_mode & 07777) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
  // close stands first so that it runs even after an earlier step failed.
  ok = close(fd) == 0 && ok;
  if (ok) {
    if (auto hook = g_replaceHook.load()) hook(temp.c_str());
    ok = rename(temp.c_str(), target.c_str()) == 0;
  }
  if (!ok) {
    // Saved before unlink can change it. A write of zero bytes need not set errno, hence the
    // general write fault as fallback.
    int error = errno;
    unlink(temp.c_str());
    return error ? Win32ErrorFromErrno(error) : ERROR_WRITE_FAULT;
  }
  return ERROR_SUCCESS;
}

void SetAtomicReplaceHook(void (*hook)(const char* tempPath)) { g_replaceHook.store(hook); }
