/*
 * Answers message boxes, file dialogs, modal dialogs and text prompts from script lines. Each time
 * a prompt is shown it becomes a log entry, takes one answer through Next, checks that the answer
 * fits, logs both and only then acts on it. The script is loaded by the first Next or Log after
 * construction or a Reload. A missing or unfitting answer goes to Unexpected, which ends the
 * process, so the code after such a call can rely on a fitting answer.
 */
#include "platform/user/scripted_ui_backend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/atomic_file.h"
#include "platform/quoted_text.h"
#include "platform/user/ui_log_entry.h"

namespace {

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
  // The single OK button stands for each box type the switch does not list.
  const Offer* offers = kOk;
  size_t count = 1;
  // The mask drops the icon bits, so MB_YESNO | MB_ICONEXCLAMATION still selects kYesNo: "yes"
  // gives IDYES, while "ok" gives 0.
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
  // "text" and "file" keep their blank even with an empty argument, so an empty text answer is
  // described as "text " and not as a bare verb.
  return argument.empty() && verb != "text" && verb != "file" ? verb : verb + " " + argument;
}

std::string AbsolutePath(const std::string& path) {
  // In the folder /tmp, "a.txt" becomes "/tmp/a.txt". An empty or absolute path stays as it is,
  // and so does a relative one when getcwd fails.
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
    // The constructor has just cleared this flag through Reload(nullptr, nullptr), so it is set
    // afterwards. The lambda runs once; later calls must not undo a Reload made in between.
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

// Only records the paths. A script that cannot be read is therefore reported at the first prompt
// and not here.
void CScriptedUiBackend::Reload(const char* scriptPath, const char* logPath) {
  m_bFromEnvironment = false;
  m_strScriptPath = scriptPath ? scriptPath : "";
  m_strLogPath = logPath ? logPath : "";
  m_bLoaded = false;
}

void CScriptedUiBackend::Load() {
  if (m_bLoaded) return;
  // Set before the work, so a failed load is not tried again at each prompt; the reason waits in
  // m_strLoadError until Next needs an answer.
  m_bLoaded = true;
  if (m_bFromEnvironment) {
    const char* script = std::getenv("TARNWICK_UI_SCRIPT");
    const char* log = std::getenv("TARNWICK_UI_LOG");
    m_strScriptPath = script ? script : "";
    m_strLogPath = log ? log : "";
  }
  // Reload only clears m_bLoaded, so the answers and the position of an earlier load are dropped
  // here.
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
    // Blank lines and remarks are counted too, so the number reported by Unexpected matches the
    // line in the script file.
    ++number;
    // Accepts CR LF line ends; the '\r' would otherwise become part of the verb or the argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A remark needs its '#' in the first column; after leading blanks it is read as an answer.
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    // Only the first blank splits, so an argument may contain blanks: "file /tmp/my song" gives
    // "file" and "/tmp/my song". Without a blank the whole line is the verb and the argument is
    // empty.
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
  // Also reached when loading failed, since the list is then empty. Unexpected does not return, so
  // the index below is in range.
  if (m_nNext >= m_answers.size()) {
    Unexpected(entry,
               m_strLoadError.empty() ? "the UI script has no answer left" : m_strLoadError.c_str(),
               nullptr);
  }
  // The pointer leads into m_answers and holds until a load after a Reload rebuilds that list.
  return &m_answers[m_nNext++];
}

void CScriptedUiBackend::Log(const std::string& entry) {
  Load();
  AppendUiLogLine(m_strLogPath, entry);
}

void CScriptedUiBackend::Unexpected(const std::string& entry, const char* why,
                                    const Answer* answer) {
  // `entry` is a complete JSON object, so its closing brace is cut off and written again after the
  // added fields: {...} becomes {...,"answer":null,"unexpected":true}.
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
  // _exit does not flush stdio buffers as exit does, so all open output streams are flushed first.
  // Destructors of static objects and atexit handlers do not run.
  std::fflush(nullptr);
  _exit(UI_SCRIPT_EXIT_STATUS);
}

int CScriptedUiBackend::ShowMessageBox(const UI_MESSAGE_BOX& box) {
  CUiLogEntry shown = CUiLogEntry::ForMessageBox(box);
  std::string entry = shown.Line();
  const Answer* answer = Next(entry);
  // An answer to a message box is a single word: with any argument the button is 0 and the answer
  // is refused, even if the verb is offered.
  int button = answer->argument.empty() ? ButtonFor(box.style, answer->verb) : 0;
  if (!button) Unexpected(entry, "the answer is not a button of this message box", answer);
  Log(shown.Text("answer", answer->verb.c_str()).Line());
  return button;
}

int CScriptedUiBackend::ShowFileDialog(const UI_FILE_DIALOG& dialog, CString& path) {
  for (;;) {
    CUiLogEntry shown = CUiLogEntry::ForFileDialog(dialog);
    std::string entry = shown.Line();
    const Answer* answer = Next(entry);
    bool cancel = answer->verb == "cancel" && answer->argument.empty();
    if (!cancel && (answer->verb != "file" || answer->argument.empty()))
      Unexpected(entry, "a file dialog takes \"file PATH\" or \"cancel\"", answer);
    Log(shown.Text("answer", Describe(answer->verb, answer->argument).c_str()).Line());
    if (cancel) return IDCANCEL;
    std::string chosen = AbsolutePath(answer->argument);
    // The question about replacing a file is a message box of its own and takes the next answer.
    // If /tmp/a exists and a save dialog asks before overwriting, "file /tmp/a", "no", "cancel"
    // shows the dialog twice and ends in IDCANCEL.
    if (!ConfirmFileReplace(*this, dialog, chosen.c_str())) continue;
    path = chosen.c_str();
    return IDOK;
  }
}

int CScriptedUiBackend::RunModalDialog(CUiDialog& dialog) {
  dialog.Initialize();
  // One answer is taken per round until the dialog has ended, so a button that leaves it open
  // needs a further answer. A dialog that ends during Initialize takes none.
  while (!dialog.IsEnded()) {
    CUiLogEntry shown = CUiLogEntry::ForDialog(dialog);
    std::string entry = shown.Line();
    const Answer* answer = Next(entry);
    bool fits = false;
    int button = 0;
    if (answer->verb == "button") {
      char* end = nullptr;
      long id = std::strtol(answer->argument.c_str(), &end, 10);
      const UI_DIALOG_ITEM* item = dialog.FindItem(static_cast<int>(id));
      // The whole argument must be a number: for "12x" strtol stops at the 'x', so *end is not the
      // terminator and the answer does not fit. Hidden and disabled buttons are refused as well.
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
    Log(shown.Text("answer", Describe(answer->verb, answer->argument).c_str()).Line());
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
  CUiLogEntry shown = CUiLogEntry::ForTextPrompt(prompt);
  std::string entry = shown.Line();
  const Answer* answer = Next(entry);
  bool cancel = answer->verb == "cancel" && answer->argument.empty();
  // "text" with an empty argument is accepted as empty input, whereas "cancel" must stand alone.
  if (!cancel && answer->verb != "text")
    Unexpected(entry, "a text prompt takes \"text VALUE\" or \"cancel\"", answer);
  Log(shown.Text("answer", UiTextAnswer(prompt, cancel, answer->argument.c_str()).c_str()).Line());
  if (cancel) return IDCANCEL;
  if (buffer && bufferSize > 0) {
    size_t length = answer->argument.size();
    // Longer text is cut without an error to leave room for the terminator: with bufferSize 4,
    // "hello" arrives as "hel".
    if (length > static_cast<size_t>(bufferSize - 1)) length = bufferSize - 1;
    std::memcpy(buffer, answer->argument.data(), length);
    buffer[length] = '\0';
  }
  return IDOK;
}
