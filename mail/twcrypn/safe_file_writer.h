// Writing a file so that its destination only ever holds a complete file: the data goes to a new
// file beside the destination (created with O_EXCL | O_NOFOLLOW, so no existing file or planted
// link is followed), and only a finished file is renamed over the destination. The partial file
// is removed when the write fails or is abandoned, and when SIGINT, SIGTERM or SIGHUP end the
// process meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/twcrypn/partial_file_guard.h"

class CSafeFileWriter {
 public:
  CSafeFileWriter() = default;
  ~CSafeFileWriter();  // removes the partial file unless Commit succeeded
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

  // Creates the partial file beside `destination`; the finished file gets `mode` (before umask
  // when bApplyUmask). False when the folder cannot take a new file.
  bool Begin(const std::string& destination, unsigned mode, bool bApplyUmask);
  // Whether the partial file's file system has `size` bytes free beyond a margin that is left to
  // the rest of the system (16 MiB; TWCRYPN_FREE_SPACE_MARGIN, in bytes, sets another for tests).
  bool HasRoomFor(uint64_t size) const;
  bool Write(const void* data, size_t size);
  // Flushes, sets the mode and renames the partial file over the destination.
  bool Commit();
  // Removes the partial file; the destination is untouched.
  void Abandon();

  const std::string& PartialPath() const { return m_partial.Path(); }

 private:
  int m_fd = -1;
  unsigned m_nMode = 0600;
  std::string m_strDestination;
  CPartialFileGuard m_partial;
};
