// The UI backend that answers from a script instead of a person. The protocol is in
// docs/ui-script.md: one answer a line, taken in order; every prompt logged as one JSON object a
// line; a prompt without a fitting answer is logged, named on standard error, and ends the program
// with status 70.
#pragma once

#include <string>
#include <vector>

#include "platform/cstring.h"
#include "platform/user/ui_backend.h"

#define UI_SCRIPT_EXIT_STATUS 70

class CScriptedUiBackend : public IUiBackend {
 public:
  // Null paths: no answers (every prompt ends the program) / no log.
  CScriptedUiBackend(const char* scriptPath, const char* logPath);
  // The one the platform uses by default, reading TARNWICK_UI_SCRIPT and TARNWICK_UI_LOG when it
  // is first used.
  static CScriptedUiBackend& Default();

  int ShowMessageBox(const UI_MESSAGE_BOX& box) override;
  int ShowFileDialog(const UI_FILE_DIALOG& dialog, CString& path) override;
  int RunModalDialog(CUiDialog& dialog) override;
  int PromptForText(const UI_TEXT_PROMPT& prompt, char* buffer, int bufferSize) override;

  // Re-reads the environment and the script from its first answer (for tests).
  void Reload();
  void Reload(const char* scriptPath, const char* logPath);

 private:
  struct Answer {
    std::string verb;
    std::string argument;
    int line;
  };
  void Load();
  const Answer* Next(const std::string& entry);
  void Log(const std::string& entry);
  [[noreturn]] void Unexpected(const std::string& entry, const char* why, const Answer* answer);

  bool m_bLoaded = false;
  bool m_bFromEnvironment = false;
  bool m_bHaveScript = false;
  std::string m_strScriptPath;
  std::string m_strLogPath;
  std::string m_strLoadError;
  std::vector<Answer> m_answers;
  size_t m_nNext = 0;
};
