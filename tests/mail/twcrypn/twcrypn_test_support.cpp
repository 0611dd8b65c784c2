/*
 * Supplies the temporary folders, scripted passwords and sample data that the tests share.
 * CScriptedPasswords hands out its answers strictly in order, one for each Ask call, and keeps the
 * prompts for later checks. The file helpers report trouble as an empty result and not as an
 * error, so a caller can't tell a missing file from an empty one.
 */
#include "tests/mail/twcrypn/twcrypn_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

CScratchFolder::CScratchFolder() {
  char templ[] = "/tmp/twcrypn-test-XXXXXX";
  if (mkdtemp(templ)) m_strPath = templ;
}

CScratchFolder::~CScratchFolder() {
  std::error_code ignored;
  if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ignored);
}

CScriptedPasswords::CScriptedPasswords(std::vector<std::optional<std::string>> answers)
    : m_answers(answers.begin(), answers.end()) {}

bool CScriptedPasswords::Ask(const char* caption, const char* prompt, CSecretBuffer& secret) {
  m_prompts.push_back(prompt);
  if (m_answers.empty()) {
    ADD_FAILURE() << "unexpected password prompt: " << prompt;
    return false;
  }
  std::optional<std::string> answer = m_answers.front();
  m_answers.pop_front();
  if (!answer) return false;
  // At most kSize - 1 bytes are copied, so a longer answer is cut and the buffer's last byte is
  // not written.
  std::strncpy(secret.Data(), answer->c_str(), CSecretBuffer::kSize - 1);
  return true;
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    paths.push_back(std::filesystem::relative(it->path(), folder).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<BYTE> ReadAll(const std::string& path) {
  std::vector<BYTE> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    BYTE chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
  }
  return bytes;
}

std::vector<BYTE> SampleBytes(size_t size, unsigned seed) {
  std::vector<BYTE> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  // The first 48 bytes of each 64 repeat one letter and the other 16 are noise: bytes 0-47 are
  // 'a', 64-111 are 'b', and block 26 is 'a' again.
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    // Runs of text-like bytes with noise: deflate shrinks it, but not to nothing.
    bytes[i] =
        (i % 64 < 48) ? static_cast<BYTE>('a' + (i / 64) % 26) : static_cast<BYTE>(state >> 24);
  }
  return bytes;
}
