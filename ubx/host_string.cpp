/*
 * Implements a string that owns one heap buffer or points at the shared s_emptyText. Operations
 * that change the text build the new buffer first and hand it to Replace, which frees the old one,
 * so a failed allocation leaves the text intact and a source inside the old buffer stays readable
 * while it is copied.
 */
#include "ubx/host_string.h"

#include <cstring>
#include <new>

#include "platform/kernel/lstring.h"
#include "platform/user/string_resources.h"

namespace {

// The text of every string that owns no buffer yet; never written and never freed.
char s_emptyText[1] = {'\0'};

// Resource strings are not expected to be longer than this; the doubling stops here.
constexpr int kMaxResourceBuffer = 1 << 20;

char* CopyOf(const char* text, size_t length) {
  char* buffer = new (std::nothrow) char[length + 1];
  if (!buffer) return nullptr;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return buffer;
}

}  // namespace

CHostString::CHostString() : m_pszText(s_emptyText) {}

// m_pszText must be set before the assignment, because Replace reads it as the old buffer.
CHostString::CHostString(const char* text) : m_pszText(s_emptyText) { *this = text; }

CHostString::CHostString(const CHostString& other) : m_pszText(s_emptyText) {
  *this = other.m_pszText;
}

CHostString::CHostString(CHostString&& other) noexcept : m_pszText(other.m_pszText) {
  other.m_pszText = s_emptyText;
}

CHostString::~CHostString() { Replace(s_emptyText); }

void CHostString::Replace(char* buffer) {
  char* old = m_pszText;
  m_pszText = buffer;
  if (old != s_emptyText && old != buffer) delete[] old;
}

CHostString& CHostString::operator=(const char* text) {
  if (!text) text = "";
  if (char* copy = CopyOf(text, std::strlen(text))) Replace(copy);
  return *this;
}

// Passing the bare pointer selects the const char* overload, so this does not call itself.
CHostString& CHostString::operator=(const CHostString& other) { return *this = other.m_pszText; }

CHostString& CHostString::operator=(CHostString&& other) noexcept {
  if (this != &other) {
    Replace(other.m_pszText);
    other.m_pszText = s_emptyText;
  }
  return *this;
}

BOOL CHostString::Append(const char* text) {
  if (!text || !*text) return TRUE;
  size_t have = std::strlen(m_pszText), add = std::strlen(text);
  char* joined = new (std::nothrow) char[have + add + 1];
  if (!joined) return FALSE;
  std::memcpy(joined, m_pszText, have);
  // The extra byte copies the terminating NUL: "ab" and "cd" join in 5 bytes.
  std::memcpy(joined + have, text, add + 1);
  Replace(joined);
  return TRUE;
}

BOOL CHostString::AppendInt(int value) {
  // The longest value, -2147483648, takes 11 characters and a NUL.
  char digits[16];
  wsprintf(digits, "%d", value);
  return Append(digits);
}

BOOL CHostString::operator!=(const char* text) const {
  return lstrcmp(m_pszText, text) != 0 ? TRUE : FALSE;
}

int CHostString::GetLength() const { return static_cast<int>(std::strlen(m_pszText)); }

char* CHostString::GetBuffer(int size) {
  if (size < 1) size = 1;
  char* buffer = new (std::nothrow) char[size];
  if (!buffer) return nullptr;
  std::memset(buffer, 0, size);
  Replace(buffer);
  return buffer;
}

BOOL CHostString::LoadString(HINSTANCE resource, UINT id) {
  for (int size = 256; size <= kMaxResourceBuffer; size *= 2) {
    char* buffer = GetBuffer(size);
    if (!buffer) return FALSE;
    int length = ::LoadString(resource, id, buffer, size);
    // A result of size - 1 may be a cut text, so it is retried: 255 characters fill the 256-byte
    // buffer and are accepted at 512.
    if (length < size - 1) {
      // Keep exactly what was loaded.
      *this = CHostString(buffer);
      return length > 0 ? TRUE : FALSE;
    }
  }
  return TRUE;
}
