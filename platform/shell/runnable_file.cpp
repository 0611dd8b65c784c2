/*
 * Tests a file from the cheapest evidence to the dearest: the extension, which needs no file at
 * all, then the mode bits, then the first four bytes. The first match decides, and a file that
 * cannot be opened counts as not runnable.
 */
#include "platform/shell/runnable_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

const char* const kRunnableExtensions[] = {
    "exe",        "com", "bat",  "cmd", "pif", "scr", "msi",  // Windows
    "desktop",    "sh",  "bash", "csh", "ksh", "zsh", "run",
    "bin",  // Linux launchers and scripts
    "appimage",   "py",  "pl",   "rb",  "jar", "deb", "rpm",
    "flatpakref",  // and what installs or runs code
};

bool HasRunnableExtension(const char* path) {
  // Only the last path component counts: "/opt/tool.sh/readme" has no extension.
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const char* dot = strrchr(name, '.');
  if (!dot) return false;
  for (const char* ext : kRunnableExtensions) {
    if (strcasecmp(dot + 1, ext) == 0) return true;
  }
  return false;
}

// An ELF image or a script with an interpreter line runs whatever its name says.
bool HasRunnableContent(int fd) {
  unsigned char head[4] = {};
  ssize_t n = pread(fd, head, sizeof head, 0);
  if (n >= 2 && head[0] == '#' && head[1] == '!') return true;
  // A file shorter than four bytes cannot be ELF, though two bytes suffice for "#!".
  return n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

}  // namespace

BOOL IsRunnableFile(LPCSTR path) {
  if (!path || !*path) return FALSE;
  if (HasRunnableExtension(path)) return TRUE;
  // O_NONBLOCK keeps open from waiting on a FIFO without a writer; S_ISREG then rejects it.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FALSE;
  struct stat st;
  bool runnable = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    runnable = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || HasRunnableContent(fd);
  close(fd);
  return runnable ? TRUE : FALSE;
}
