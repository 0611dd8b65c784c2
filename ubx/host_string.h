// The host's own small string: one NUL-terminated buffer on the heap, never null. Allocation
// failures leave the string as it was and are reported by the operations that can fail.
#pragma once

#include "platform/types.h"

class CHostString {
 public:
  CHostString();
  CHostString(const char* text);
  CHostString(const CHostString& other);
  // Takes the other's buffer whole (a key list keeps every name); the other becomes empty.
  CHostString(CHostString&& other) noexcept;
  ~CHostString();

  // The text is copied into a fresh buffer of exactly its length plus one before the old one is
  // freed, so assigning a string to itself is safe.
  CHostString& operator=(const char* text);
  CHostString& operator=(const CHostString& other);
  CHostString& operator=(CHostString&& other) noexcept;

  BOOL Append(const char* text);
  CHostString& operator+=(const char* text) {
    Append(text);
    return *this;
  }
  // The number in decimal, formatted with wsprintf("%d").
  BOOL AppendInt(int value);

  // Case-sensitive difference (lstrcmp).
  BOOL operator!=(const char* text) const;
  BOOL operator==(const char* text) const { return !(*this != text); }
  BOOL IsEmpty() const { return m_pszText[0] == '\0'; }
  int GetLength() const;

  // A fresh writable buffer of `size` bytes holding the empty text; null (the string unchanged)
  // when it cannot be allocated.
  char* GetBuffer(int size);

  // Loads string `id` of module `resource` whole: the buffer starts at 256 bytes and is doubled
  // while the text fills it. FALSE (empty text) when there is no such string.
  BOOL LoadString(HINSTANCE resource, UINT id);

  operator const char*() const { return m_pszText; }
  const char* GetText() const { return m_pszText; }

 private:
  void Replace(char* buffer);

  char* m_pszText;
};
