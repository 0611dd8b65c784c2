// The UI backend on a real desktop: GTK3 message boxes, file choosers, text prompts and modal
// dialogs laid out from their templates.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/user/ui_backend.h"

class CGtkUiBackend : public IUiBackend {
 public:
  int ShowMessageBox(const UI_MESSAGE_BOX& box) override;
  int ShowFileDialog(const UI_FILE_DIALOG& dialog, CString& path) override;
  int RunModalDialog(CUiDialog& dialog) override;
  int PromptForText(const UI_TEXT_PROMPT& prompt, char* buffer, int bufferSize) override;

 private:
  // The innermost running dialog's window owns the boxes opened from it.
  GtkWindow* OwnerFor(HWND hOwner) const;
  std::vector<GtkWindow*> m_running;
};
