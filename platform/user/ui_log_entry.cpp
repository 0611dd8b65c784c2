/*
 * Turns a prompt into one line of JSON and appends it to the log. The For functions start an entry
 * that holds an open object, and the chained Text, Number and Flag calls all end in Json, which
 * adds the key and then the value. Line returns a closed copy, so fields can still be added
 * afterwards. UiButtonAnswer and UiTextAnswer supply the words of the answer, and AppendUiLogLine
 * writes the finished line.
 */
#include "platform/user/ui_log_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/quoted_text.h"
#include "platform/user/ui_dialog.h"
#include "platform/user/window_styles.h"

namespace {

// The button set is a number in the low four bits and the icon one in the next four: style 0x24
// gives 4, "yesno", here and 0x20, "question", in IconName. MB_OK and unknown sets both come out
// as "ok".
const char* ButtonsName(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return "okcancel";
    case MB_ABORTRETRYIGNORE:
      return "abortretryignore";
    case MB_YESNOCANCEL:
      return "yesnocancel";
    case MB_YESNO:
      return "yesno";
    case MB_RETRYCANCEL:
      return "retrycancel";
    default:
      return "ok";
  }
}

const char* IconName(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
      return "hand";
    case MB_ICONQUESTION:
      return "question";
    case MB_ICONEXCLAMATION:
      return "exclamation";
    case MB_ICONASTERISK:
      return "asterisk";
    default:
      // Text turns this into a JSON null, so a box without an icon still has the field.
      return nullptr;
  }
}

}  // namespace

CUiLogEntry CUiLogEntry::ForMessageBox(const UI_MESSAGE_BOX& box) {
  CUiLogEntry entry;
  entry.Text("kind", "message")
      .Text("caption", box.caption)
      .Text("text", box.text)
      .Number("style", box.style)
      .Text("buttons", ButtonsName(box.style))
      .Text("icon", IconName(box.style));
  return entry;
}

CUiLogEntry CUiLogEntry::ForFileDialog(const UI_FILE_DIALOG& dialog) {
  CUiLogEntry entry;
  entry.Text("kind", "file")
      .Text("caption", dialog.title)
      .Text("text", "")
      .Text("mode", dialog.bOpen ? "open" : "save")
      .Text("initial", dialog.initialName)
      .Text("filter", dialog.filter)
      .Number("flags", dialog.flags);
  return entry;
}

CUiLogEntry CUiLogEntry::ForDialog(const CUiDialog& dialog) {
  const DIALOG_TEMPLATE* dialogTemplate = dialog.GetTemplate();
  HICON icon = nullptr;
  // Stops at the first icon control that has an icon set; controls whose icon is still null are
  // passed over.
  for (int i = 0; i < dialog.GetItemCount() && !icon; ++i) {
    const UI_DIALOG_ITEM& item = dialog.GetItemAt(i);
    if (item.kind == DLG_STATIC && (item.style & 0xF) == SS_ICON) icon = item.hIcon;
  }
  // Kept in a local because Text gets a pointer into it.
  CString iconName = GetUiIconName(icon);
  CUiLogEntry entry;
  entry.Text("kind", "dialog")
      .Text("caption", dialog.GetCaption())
      .Text("text", dialog.GetEditText())
      .Number("template", dialogTemplate ? dialogTemplate->id : 0)
      .Text("icon", icon ? static_cast<const char*>(iconName) : nullptr)
      .Flag("visible", dialog.IsVisible());
  return entry;
}

CUiLogEntry CUiLogEntry::ForTextPrompt(const UI_TEXT_PROMPT& prompt) {
  CUiLogEntry entry;
  entry.Text("kind", "prompt")
      .Text("caption", prompt.caption)
      .Text("text", prompt.prompt)
      .Flag("secret", prompt.bSecret);
  return entry;
}

CUiLogEntry& CUiLogEntry::Text(const char* key, const char* value) {
  return Json(key, value ? JsonText(value) : std::string("null"));
}

CUiLogEntry& CUiLogEntry::Number(const char* key, long long value) {
  return Json(key, std::to_string(value));
}

CUiLogEntry& CUiLogEntry::Flag(const char* key, bool value) {
  return Json(key, value ? "true" : "false");
}

// The value goes in unchecked and unquoted, so the caller must pass valid JSON.
CUiLogEntry& CUiLogEntry::Json(const char* key, const std::string& json) {
  Key(key);
  m_strText += json;
  return *this;
}

void CUiLogEntry::Key(const char* key) {
  // The text starts as "{", of length 1, so only the first key goes without a comma.
  m_strText += m_strText.size() > 1 ? "," : "";
  m_strText += JsonText(key) + ":";
}

const char* UiButtonAnswer(int button) {
  switch (button) {
    case IDOK:
      return "ok";
    case IDCANCEL:
      return "cancel";
    case IDABORT:
      return "abort";
    case IDRETRY:
      return "retry";
    case IDIGNORE:
      return "ignore";
    case IDYES:
      return "yes";
    case IDNO:
      return "no";
    default:
      return "";
  }
}

std::string UiTextAnswer(const UI_TEXT_PROMPT& prompt, bool bCancelled, const char* text) {
  if (bCancelled) return "cancel";
  // For a secret prompt the answer is the bare word, without even the length of what was typed.
  return prompt.bSecret ? std::string("text") : "text " + std::string(text ? text : "");
}

void AppendUiLogLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  // Mode 0600 applies only when the file is created; an existing log keeps its permissions.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // The line break is joined on first so that line and break go out in the same write.
  std::string whole = line + "\n";
  ssize_t put = write(fd, whole.data(), whole.size());
  (void)put;
  close(fd);
}
