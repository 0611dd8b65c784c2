#include "platform/user/scripted_ui_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/atomic_file.h"
#include "platform/quoted_text.h"

namespace {

class CJsonLine {
 public:
  CJsonLine& Text(const char* key, const char* value) {
    Key(key);
    m_text += value ? JsonText(value) : std::string("null");
    return *this;
  }
  CJsonLine& Number(const char* key, long long value) {
    Key(key);
    m_text += std::to_string(value);
    return *this;
  }
  CJsonLine& Flag(const char* key, bool value) {
    Key(key);
    m_text += value ? "true" : "false";
    return *this;
  }
  std::string Close() const { return m_text + "}"; }

 private:
  void Key(const char* key) {
    m_text += m_text.size() > 1 ? "," : "";
    m_text += JsonText(key) + ":";
  }
  std::string m_text = "{";
};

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

// The button an answer presses, 0 when the box does not offer it.
int ButtonFor(UINT style, const std::string& verb) {
  struct Offer {
    const char* verb;
    int button;
  };
  static const Offer kOk[] = {{"ok", IDOK}};
  static const Offer kOkCancel[] = {{"ok", IDOK}, {"cancel", IDCANCEL}};
  static const Offer kAbortRetryIgnore[] = {
      {"abort", IDABORT}, {"retry", IDRETRY}, {"ignore", IDIGNORE}};
  static const Offer kYesNoCancel[] = {{"yes", IDYES}, {"no", IDNO}, {"cancel", IDCANCEL}};
  static const Offer kYesNo[] = {{"yes", IDYES}, {"no", IDNO}};
  static const Offer kRetryCancel[] = {{"retry", IDRETRY}, {"cancel", IDCANCEL}};
  const Offer* offers = kOk;
  size_t count = 1;
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      offers = kOkCancel, count = 2;
      break;
    case MB_ABORTRETRYIGNORE:
      offers = kAbortRetryIgnore, count = 3;
      break;
    case MB_YESNOCANCEL:
      offers = kYesNoCancel, count = 3;
      break;
    case MB_YESNO:
      offers = kYesNo, count = 2;
      break;
    case MB_RETRYCANCEL:
      offers = kRetryCancel, count = 2;
      break;
    default:
      break;
  }
  for (size_t i = 0; i < count; ++i)
    if (verb == offers[i].verb) return offers[i].button;
  return 0;
}

std::string Describe(const std::string& verb, const std::string& argument) {
  return argument.empty() && verb != "text" && verb != "file" ? verb : verb + " " + argument;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

CScriptedUiBackend::CScriptedUiBackend(const char* scriptPath, const char* logPath) {
  Reload(scriptPath, logPath);
}

CScriptedUiBackend& CScriptedUiBackend::Default() {
  static CScriptedUiBackend* backend = [] {
    static CScriptedUiBackend instance(nullptr, nullptr);
    instance.m_bFromEnvironment = true;
    instance.m_bLoaded = false;
    return &instance;
  }();
  return *backend;
}

void CScriptedUiBackend::Reload() {
  m_bFromEnvironment = true;
  m_bLoaded = false;
}

void CScriptedUiBackend::Reload(const char* scriptPath, const char* logPath) {
  m_bFromEnvironment = false;
  m_strScriptPath = scriptPath ? scriptPath : "";
  m_strLogPath = logPath ? logPath : "";
  m_bLoaded = false;
}

void CScriptedUiBackend::Load() {
  if (m_bLoaded) return;
  m_bLoaded = true;
  if (m_bFromEnvironment) {
    const char* script = std::getenv("TARNWICK_UI_SCRIPT");
    const char* log = std::getenv("TARNWICK_UI_LOG");
    m_strScriptPath = script ? script : "";
    m_strLogPath = log ? log : "";
  }
  m_answers.clear();
  m_nNext = 0;
  m_strLoadError.clear();
  m_bHaveScript = !m_strScriptPath.empty();
  if (!m_bHaveScript) {
    m_strLoadError = "no UI script (TARNWICK_UI_SCRIPT is not set)";
    return;
  }
  std::string contents;
  if (!ReadWholeFile(m_strScriptPath, contents)) {
    m_strLoadError = "cannot read the UI script " + m_strScriptPath;
    return;
  }
  size_t start = 0;
  int number = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    size_t blank = line.find(' ');
    Answer answer;
    answer.verb = line.substr(0, blank);
    answer.argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    answer.line = number;
    m_answers.push_back(answer);
  }
}

