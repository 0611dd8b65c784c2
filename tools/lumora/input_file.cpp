/*
 * Reads a file or standard input to its end in 64 KB chunks, replacing what the vector held; an
 * empty input succeeds with an empty vector.
 */
#include "tools/lumora/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ReadInputFile(const std::string& path, std::vector<BYTE>& bytes, std::string& error) {
  bytes.clear();
  bool useStdin = path == "-";
  FILE* file = useStdin ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  BYTE chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  bool failed = std::ferror(file) != 0;
  // fclose may change errno, so the read's reason is kept first.
  int savedErrno = errno;
  if (!useStdin) std::fclose(file);
  if (failed) {
    error = std::strerror(savedErrno);
    return false;
  }
  return true;
}
