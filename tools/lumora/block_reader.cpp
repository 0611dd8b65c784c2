/*
 * Reads a C stream block by block and keeps the first read error, after which Read gives nothing
 * more and Failed can tell why.
 */
#include "tools/lumora/block_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

CBlockReader::~CBlockReader() {
  // Standard input belongs to the whole process, so it is left open.
  if (m_pFile && !m_bStdin) std::fclose(m_pFile);
}

bool CBlockReader::Open(const std::string& path, std::string& error) {
  m_bStdin = path == "-";
  m_pFile = m_bStdin ? stdin : std::fopen(path.c_str(), "rb");
  if (!m_pFile) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fileno(m_pFile), &info) == 0 && S_ISREG(info.st_mode)) m_size = size_t(info.st_size);
  return true;
}

size_t CBlockReader::Read(BYTE* buffer, size_t length) {
  if (!m_pFile || m_error) return 0;
  size_t got = std::fread(buffer, 1, length, m_pFile);
  // Zero in m_error means no failure, so EIO stands in when errno is zero.
  if (got < length && std::ferror(m_pFile)) m_error = errno ? errno : EIO;
  return got;
}

bool CBlockReader::Failed(std::string& error) const {
  if (!m_error) return false;
  error = std::strerror(m_error);
  return true;
}
