// The framework's CFile over a kernel file handle. Failures are results, never exceptions.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };
  static const HANDLE hFileNull;

  CFile();
  // Opens at once; test IsOpen() (the framework would throw instead).
  CFile(LPCSTR fileName, UINT openFlags);
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  BOOL Open(LPCSTR fileName, UINT openFlags);
  BOOL IsOpen() const { return m_hFile != hFileNull; }
  // Bytes read, 0 at the end or on error.
  UINT Read(void* buffer, UINT count);
  // FALSE unless every byte was written.
  BOOL Write(const void* buffer, UINT count);
  LONG Seek(LONG offset, UINT from);
  DWORD GetLength() const;
  void Close();
  const CString& GetFilePath() const { return m_strFileName; }

  static BOOL Remove(LPCSTR fileName);

  HANDLE m_hFile;

 private:
  CString m_strFileName;
};
