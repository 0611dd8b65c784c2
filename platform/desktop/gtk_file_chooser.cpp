/*
 * Runs a modal GTK chooser and hands back one local path. The filter text is first split into name
 * and pattern pairs, and each pair becomes a GTK filter whose callback tests display names against
 * its own heap-allocated pattern list. The path is copied out before the dialog is destroyed, and
 * pending events are then run so the closed window can leave the screen.
 */
#include "platform/desktop/gtk_file_chooser.h"

#include <fnmatch.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/desktop/gtk_session.h"

namespace {

// Win32 filters match without regard to letter case; GTK's patterns would not.
gboolean MatchesAnyPattern(const GtkFileFilterInfo* info, gpointer data) {
  const std::vector<std::string>* patterns = static_cast<const std::vector<std::string>*>(data);
  if (!info->display_name) return FALSE;
  for (const std::string& pattern : *patterns) {
    // "*.*" means every file, with or without a dot.
    if (pattern == "*.*" || pattern == "*") return TRUE;
    // FNM_CASEFOLD is what makes "*.txt" accept "NOTES.TXT".
    if (fnmatch(pattern.c_str(), info->display_name, FNM_CASEFOLD) == 0) return TRUE;
  }
  return FALSE;
}

void DeletePatterns(gpointer data) { delete static_cast<std::vector<std::string>*>(data); }

void AddFilters(GtkFileChooser* chooser, const char* filter) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = filter; *p; ++p) {
    if (*p == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) parts.push_back(part);
  // "Name|*.a;*.b|All|*.*||" splits into five parts, the last one empty. The pairs at 0 and 2
  // become filters, and the unpaired fifth part ends the loop.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;
    auto* patterns = new (std::nothrow) std::vector<std::string>;
    if (!patterns) return;
    std::string pattern;
    // The added semicolon flushes the last pattern, so "*.a; *.b" yields "*.a" and "*.b"; spaces
    // are dropped.
    for (char ch : parts[i + 1] + ";") {
      if (ch == ';') {
        if (!pattern.empty()) patterns->push_back(pattern);
        pattern.clear();
      } else if (ch != ' ') {
        pattern += ch;
      }
    }
    GtkFileFilter* fileFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(fileFilter, parts[i].c_str());
    // The filter now owns the list and frees it through DeletePatterns, so it must not be deleted
    // here.
    gtk_file_filter_add_custom(fileFilter, GTK_FILE_FILTER_DISPLAY_NAME, MatchesAnyPattern,
                               patterns, DeletePatterns);
    gtk_file_chooser_add_filter(chooser, fileFilter);
  }
}

}  // namespace

bool RunGtkFileChooser(GtkWindow* pOwner, bool bOpen, LPCSTR title, LPCSTR filter,
                       LPCSTR initialName, LPCSTR initialDir, std::string* pPath) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title && *title ? title : (bOpen ? "Open" : "Save As"), pOwner,
      bOpen ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
      GTK_RESPONSE_CANCEL, bOpen ? "_Open" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (filter && *filter) AddFilters(chooser, filter);
  if (initialName && *initialName) {
    // Only the name: a stored name's folders say nothing about where this user saves.
    const char* slash = strrchr(initialName, '/');
    const char* backslash = strrchr(initialName, '\\');
    const char* name = initialName;
    // The later of the two separators wins: "C:\docs/a.txt" gives "a.txt", and a name without
    // separators stays whole.
    if (slash && slash + 1 > name) name = slash + 1;
    if (backslash && backslash + 1 > name) name = backslash + 1;
    if (!bOpen) gtk_file_chooser_set_current_name(chooser, name);
  }
  if (initialDir && *initialDir) gtk_file_chooser_set_current_folder(chooser, initialDir);
  if (!bOpen) gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  bool chosen = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    char* file = gtk_file_chooser_get_filename(chooser);
    // Null means the choice has no local file name; it counts as a cancel and leaves *pPath
    // untouched.
    if (file) {
      *pPath = file;
      chosen = true;
      g_free(file);
    }
  }
  gtk_widget_destroy(dialog);
  PumpGtkEvents();
  return chosen;
}
