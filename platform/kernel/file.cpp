/*
 * Implements the Win32 file calls on POSIX descriptors. CreateFile opens a descriptor, wraps it in
 * a CFileObject and registers that, and the resulting handle is what the other handle-based calls
 * take. They go through FileDescriptor, which checks the handle against the live ones before its
 * object is touched. System call errors mostly pass through Fail, which leaves the translated code
 * in the thread's last error.
 */
#include "platform/kernel/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/kernel/kernel_object.h"

namespace {

// Owns its descriptor: deleting the object closes it, which is how CloseHandle, knowing only the
// base class, releases the file.
class CFileObject : public CKernelObject {
 public:
  explicit CFileObject(int fd) : CKernelObject(kFile), m_fd(fd) {}
  ~CFileObject() override { close(m_fd); }
  int m_fd;
};

// Answers -1 with ERROR_INVALID_HANDLE already set for a closed handle or one of another kind, so
// callers need only return their failure value.
int FileDescriptor(HANDLE handle) {
  auto* file = static_cast<CFileObject*>(LookupKernelObject(handle, CKernelObject::kFile));
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return file->m_fd;
}

// Always FALSE, so that a BOOL function can fail with a single return statement.
BOOL Fail(int error) {
  SetLastError(Win32ErrorFromErrno(error));
  return FALSE;
}

}  // namespace

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* security,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  bool read = desiredAccess & GENERIC_READ, write = desiredAccess & GENERIC_WRITE;
  // Without GENERIC_WRITE the file opens read-only, even when desiredAccess is 0.
  flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  switch (creationDisposition) {
    case CREATE_NEW:
      // O_EXCL makes open fail with EEXIST when the name is taken, which the caller sees as
      // ERROR_FILE_EXISTS.
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Has to be asked before open, since afterwards the file is there either way. It serves only to
  // choose the last error reported on success.
  bool existed = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS
                     ? access(fileName, F_OK) == 0
                     : false;
  int fd = open(fileName, flags, 0666);
  if (fd < 0) {
    Fail(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat info {};
  // POSIX lets a directory be opened for reading; Win32 refuses it here with access denied, so the
  // descriptor is given up again.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto* object = new (std::nothrow) CFileObject(fd);
  if (!object) {
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  // From the construction of the object on, the descriptor is the object's. A failed registration
  // deletes the object, which closes the descriptor, so closing it here as well would be a double
  // close.
  HANDLE handle = RegisterKernelObject(object);
  if (!handle) return INVALID_HANDLE_VALUE;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, void* overlapped) {
  if (bytesRead) *bytesRead = 0;
  int fd = FileDescriptor(file);
  if (fd < 0) return FALSE;
  if (!buffer && bytesToRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  // One read may deliver less than asked, so it repeats until the buffer is full or the file ends.
  // With 10 bytes left and 16 asked for, the first read gives 10, the second 0, and the call
  // succeeds with 10.
  while (total < bytesToRead) {
    ssize_t got = read(fd, static_cast<char*>(buffer) + total, bytesToRead - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(errno);
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  if (bytesRead) *bytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               void* overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  int fd = FileDescriptor(file);
  if (fd < 0) return FALSE;
  if (!buffer && bytesToWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  while (total < bytesToWrite) {
    ssize_t put = write(fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
    if (put < 0 && errno == EINTR) continue;
    // A write that accepts nothing counts as EIO; retrying it could loop forever. The bytes
    // written before the failure are still reported.
    if (put <= 0) {
      if (bytesWritten) *bytesWritten = total;
      return Fail(put < 0 ? errno : EIO);
    }
    total += static_cast<DWORD>(put);
  }
  if (bytesWritten) *bytesWritten = total;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  int fd = FileDescriptor(file);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return INVALID_FILE_SIZE;
  uint64_t size = static_cast<uint64_t>(info.st_size);
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so success clears the last error to let
  // callers tell the two apart. A 5 GiB file answers 0x40000000 with 1 in the high half.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD moveMethod) {
  int fd = FileDescriptor(file);
  if (fd < 0) return INVALID_SET_FILE_POINTER;
  // With a high half, the low half must be taken as unsigned, or its sign bit would overwrite the
  // high bits: high 0 and low 0x80000000 mean +2 GiB. Without one, distance is an ordinary signed
  // offset.
  int64_t offset =
      distanceHigh ? (static_cast<int64_t>(*distanceHigh) << 32) | static_cast<uint32_t>(distance)
                   : distance;
  // A move method other than FILE_CURRENT or FILE_END counts from the beginning.
  int whence = moveMethod == FILE_CURRENT ? SEEK_CUR : moveMethod == FILE_END ? SEEK_END : SEEK_SET;
  off_t at = lseek(fd, static_cast<off_t>(offset), whence);
  if (at < 0) {
    Fail(errno);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(at) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(at);
}

BOOL DeleteFile(LPCSTR fileName) {
  if (!fileName || !*fileName) return Fail(ENOENT);
  struct stat info {};
  // lstat does not follow links, so a symbolic link to a directory is removed as a link while a
  // real directory is refused. If lstat itself fails, unlink reports the reason.
  if (lstat(fileName, &info) == 0 && S_ISDIR(info.st_mode)) return Fail(EACCES);
  if (unlink(fileName) != 0) return Fail(errno);
  return TRUE;
}
