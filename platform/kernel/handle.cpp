#include "platform/kernel/handle.h"

#include <cerrno>
#include <mutex>
#include <unordered_set>

#include "platform/kernel/kernel_object.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

std::mutex& ObjectsLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_set<CKernelObject*>& Objects() {
  static std::unordered_set<CKernelObject*> objects;
  return objects;
}

}  // namespace

HANDLE RegisterKernelObject(CKernelObject* object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(ObjectsLock());
  Objects().insert(object);
  return static_cast<HANDLE>(object);
}

CKernelObject* LookupKernelObject(HANDLE handle, CKernelObject::Kind kind) {
  std::lock_guard<std::mutex> guard(ObjectsLock());
  auto found = Objects().find(static_cast<CKernelObject*>(handle));
  if (found == Objects().end() || (*found)->GetKind() != kind) return nullptr;
  return *found;
}

BOOL CloseHandle(HANDLE handle) {
  CKernelObject* object = nullptr;
  {
    std::lock_guard<std::mutex> guard(ObjectsLock());
    auto found = Objects().find(static_cast<CKernelObject*>(handle));
    if (found != Objects().end()) {
      object = *found;
      Objects().erase(found);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete object;
  return TRUE;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EINVAL:
    case ENAMETOOLONG:
      return ERROR_INVALID_PARAMETER;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_WRITE_FAULT;
  }
}
