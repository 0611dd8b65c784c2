/*
 * Implements comparison, slicing, searching, trimming, formatting and raw buffer access over one
 * std::string. Positions and lengths are ints counting bytes, a failed search gives -1, and slice
 * arguments out of range are clamped instead of throwing. A caller that writes through GetBuffer
 * must then call ReleaseBuffer to settle the length.
 */
#include "platform/cstring.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/user/string_resources.h"

// A null `other` compares as the empty text, and strcmp's result is reduced to -1, 0 or 1.
int CString::Compare(const char* other) const {
  int result = std::strcmp(m_text.c_str(), other ? other : "");
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int CString::CompareNoCase(const char* other) const {
  int result = strcasecmp(m_text.c_str(), other ? other : "");
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

CString CString::Left(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_text.substr(0, count));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_text.substr(m_text.size() - count));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// `first` is clamped before `count`, so the upper limit for `count` cannot be negative: Mid(3, 10)
// on "abcde" gives "de".
CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_text.substr(first, count));
}

int CString::Find(char ch) const {
  size_t at = m_text.find(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub) const { return Find(sub, 0); }

int CString::Find(const char* sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t at = m_text.find(sub, start);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
  size_t at = m_text.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

void CString::MakeUpper() {
  for (char& c : m_text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower() {
  for (char& c : m_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CString::TrimLeft() {
  size_t first = 0;
  while (first < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[first]))) ++first;
  m_text.erase(0, first);
}

void CString::TrimRight() {
  size_t end = m_text.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(m_text[end - 1]))) --end;
  m_text.erase(end);
}

bool CString::Format(const char* format, ...) {
  m_text.clear();
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and `args` stays fresh for the
  // writing pass.
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) {
    va_end(args);
    return false;
  }
  // vsnprintf also writes a terminator: for "42" `needed` is 2, the text grows to 3 bytes, and the
  // last resize drops the extra one.
  m_text.resize(static_cast<size_t>(needed) + 1);
  std::vsnprintf(m_text.data(), m_text.size(), format, args);
  va_end(args);
  m_text.resize(static_cast<size_t>(needed));
  return true;
}

// Never shortens the text; padding added here counts in GetLength until ReleaseBuffer.
char* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_text.resize(minLength, '\0');
  return m_text.data();
}

char* CString::GetBufferSetLength(int length) {
  m_text.resize(length > 0 ? length : 0, '\0');
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    newLength = static_cast<int>(std::strlen(m_text.c_str()));
  }
  m_text.resize(std::min<size_t>(newLength, m_text.size()));
}

// An unknown id leaves the current text as it was.
BOOL CString::LoadString(UINT id) {
  const char* text = FindStringResource(id);
  if (!text) return FALSE;
  m_text = text;
  return TRUE;
}
