/*
 * Appends timed event lines to the file an environment variable names. If the variable is unset or
 * empty, or the file cannot be opened, the pointer stays null and Line does nothing.
 */
#include "tools/lumora/view_log.h"

#include <glib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

CViewLog::CViewLog() : m_start(g_get_monotonic_time()) {
  const char* path = std::getenv("TARNWICK_VIEW_LOG");
  if (path && *path) m_pFile = std::fopen(path, "a");
}

CViewLog::~CViewLog() {
  if (m_pFile) std::fclose(static_cast<FILE*>(m_pFile));
}

void CViewLog::Line(const char* format, ...) {
  if (!m_pFile) return;
  FILE* file = static_cast<FILE*>(m_pFile);
  // The clock counts microseconds, so 2,500,000 since construction prints as 2500.
  std::fprintf(file, "%lld ", (g_get_monotonic_time() - m_start) / 1000);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(file, format, arguments);
  va_end(arguments);
  // A script waiting for the line reads it at once.
  std::fputc('\n', file);
  std::fflush(file);
}
