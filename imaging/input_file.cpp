/*
 * Maps a regular file read-only, or borrows bytes the caller owns, and presents either as one
 * pointer and size.
 */
#include "imaging/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/include/tarnwick/lead50n.h"

CTWInputFile::~CTWInputFile() {
  // Only Open sets m_pMapping, so bytes given to Attach are not unmapped here.
  if (m_pMapping) munmap(m_pMapping, m_nSize);
}

int CTWInputFile::Open(const char* path) {
  if (!path || !*path) return L_ERROR_FILE_OPEN;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return L_ERROR_FILE_OPEN;
  struct stat st;
  int status = L_SUCCESS;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    status = L_ERROR_FILE_OPEN;
  } else if (st.st_size > 0) {
    // An empty file skips this, since mmap rejects length zero, and still answers L_SUCCESS.
    void* mapping = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
      status = L_ERROR_FILE_OPEN;
    } else {
      m_pMapping = mapping;
      m_pData = static_cast<const BYTE*>(mapping);
      m_nSize = size_t(st.st_size);
    }
  }
  // The mapping stays valid without its descriptor.
  close(fd);
  return status;
}

void CTWInputFile::Attach(const BYTE* data, size_t size) {
  m_pData = data;
  m_nSize = size;
}
