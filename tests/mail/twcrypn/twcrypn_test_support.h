// Shared pieces of the module's tests: a scratch folder per test, a scripted password source and
// file helpers.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "mail/twcrypn/password_source.h"
#include "platform/types.h"

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class CScratchFolder {
 public:
  CScratchFolder();
  ~CScratchFolder();
  const std::string& Path() const { return m_strPath; }
  std::string operator/(const std::string& name) const { return m_strPath + "/" + name; }

 private:
  std::string m_strPath;
};

// Answers prompts from a list: a text, or nullopt for cancel. Records every prompt; a prompt
// beyond the list counts as a failure of the test and is cancelled.
class CScriptedPasswords : public CPasswordSource {
 public:
  explicit CScriptedPasswords(std::vector<std::optional<std::string>> answers = {});
  bool Ask(const char* caption, const char* prompt, CSecretBuffer& secret) override;
  const std::vector<std::string>& Prompts() const { return m_prompts; }
  size_t Unused() const { return m_answers.size(); }

 private:
  std::deque<std::optional<std::string>> m_answers;
  std::vector<std::string> m_prompts;
};

// Every path under `folder` (files, links and folders), relative, sorted.
std::vector<std::string> ListTree(const std::string& folder);
std::vector<BYTE> ReadAll(const std::string& path);
// Bytes that compress somewhat but not to nothing, the same for the same seed.
std::vector<BYTE> SampleBytes(size_t size, unsigned seed);
