#include "platform/desktop/gtk_ui_backend.h"

#include <cstdio>

#include "platform/desktop/gtk_dialog_window.h"
#include "platform/desktop/gtk_file_chooser.h"
#include "platform/desktop/gtk_message_box.h"
#include "platform/desktop/gtk_session.h"
#include "platform/desktop/gtk_text_prompt.h"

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
  std::string chosen;
  if (!RunGtkFileChooser(OwnerFor(dialog.hOwner), dialog.bOpen != FALSE, dialog.title,
                         dialog.filter, dialog.initialName, dialog.initialDir,
                         (dialog.flags & OFN_OVERWRITEPROMPT) != 0, &chosen))
    return IDCANCEL;
  path = chosen.c_str();
  return IDOK;
}

int CGtkUiBackend::PromptForText(const UI_TEXT_PROMPT& prompt, char* buffer, int bufferSize) {
  if (!HaveDisplay()) return IDCANCEL;
  return RunGtkTextPrompt(m_running.empty() ? nullptr : m_running.back(), prompt.caption,
                          prompt.prompt, prompt.bSecret, buffer, bufferSize);
}

int CGtkUiBackend::RunModalDialog(CUiDialog& dialog) {
  if (!HaveDisplay()) return IDCANCEL;
  CGtkDialogWindow window(dialog, m_running.empty() ? nullptr : m_running.back());
  m_running.push_back(window.GetWindow());
  int result = window.Run();
  m_running.pop_back();
  return result;
}
