/*
 * Keeps a list, shared by all modules and guarded by one mutex, of which module offers which
 * dialog template. Modules add and remove entries, and CDialog::DoModal searches them by id.
 */
#include "platform/user/dialog_resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Registered {
  HINSTANCE module;
  const DIALOG_TEMPLATE* dialog;
};

// Created at first use, so templates can be registered from static initialisers whatever order
// they run in.
std::mutex& DialogsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Registered>& Dialogs() {
  static std::vector<Registered> dialogs;
  return dialogs;
}

}  // namespace

void RegisterDialogTemplate(HINSTANCE module, const DIALOG_TEMPLATE* dialog) {
  if (!dialog) return;
  std::lock_guard<std::mutex> guard(DialogsLock());
  // Only the pointer is stored, so the template must outlive its registration.
  Dialogs().push_back({module, dialog});
}

void UnregisterDialogTemplates(HINSTANCE module) {
  std::lock_guard<std::mutex> guard(DialogsLock());
  auto& dialogs = Dialogs();
  dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(),
                               [module](const Registered& r) { return r.module == module; }),
                dialogs.end());
}

const DIALOG_TEMPLATE* FindDialogTemplate(HINSTANCE module, UINT id) {
  HINSTANCE first = module ? module : AfxGetInstanceHandle();
  std::lock_guard<std::mutex> guard(DialogsLock());
  for (const Registered& r : Dialogs())
    if (r.module == first && r.dialog->id == id) return r.dialog;
  // A named module is searched strictly; only a null module falls back to any module, where the
  // earliest registration wins.
  if (module) return nullptr;
  for (const Registered& r : Dialogs())
    if (r.dialog->id == id) return r.dialog;
  return nullptr;
}
