#include "mail/twcrypn/safe_file_writer.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint64_t kFreeSpaceMargin = 16u << 20;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned CurrentUmask() {
  mode_t old = umask(077);
  umask(old);
  return old;
}

}  // namespace

CSafeFileWriter::~CSafeFileWriter() { Abandon(); }

bool CSafeFileWriter::Begin(const std::string& destination, unsigned mode, bool bApplyUmask) {
  Abandon();
  std::string base = BaseOf(destination);
  if (base.empty() || base == "." || base == "..") return false;
  m_strDestination = destination;
  m_nMode = bApplyUmask ? (mode & ~CurrentUmask()) : mode;
  // A hidden name that no unpacked name can take (cleaned names never start with a dot), short
  // enough for NAME_MAX whatever the destination's length.
  std::string stem = base.substr(0, 200);
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned int token = 0;
    if (getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) {
      token = static_cast<unsigned>(getpid()) * 2654435761u + static_cast<unsigned>(attempt);
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", token);
    int fd = m_partial.Create(FolderOf(destination) + "/." + stem + suffix);
    if (fd >= 0) {
      m_fd = fd;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return false;
}

bool CSafeFileWriter::HasRoomFor(uint64_t size) const {
  if (m_fd < 0) return false;
  struct statvfs space {};
  // A file system that tells nothing of its size (some FUSE and network ones) is not refused: the
  // write itself then finds out.
  if (fstatvfs(m_fd, &space) != 0 || space.f_blocks == 0) return true;
  uint64_t margin = kFreeSpaceMargin;
  if (const char* set = getenv("TWCRYPN_FREE_SPACE_MARGIN")) margin = strtoull(set, nullptr, 10);
  // What an unprivileged writer may use: the blocks kept for root are not ours to fill.
  uint64_t available = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
  return size == 0 || (available >= margin && size <= available - margin);
}

bool CSafeFileWriter::Write(const void* data, size_t size) {
  if (m_fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t done = write(m_fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

bool CSafeFileWriter::Commit() {
  if (m_fd < 0) return false;
  bool ok = fchmod(m_fd, m_nMode) == 0 && fsync(m_fd) == 0;
  ok = close(m_fd) == 0 && ok;
  m_fd = -1;
  if (ok && m_partial.RenameTo(m_strDestination)) return true;
  m_partial.Remove();
  return false;
}

void CSafeFileWriter::Abandon() {
  if (m_fd >= 0) {
    close(m_fd);
    m_fd = -1;
  }
  m_partial.Remove();
}
