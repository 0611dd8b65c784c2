// An input file ("-" is standard input) read a buffer at a time as the decode takes it, so that
// no copy of the whole file is made.
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.h"

class CBlockReader {
 public:
  CBlockReader() = default;
  ~CBlockReader();
  CBlockReader(const CBlockReader&) = delete;
  CBlockReader& operator=(const CBlockReader&) = delete;

  // False with a one-line reason when the file cannot be opened.
  bool Open(const std::string& path, std::string& error);
  // Fills `buffer` with up to `length` bytes, fewer only at the end of the data or on a failure;
  // answers how many.
  size_t Read(BYTE* buffer, size_t length);
  // After a short Read: whether it was a failure, with its reason.
  bool Failed(std::string& error) const;
  // The file's size when it is a regular file, else 0 (standard input, a pipe).
  size_t Size() const { return m_size; }

 private:
  int m_fd = -1;
  bool m_bStdin = false;
  size_t m_size = 0;
  int m_error = 0;
};
