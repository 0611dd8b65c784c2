/*
 * Reads a descriptor straight into the caller's buffer: after Open, Read keeps the first error it
 * meets, and Failed then tells that error from a plain end of data.
 */
#include "tools/lumora/block_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CBlockReader::~CBlockReader() {
  // Standard input was not opened here, so it stays open.
  if (m_fd >= 0 && !m_bStdin) close(m_fd);
}

bool CBlockReader::Open(const std::string& path, std::string& error) {
  m_bStdin = path == "-";
  m_fd = m_bStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) m_size = size_t(info.st_size);
  return true;
}

// Straight into the caller's buffer: no stream buffer in between, one call per buffer.
size_t CBlockReader::Read(BYTE* buffer, size_t length) {
  if (m_fd < 0 || m_error) return 0;
  size_t got = 0;
  // A pipe may deliver less than asked, yet callers take a short count as the end.
  while (got < length) {
    ssize_t n = read(m_fd, buffer + got, length - got);
    if (n > 0) {
      got += size_t(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // Zero means no failure, so EIO stands in for an unset errno.
      m_error = errno ? errno : EIO;
      break;
    }
  }
  return got;
}

bool CBlockReader::Failed(std::string& error) const {
  if (!m_error) return false;
  error = std::strerror(m_error);
  return true;
}
