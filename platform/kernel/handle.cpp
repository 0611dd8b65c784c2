/*
 * Ties kernel object handles to the shared handle registry and keeps the last error. A handle is
 * the object's own address, so it is dereferenced only after the registry confirms that it is live
 * and of the expected kind. RegisterKernelObject takes ownership, LookupKernelObject lends the
 * object out, and CloseHandle ends the handle and deletes the object.
 */
#include "platform/kernel/handle.h"

#include <cerrno>

#include "platform/kernel/handle_registry.h"
#include "platform/kernel/kernel_object.h"

namespace {

// Per thread, so a failure in one thread cannot overwrite the code another is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Every kind but kFile maps to kProcess. A new kind needs its own mapping here and its own
// Unregister attempt in CloseHandle.
HandleKind RegistryKind(CKernelObject::Kind kind) {
  return kind == CKernelObject::kFile ? HandleKind::kFile : HandleKind::kProcess;
}

}  // namespace

HANDLE RegisterKernelObject(CKernelObject* object) {
  if (!object) return nullptr;
  if (!CHandleRegistry::Shared().Register(object, RegistryKind(object->GetKind()))) {
    delete object;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Handles are made from a CKernelObject pointer and must be cast back to that same type, not
  // straight to a derived class.
  return static_cast<HANDLE>(object);
}

CKernelObject* LookupKernelObject(HANDLE handle, CKernelObject::Kind kind) {
  if (!CHandleRegistry::Shared().IsLive(handle, RegistryKind(kind))) return nullptr;
  return static_cast<CKernelObject*>(handle);
}

BOOL CloseHandle(HANDLE handle) {
  CHandleRegistry& handles = CHandleRegistry::Shared();
  // Unregistering comes before the delete and succeeds once, so when two threads close the same
  // handle only one of them deletes the object.
  if (!handles.Unregister(handle, HandleKind::kFile) &&
      !handles.Unregister(handle, HandleKind::kProcess)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<CKernelObject*>(handle);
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
    // Errors not listed, EIO and ENOSPC among them, become a write fault, even when a read raised
    // them.
    default:
      return ERROR_WRITE_FAULT;
  }
}
