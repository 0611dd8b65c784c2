/*
 * Finds the temporary folder and makes file names there from a prefix, four hex digits and .tmp.
 * Given a number, GetTempFileName only forms the name; given 0, it searches for a free one and
 * leaves an empty file to hold it.
 */
#include "platform/kernel/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/kernel/file.h"
#include "platform/kernel/handle.h"

DWORD GetTempPath(DWORD size, LPSTR buffer) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir && *dir ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  // A short buffer gets the size needed with its NUL, success the length without it, so an answer
  // below size means the path was copied.
  if (path.size() + 1 > size || !buffer) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (!path || !tempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string base = path;
  if (!base.empty() && base.back() != '/') base += '/';
  base.append(prefix ? prefix : "", 0, prefix ? std::min<size_t>(3, std::strlen(prefix)) : 0);
  auto makeName = [&](UINT number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
    return base + digits + ".tmp";
  };
  // The caller's buffer holds MAX_PATH characters; a longer name is refused, not overrun.
  if (makeName(0).size() + 1 > MAX_PATH) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (unique != 0) {
    std::string name = makeName(unique);
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return unique & 0xFFFFu;
  }
  UINT start = static_cast<UINT>(std::time(nullptr) ^ (getpid() << 4) ^ std::rand()) & 0xFFFFu;
  for (UINT step = 0; step < 0xFFFFu; ++step) {
    // Covers 1 to 0xFFFF and leaves out 0, which as an answer means failure: a start of 0xFFFF
    // gives 0 + 1 = 1.
    UINT number = (start + step) % 0xFFFFu + 1;
    std::string name = makeName(number);
    // O_EXCL tests and claims the name in one step, so two processes cannot both get it.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      std::memcpy(tempFileName, name.c_str(), name.size() + 1);
      return number;
    }
    // Only a taken name is worth another number; other errors end the search.
    if (errno != EEXIST) {
      SetLastError(Win32ErrorFromErrno(errno));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
