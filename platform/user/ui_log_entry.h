// One line of the prompt log (TARNWICK_UI_LOG; docs/ui-script.md), the same for every backend: a
// flat JSON object with the prompt's fields, then its answer in the words of the UI script, then
// whatever a backend adds of its own.
#pragma once

#include <string>

#include "platform/user/ui_backend.h"

class CUiLogEntry {
 public:
  // The fields each kind of prompt is logged with, in their order.
  static CUiLogEntry ForMessageBox(const UI_MESSAGE_BOX& box);
  static CUiLogEntry ForFileDialog(const UI_FILE_DIALOG& dialog);
  static CUiLogEntry ForDialog(const CUiDialog& dialog);
  static CUiLogEntry ForTextPrompt(const UI_TEXT_PROMPT& prompt);

  CUiLogEntry& Text(const char* key, const char* value);  // a null value is logged as null
  CUiLogEntry& Number(const char* key, long long value);
  CUiLogEntry& Flag(const char* key, bool value);
  CUiLogEntry& Json(const char* key, const std::string& json);  // already JSON, as it is

  // The closed object.
  std::string Line() const { return m_strText + "}"; }

 private:
  void Key(const char* key);

  std::string m_strText = "{";
};

// A message box button as an answer: IDOK "ok", IDCANCEL "cancel", IDYES "yes", ...
const char* UiButtonAnswer(int button);
// The answer to a text prompt as logged: a secret text is never written.
std::string UiTextAnswer(const UI_TEXT_PROMPT& prompt, bool bCancelled, const char* text);
// Appends `line` and a line break to the log at `path` in one write, so that lines of several
// processes never interleave; nothing without a path.
void AppendUiLogLine(const std::string& path, const std::string& line);
