#include "platform/desktop/gtk_ui_backend.h"

#include "platform/desktop/gtk_dialog_window.h"
#include "platform/desktop/gtk_file_chooser.h"
#include "platform/desktop/gtk_message_box.h"
#include "platform/desktop/gtk_session.h"
#include "platform/desktop/gtk_text_prompt.h"

GtkWindow* CGtkUiBackend::OwnerFor(HWND hOwner) const {
  if (!hOwner || m_running.empty()) return nullptr;
  return m_running.back();
}

int CGtkUiBackend::ShowMessageBox(const UI_MESSAGE_BOX& box) {
  if (!EnsureGtk()) return IDCANCEL;
  return RunGtkMessageBox(OwnerFor(box.hOwner), box.text, box.caption, box.style);
}

int CGtkUiBackend::ShowFileDialog(const UI_FILE_DIALOG& dialog, CString& path) {
  if (!EnsureGtk()) return IDCANCEL;
  std::string chosen;
  if (!RunGtkFileChooser(OwnerFor(dialog.hOwner), dialog.bOpen != FALSE, dialog.title,
                         dialog.filter, dialog.initialName, dialog.initialDir,
                         (dialog.flags & OFN_OVERWRITEPROMPT) != 0, &chosen))
    return IDCANCEL;
  path = chosen.c_str();
  return IDOK;
}

int CGtkUiBackend::PromptForText(const UI_TEXT_PROMPT& prompt, char* buffer, int bufferSize) {
  if (!EnsureGtk()) return IDCANCEL;
  return RunGtkTextPrompt(m_running.empty() ? nullptr : m_running.back(), prompt.caption,
                          prompt.prompt, prompt.bSecret, buffer, bufferSize);
}

int CGtkUiBackend::RunModalDialog(CUiDialog& dialog) {
  if (!EnsureGtk()) return -1;
  CGtkDialogWindow window(dialog, m_running.empty() ? nullptr : m_running.back());
  m_running.push_back(window.GetWindow());
  int result = window.Run();
  m_running.pop_back();
  return result;
}
