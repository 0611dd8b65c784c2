// A file to read, mapped whole: every reader parses bytes in memory, and the codec libraries are
// fed from the mapping rather than through their own stdio readers.
#pragma once

#include <cstddef>

#include "platform/types.h"

class CTWInputFile {
 public:
  CTWInputFile() = default;
  ~CTWInputFile();
  CTWInputFile(const CTWInputFile&) = delete;
  CTWInputFile& operator=(const CTWInputFile&) = delete;

  // L_SUCCESS, or L_ERROR_FILE_OPEN when the path is not a readable regular file.
  int Open(const char* path);
  // Reads from memory (tests, the fuzz target); the bytes must outlive the object.
  void Attach(const BYTE* data, size_t size);

  const BYTE* Data() const { return m_pData; }
  size_t Size() const { return m_nSize; }

 private:
  const BYTE* m_pData = nullptr;
  size_t m_nSize = 0;
  void* m_pMapping = nullptr;
};
