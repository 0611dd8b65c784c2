#include "platform/user/ui_log_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/user/ui_dialog.h"
#include "platform/user/window_styles.h"

namespace {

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
      return nullptr;
  }
}

}  // namespace

std::string UiJsonString(const char* text) {
  std::string out = "\"";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p) {
    unsigned char c = *p;
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = length > 0;
    for (int i = 1; valid && i < length; ++i) valid = (p[i] >> 6) == 2;
    if (valid && length > 1) {
      out.append(reinterpret_cast<const char*>(p), length);
      p += length;
      continue;
    }
    char escaped[8];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++p;
  }
  return out + "\"";
}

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
  for (int i = 0; i < dialog.GetItemCount() && !icon; ++i) {
    const UI_DIALOG_ITEM& item = dialog.GetItemAt(i);
    if (item.kind == DLG_STATIC && (item.style & 0xF) == SS_ICON) icon = item.hIcon;
  }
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
  return Json(key, value ? UiJsonString(value) : std::string("null"));
}

CUiLogEntry& CUiLogEntry::Number(const char* key, long long value) {
  return Json(key, std::to_string(value));
}

CUiLogEntry& CUiLogEntry::Flag(const char* key, bool value) {
  return Json(key, value ? "true" : "false");
}

CUiLogEntry& CUiLogEntry::Json(const char* key, const std::string& json) {
  Key(key);
  m_strText += json;
  return *this;
}

void CUiLogEntry::Key(const char* key) {
  m_strText += m_strText.size() > 1 ? "," : "";
  m_strText += UiJsonString(key) + ":";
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
  return prompt.bSecret ? std::string("text") : "text " + std::string(text ? text : "");
}

void AppendUiLogLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string whole = line + "\n";
  ssize_t put = write(fd, whole.data(), whole.size());
  (void)put;
  close(fd);
}
