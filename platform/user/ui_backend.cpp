/*
 * Holds the process-wide choice of UI backend and icon namer, both atomic so they can be read and
 * replaced from different threads, along with helpers for replacing files and reading file
 * filters. Without an installed backend, prompts go to the scripted one.
 */
#include "platform/user/ui_backend.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/user/scripted_ui_backend.h"

namespace {

std::atomic<IUiBackend*> g_backend{nullptr};
std::atomic<UiIconNameProc> g_iconNamer{nullptr};

}  // namespace

IUiBackend& GetUiBackend() {
  if (IUiBackend* installed = g_backend.load()) return *installed;
  return CScriptedUiBackend::Default();
}

// Only the pointer is kept, so the backend must live as long as it is installed. Null brings back
// the scripted default.
void SetUiBackend(IUiBackend* backend) { g_backend.store(backend); }

BOOL IsUiScriptRequested() {
  const char* script = std::getenv("TARNWICK_UI_SCRIPT");
  return script && *script ? TRUE : FALSE;
}

void SetUiIconNamer(UiIconNameProc namer) { g_iconNamer.store(namer); }

CString GetUiIconName(HICON icon) {
  if (!icon) return CString();
  if (UiIconNameProc namer = g_iconNamer.load()) return namer(icon);
  return CString("icon");
}

BOOL ConfirmFileReplace(IUiBackend& backend, const UI_FILE_DIALOG& dialog, const char* path) {
  struct stat info {};
  // Nothing is asked when opening, when the flag is not set or when stat fails, as it does for a
  // file that does not exist yet.
  if (dialog.bOpen || !(dialog.flags & OFN_OVERWRITEPROMPT) || stat(path, &info) != 0) return TRUE;
  std::string question = std::string(path) + " already exists.\nDo you want to replace it?";
  UI_MESSAGE_BOX box{dialog.hOwner, question.c_str(), dialog.title, MB_YESNO | MB_ICONEXCLAMATION};
  return backend.ShowMessageBox(box) == IDYES ? TRUE : FALSE;
}

std::vector<std::pair<CString, CString>> ParseFileFilter(const char* filter) {
  std::vector<std::pair<CString, CString>> pairs;
  if (!filter) return pairs;
  std::vector<CString> parts;
  CString part;
  for (const char* c = filter; *c; ++c) {
    if (*c == '|') {
      parts.push_back(part);
      part.Empty();
    } else {
      part += *c;
    }
  }
  // Keeps a last part that has no '|' after it, so "Text|*.a" works without the closing bars.
  // "Text|*.a||" gives the parts "Text", "*.a" and "", hence one pair; a description without a
  // pattern is dropped by the loop below.
  if (!part.IsEmpty()) parts.push_back(part);
  // The list ends at the first empty description ("||").
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].IsEmpty()) break;
    pairs.emplace_back(parts[i], parts[i + 1]);
  }
  return pairs;
}
