// Kernel objects behind HANDLEs. Only handles the kernel handed out and has not closed are ever
// dereferenced, so a stale or forged handle is refused instead of followed.
#pragma once

#include "platform/types.h"

class CKernelObject {
 public:
  enum Kind { kFile, kProcess };
  explicit CKernelObject(Kind kind) : m_kind(kind) {}
  virtual ~CKernelObject() = default;
  Kind GetKind() const { return m_kind; }

 private:
  Kind m_kind;
};

// Registers `object` (owned from then on) and answers its handle; null (the object deleted,
// ERROR_NOT_ENOUGH_MEMORY) when the registry cannot grow.
HANDLE RegisterKernelObject(CKernelObject* object);
// The live object of `kind` behind `handle`, or null. The caller must not keep it past a
// CloseHandle of the same handle.
CKernelObject* LookupKernelObject(HANDLE handle, CKernelObject::Kind kind);
