#include "platform/desktop/gtk_ui_backend.h"

#include <cstdio>

#include "platform/desktop/gtk_dialog_window.h"
#include "platform/desktop/gtk_file_chooser.h"
#include "platform/desktop/gtk_message_box.h"
#include "platform/desktop/gtk_session.h"
#include "platform/desktop/gtk_text_prompt.h"
#include "platform/desktop/gtk_ui_log.h"

namespace {

// GTK starts on first use; without a display every question is answered as if cancelled (No for a
// Yes/No question), after one line that says why.
bool HaveDisplay() {
  if (EnsureGtk()) return true;
  static bool s_bTold = false;
  if (!s_bTold) {
    fprintf(stderr,
            "cannot open the display (set DISPLAY, or TARNWICK_UI_SCRIPT for scripted answers)\n");
    s_bTold = true;
  }
  return false;
}

int CancelAnswer(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK:
      return IDOK;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDCANCEL;
  }
}

}  // namespace

GtkWindow* CGtkUiBackend::OwnerFor(HWND hOwner) const {
  if (!hOwner || m_running.empty()) return nullptr;
  return m_running.back();
}

int CGtkUiBackend::ShowMessageBox(const UI_MESSAGE_BOX& box) {
  if (!HaveDisplay()) return CancelAnswer(box.style);
  return RunGtkMessageBox(OwnerFor(box.hOwner), box.text, box.caption, box.style);
}

int CGtkUiBackend::ShowFileDialog(const UI_FILE_DIALOG& dialog, CString& path) {
  if (!HaveDisplay()) return IDCANCEL;
  // The question about an existing file is the backends' common one, so the chooser does not ask
  // its own; No shows the chooser again, in the folder and with the name chosen.
  UI_FILE_DIALOG shown = dialog;
  std::string chosen, again, againFolder;
  for (;;) {
    bool bChosen = RunGtkFileChooser(OwnerFor(shown.hOwner), shown.bOpen != FALSE, shown.title,
                                     shown.filter, shown.initialName, shown.initialDir, &chosen);
    if (IsGtkUiLogged()) {
      CUiLogEntry entry = CUiLogEntry::ForFileDialog(shown);
      AppendGtkUiLog(WithGtkAnswer(entry, bChosen ? "file " + chosen : "cancel").Line());
    }
    if (!bChosen) return IDCANCEL;
    if (ConfirmFileReplace(*this, shown, chosen.c_str())) break;
    size_t slash = chosen.rfind('/');
    again = chosen.substr(slash + 1);
    againFolder = chosen.substr(0, slash);
    shown.initialName = again.c_str();
    shown.initialDir = againFolder.c_str();
  }
  path = chosen.c_str();
  return IDOK;
}

int CGtkUiBackend::PromptForText(const UI_TEXT_PROMPT& prompt, char* buffer, int bufferSize) {
  if (!HaveDisplay()) return IDCANCEL;
  int answer = RunGtkTextPrompt(m_running.empty() ? nullptr : m_running.back(), prompt.caption,
                                prompt.prompt, prompt.bSecret, buffer, bufferSize);
  if (IsGtkUiLogged()) {
    CUiLogEntry entry = CUiLogEntry::ForTextPrompt(prompt);
    AppendGtkUiLog(WithGtkAnswer(entry, UiTextAnswer(prompt, answer != IDOK, buffer)).Line());
  }
  return answer;
}

int CGtkUiBackend::RunModalDialog(CUiDialog& dialog) {
  if (!HaveDisplay()) return IDCANCEL;
  CGtkDialogWindow window(dialog, m_running.empty() ? nullptr : m_running.back());
  m_running.push_back(window.GetWindow());
  int result = window.Run();
  m_running.pop_back();
  return result;
}
