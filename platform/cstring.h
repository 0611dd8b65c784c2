// The framework's CString: a byte string with value semantics, as the Windows code used it.
#pragma once

#include <string>

#include "platform/types.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : m_text(text ? text : "") {}
  CString(const char* text, int length)
      : m_text(text ? text : "", text && length > 0 ? length : 0) {}
  CString(char ch, int repeat = 1) : m_text(repeat > 0 ? repeat : 0, ch) {}
  CString(const std::string& text) : m_text(text) {}

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  char GetAt(int index) const { return m_text[index]; }
  void SetAt(int index, char ch) { m_text[index] = ch; }
  char operator[](int index) const { return m_text[index]; }
  operator LPCTSTR() const { return m_text.c_str(); }
  const std::string& Str() const { return m_text; }

  CString& operator=(const char* text) {
    m_text = text ? text : "";
    return *this;
  }
  CString& operator+=(const CString& other) {
    m_text += other.m_text;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) m_text += text;
    return *this;
  }
  CString& operator+=(char ch) {
    m_text += ch;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) {
    return CString(a.m_text + b.m_text);
  }
  friend CString operator+(const CString& a, const char* b) {
    return CString(a.m_text + (b ? b : ""));
  }
  friend CString operator+(const char* a, const CString& b) {
    return CString((a ? a : "") + b.m_text);
  }
  friend CString operator+(const CString& a, char b) { return CString(a.m_text + b); }

  bool operator==(const CString& o) const { return m_text == o.m_text; }
  bool operator==(const char* o) const { return m_text == (o ? o : ""); }
  bool operator!=(const CString& o) const { return m_text != o.m_text; }
  bool operator!=(const char* o) const { return !(*this == o); }
  bool operator<(const CString& o) const { return m_text < o.m_text; }

  int Compare(const char* other) const;
  int CompareNoCase(const char* other) const;

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  int Find(char ch) const;
  int Find(const char* sub) const;
  int Find(const char* sub, int start) const;
  int ReverseFind(char ch) const;

  void MakeUpper();
  void MakeLower();
  void TrimLeft();
  void TrimRight();

  // printf-style formatting; answers false (leaving the string empty) on a bad format.
  bool Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Direct access to the characters: GetBuffer(n) gives room for n characters and a terminator;
  // ReleaseBuffer(-1) takes the length up to the first terminator.
  char* GetBuffer(int minLength);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Loads string resource `id`: the program's own table first, then every registered module's.
  BOOL LoadString(UINT id);

 private:
  std::string m_text;
};
