// A file written atomically: the bytes go to a temporary file beside the target, which is renamed
// over the target only when everything was written; otherwise it is removed and the old file
// stays as it was.
#pragma once

#include <cstdio>
#include <string>

class CTWOutputFile {
 public:
  CTWOutputFile() = default;
  ~CTWOutputFile();  // removes the temporary file unless committed
  CTWOutputFile(const CTWOutputFile&) = delete;
  CTWOutputFile& operator=(const CTWOutputFile&) = delete;

  // Creates the temporary file; with `copyExisting` it starts as a copy of the target (pages are
  // appended to it). L_SUCCESS or L_ERROR_FILE_WRITE.
  int Begin(const char* target, bool copyExisting);
  FILE* Stream() { return m_pFile; }
  const std::string& TempPath() const { return m_strTemp; }
  // Flushes, syncs and closes the stream, for writers that reopen the temporary file by its path.
  int CloseStream();
  // Closes the stream and renames the temporary file over the target; L_SUCCESS or
  // L_ERROR_FILE_WRITE (the temporary file is then removed).
  int Commit();

 private:
  int CopyTarget();
  std::string m_strTarget;
  std::string m_strTemp;
  FILE* m_pFile = nullptr;
  bool m_bCommitted = false;
};
