// Where the module's passwords come from: the UI backend's text prompt in the module, a scripted
// source in tests.
#pragma once

#include <cstddef>

// A fixed buffer for one password, wiped when it goes out of scope (and by Wipe).
class CSecretBuffer {
 public:
  static constexpr int kSize = 256;
  CSecretBuffer() = default;
  ~CSecretBuffer() { Wipe(); }
  CSecretBuffer(const CSecretBuffer&) = delete;
  CSecretBuffer& operator=(const CSecretBuffer&) = delete;

  char* Data() { return m_text; }
  const char* Text() const { return m_text; }
  bool IsEmpty() const { return m_text[0] == '\0'; }
  void Wipe();

 private:
  char m_text[kSize] = {};
};

// True when the two secrets hold the same text.
bool SecretsEqual(const CSecretBuffer& a, const CSecretBuffer& b);

class CPasswordSource {
 public:
  virtual ~CPasswordSource() = default;
  // Fills `secret` and answers true, or answers false when the user cancelled.
  virtual bool Ask(const char* caption, const char* prompt, CSecretBuffer& secret) = 0;
};
