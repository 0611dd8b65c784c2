/*
 * Begin makes a uniquely named temporary file, callers write through its stream, and Commit closes
 * that stream and renames the file over the target. CloseStream does nothing once the stream is
 * gone, so Commit still works after an earlier call to it. The destructor goes by m_strTemp and
 * m_bCommitted to decide whether a leftover is unlinked.
 */
#include "imaging/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/include/tarnwick/lead50n.h"

CTWOutputFile::~CTWOutputFile() {
  if (m_pFile) fclose(m_pFile);
  if (!m_strTemp.empty() && !m_bCommitted) unlink(m_strTemp.c_str());
}

int CTWOutputFile::Begin(const char* target, bool copyExisting) {
  if (!target || !*target) return L_ERROR_FILE_WRITE;
  m_strTarget = target;
  size_t slash = m_strTarget.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : m_strTarget.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? m_strTarget : m_strTarget.substr(slash + 1);
  // Sharing the target's directory keeps both names on one file system, which rename needs:
  // "out/a.bmp" gives "out/.a.bmp.XXXXXX", whose X's mkstemp replaces in place.
  std::string pattern = dir + "." + name + ".XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return L_ERROR_FILE_WRITE;
  m_strTemp = pattern;
  // A replaced file keeps its permission bits; a new one gets the usual 0666 less the umask.
  struct stat st;
  if (stat(target, &st) == 0) {
    fchmod(fd, st.st_mode & 07777);
  } else {
    // The mask can only be read by setting it, so the old value goes straight back.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  m_pFile = fdopen(fd, "w+b");
  if (!m_pFile) {
    close(fd);
    return L_ERROR_FILE_WRITE;
  }
  return copyExisting ? CopyTarget() : L_SUCCESS;
}

int CTWOutputFile::CopyTarget() {
  FILE* in = fopen(m_strTarget.c_str(), "rb");
  if (!in) return L_ERROR_FILE_WRITE;
  char buffer[65536];
  size_t n;
  bool ok = true;
  while (ok && (n = fread(buffer, 1, sizeof(buffer), in)) > 0)
    ok = fwrite(buffer, 1, n, m_pFile) == n;
  ok = ok && !ferror(in);
  fclose(in);
  return ok && fflush(m_pFile) == 0 ? L_SUCCESS : L_ERROR_FILE_WRITE;
}

int CTWOutputFile::CloseStream() {
  if (!m_pFile) return L_SUCCESS;
  bool ok = fflush(m_pFile) == 0 && fsync(fileno(m_pFile)) == 0;
  // fclose comes first in the expression so that the stream is closed even after a failed flush or
  // sync.
  ok = fclose(m_pFile) == 0 && ok;
  m_pFile = nullptr;
  return ok ? L_SUCCESS : L_ERROR_FILE_WRITE;
}

int CTWOutputFile::Commit() {
  bool ok = CloseStream() == L_SUCCESS;
  if (ok && rename(m_strTemp.c_str(), m_strTarget.c_str()) == 0) {
    m_bCommitted = true;
    return L_SUCCESS;
  }
  return L_ERROR_FILE_WRITE;
}