const CScriptedUiBackend::Answer* CScriptedUiBackend::Next(const std::string& entry) {
  Load();
  if (m_nNext >= m_answers.size()) {
    Unexpected(entry,
               m_strLoadError.empty() ? "the UI script has no answer left" : m_strLoadError.c_str(),
               nullptr);
  }
  return &m_answers[m_nNext++];
}

void CScriptedUiBackend::Log(const std::string& entry) {
  Load();
  if (m_strLogPath.empty()) return;
  int fd = open(m_strLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string line = entry + "\n";
  // One write per line, so that lines of several processes never interleave.
  ssize_t put = write(fd, line.data(), line.size());
  (void)put;
  close(fd);
}

void CScriptedUiBackend::Unexpected(const std::string& entry, const char* why,
                                    const Answer* answer) {
  std::string logged =
      entry.substr(0, entry.size() - 1) + ",\"answer\":" +
      (answer ? JsonText(Describe(answer->verb, answer->argument).c_str()) : std::string("null")) +
      ",\"unexpected\":true}";
  Log(logged);
  std::string where;
  if (answer) {
    where = " (line " + std::to_string(answer->line) + " of " + m_strScriptPath + ": \"" +
            Describe(answer->verb, answer->argument) + "\")";
  }
  std::fprintf(stderr, "UI script: no fitting answer for %s: %s%s\n", entry.c_str(), why,
               where.c_str());
  std::fflush(nullptr);
  _exit(UI_SCRIPT_EXIT_STATUS);
}

int CScriptedUiBackend::ShowMessageBox(const UI_MESSAGE_BOX& box) {
  std::string entry = CJsonLine()
                          .Text("kind", "message")
                          .Text("caption", box.caption)
                          .Text("text", box.text)
                          .Number("style", box.style)
                          .Text("buttons", ButtonsName(box.style))
                          .Text("icon", IconName(box.style))
                          .Close();
  const Answer* answer = Next(entry);
  int button = answer->argument.empty() ? ButtonFor(box.style, answer->verb) : 0;
  if (!button) Unexpected(entry, "the answer is not a button of this message box", answer);
  Log(entry.substr(0, entry.size() - 1) + ",\"answer\":" + JsonText(answer->verb.c_str()) + "}");
  return button;
}

int CScriptedUiBackend::ShowFileDialog(const UI_FILE_DIALOG& dialog, CString& path) {
  for (;;) {
    std::string entry = CJsonLine()
                            .Text("kind", "file")
                            .Text("caption", dialog.title)
                            .Text("text", "")
                            .Text("mode", dialog.bOpen ? "open" : "save")
                            .Text("initial", dialog.initialName)
                            .Text("filter", dialog.filter)
                            .Number("flags", dialog.flags)
                            .Close();
    const Answer* answer = Next(entry);
    bool cancel = answer->verb == "cancel" && answer->argument.empty();
    if (!cancel && (answer->verb != "file" || answer->argument.empty()))
      Unexpected(entry, "a file dialog takes \"file PATH\" or \"cancel\"", answer);
    Log(entry.substr(0, entry.size() - 1) +
        ",\"answer\":" + JsonText(Describe(answer->verb, answer->argument).c_str()) + "}");
    if (cancel) return IDCANCEL;
    std::string chosen = AbsolutePath(answer->argument);
    struct stat info {};
    if (!dialog.bOpen && (dialog.flags & OFN_OVERWRITEPROMPT) && stat(chosen.c_str(), &info) == 0) {
      std::string question = chosen + " already exists.\nDo you want to replace it?";
      UI_MESSAGE_BOX box{dialog.hOwner, question.c_str(), dialog.title,
                         MB_YESNO | MB_ICONEXCLAMATION};
      if (ShowMessageBox(box) != IDYES) continue;
    }
    path = chosen.c_str();
    return IDOK;
  }
}

int CScriptedUiBackend::RunModalDialog(CUiDialog& dialog) {
  dialog.Initialize();
  while (!dialog.IsEnded()) {
    const DIALOG_TEMPLATE* dialogTemplate = dialog.GetTemplate();
    HICON icon = nullptr;
    for (int i = 0; i < dialog.GetItemCount() && !icon; ++i) {
      const UI_DIALOG_ITEM& item = dialog.GetItemAt(i);
      if (item.kind == DLG_STATIC && (item.style & 0xF) == SS_ICON) icon = item.hIcon;
    }
    CString iconName = GetUiIconName(icon);
    std::string entry = CJsonLine()
                            .Text("kind", "dialog")
                            .Text("caption", dialog.GetCaption())
                            .Text("text", dialog.GetEditText())
                            .Number("template", dialogTemplate ? dialogTemplate->id : 0)
                            .Text("icon", icon ? static_cast<const char*>(iconName) : nullptr)
                            .Flag("visible", dialog.IsVisible())
                            .Close();
    const Answer* answer = Next(entry);
    bool fits = false;
    int button = 0;
    if (answer->verb == "button") {
      char* end = nullptr;
      long id = std::strtol(answer->argument.c_str(), &end, 10);
      const UI_DIALOG_ITEM* item = dialog.FindItem(static_cast<int>(id));
      fits = end && *end == '\0' && !answer->argument.empty() && item && item->kind == DLG_BUTTON &&
             item->bEnabled && item->bVisible;
      button = static_cast<int>(id);
    } else if (answer->verb == "key") {
      fits = answer->argument == "enter" || answer->argument == "escape";
    } else if (answer->verb == "close") {
      fits = answer->argument.empty();
    }
    if (!fits) {
      Unexpected(entry,
                 "a dialog takes \"button ID\" (an enabled button of it), \"key enter\", "
                 "\"key escape\" or \"close\"",
                 answer);
    }
    Log(entry.substr(0, entry.size() - 1) +
        ",\"answer\":" + JsonText(Describe(answer->verb, answer->argument).c_str()) + "}");
    if (answer->verb == "button")
      dialog.PressButton(button);
    else if (answer->verb == "key")
      dialog.PressKey(answer->argument == "enter" ? VK_RETURN : VK_ESCAPE);
    else
      dialog.CloseBox();
  }
  return dialog.GetResult();
}

int CScriptedUiBackend::PromptForText(const UI_TEXT_PROMPT& prompt, char* buffer, int bufferSize) {
  std::string entry = CJsonLine()
                          .Text("kind", "prompt")
                          .Text("caption", prompt.caption)
                          .Text("text", prompt.prompt)
                          .Flag("secret", prompt.bSecret)
                          .Close();
  const Answer* answer = Next(entry);
  bool cancel = answer->verb == "cancel" && answer->argument.empty();
  if (!cancel && answer->verb != "text")
    Unexpected(entry, "a text prompt takes \"text VALUE\" or \"cancel\"", answer);
  // A secret answer is never written to the log.
  std::string shown = cancel ? "cancel" : prompt.bSecret ? "text" : "text " + answer->argument;
  Log(entry.substr(0, entry.size() - 1) + ",\"answer\":" + JsonText(shown.c_str()) + "}");
  if (cancel) return IDCANCEL;
  if (buffer && bufferSize > 0) {
    size_t length = answer->argument.size();
    if (length > static_cast<size_t>(bufferSize - 1)) length = bufferSize - 1;
    std::memcpy(buffer, answer->argument.data(), length);
    buffer[length] = '\0';
  }
  return IDOK;
}
