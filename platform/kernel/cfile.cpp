/*
 * Wraps one kernel file handle in an object that closes it on destruction. Open turns the
 * framework's flags into an access mask and a creation disposition, and the handle it gets is what
 * Read, Write, Seek and GetLength work on. Each of those tests IsOpen first, so calling them on a
 * closed object yields a failure value or 0.
 */
#include "platform/kernel/cfile.h"

#include "platform/kernel/file.h"

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(LPCSTR fileName, UINT openFlags) : m_hFile(hFileNull) { Open(fileName, openFlags); }

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCSTR fileName, UINT openFlags) {
  // Closing first means a failed Open leaves the object closed, not still attached to its former
  // file.
  Close();
  DWORD access = 0;
  // The access mode is a number in the low two bits, not a set of flags: modeRead is 0 and cannot
  // be tested as a bit. The value 3 names no mode and is refused.
  switch (openFlags & 3) {
    case modeRead:
      access = GENERIC_READ;
      break;
    case modeWrite:
      access = GENERIC_WRITE;
      break;
    case modeReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    default:
      return FALSE;
  }
  DWORD disposition = OPEN_EXISTING;
  // modeCreate alone (0x1000) empties an existing file; with modeNoTruncate (0x3000) its contents
  // stay. Without modeCreate, modeNoTruncate changes nothing.
  if (openFlags & modeCreate)
    disposition = openFlags & modeNoTruncate ? OPEN_ALWAYS : CREATE_ALWAYS;
  m_hFile = CreateFile(fileName, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_hFile == hFileNull) return FALSE;
  m_strFileName = fileName;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  DWORD got = 0;
  if (!IsOpen() || !ReadFile(m_hFile, buffer, count, &got, nullptr)) return 0;
  return got;
}

BOOL CFile::Write(const void* buffer, UINT count) {
  DWORD put = 0;
  return IsOpen() && WriteFile(m_hFile, buffer, count, &put, nullptr) && put == count;
}

LONG CFile::Seek(LONG offset, UINT from) {
  if (!IsOpen()) return -1;
  DWORD at = SetFilePointer(m_hFile, offset, nullptr, from);
  return at == INVALID_SET_FILE_POINTER ? -1 : static_cast<LONG>(at);
}

DWORD CFile::GetLength() const { return IsOpen() ? GetFileSize(m_hFile, nullptr) : 0; }

void CFile::Close() {
  if (IsOpen()) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_strFileName.Empty();
}

BOOL CFile::Remove(LPCSTR fileName) { return DeleteFile(fileName); }
