#include "platform/desktop/gio_desktop_shell.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/shell/icon.h"

namespace {

// The first bytes of a file, for content sniffing; the empty text when it cannot be read.
std::string ReadHead(const char* path) {
  std::string head;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return head;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) head.assign(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return head;
}

char* GuessContentType(const char* path) {
  std::string head = ReadHead(path);
  return g_content_type_guess(path,
                              head.empty() ? nullptr : reinterpret_cast<const guchar*>(head.data()),
                              head.size(), nullptr);
}

// GTK's default theme needs a display; without one a theme object of its own finds the same
// installed themes.
GtkIconTheme* IconTheme() {
  static GtkIconTheme* s_pTheme = nullptr;
  if (gdk_screen_get_default()) return gtk_icon_theme_get_default();
  if (!s_pTheme) s_pTheme = gtk_icon_theme_new();
  return s_pTheme;
}

// The first of the icon's names that the theme has, as an HICON with the image file it found.
HICON IconFromGIcon(GIcon* gicon) {
  if (!gicon) return nullptr;
  if (G_IS_FILE_ICON(gicon)) {
    char* file = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(gicon)));
    HICON icon = file && access(file, R_OK) == 0 ? CreateShellIcon(nullptr, file) : nullptr;
    g_free(file);
    return icon;
  }
  if (!G_IS_THEMED_ICON(gicon)) return nullptr;
  GtkIconTheme* theme = IconTheme();
  for (const char* const* name = g_themed_icon_get_names(G_THEMED_ICON(gicon)); name && *name;
       ++name) {
    // Symbolic variants are monochrome glyphs, not a file type's picture.
    if (g_str_has_suffix(*name, "-symbolic")) continue;
    // Asked first: a lookup that finds nothing warns on standard error when no theme is installed.
    if (!gtk_icon_theme_has_icon(theme, *name)) continue;
    GtkIconInfo* info = gtk_icon_theme_lookup_icon(theme, *name, 48, GTK_ICON_LOOKUP_FORCE_SIZE);
    if (!info) continue;
    HICON icon = CreateShellIcon(*name, gtk_icon_info_get_filename(info));
    g_object_unref(info);
    return icon;
  }
  return nullptr;
}

struct LaunchRecord {
  GPid pid = 0;
  const char* directory = nullptr;
};

void RecordPid(GDesktopAppInfo*, GPid pid, gpointer data) {
  LaunchRecord* record = static_cast<LaunchRecord*>(data);
  if (record->pid == 0) record->pid = pid;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void EnterDirectory(gpointer data) {
  const LaunchRecord* record = static_cast<const LaunchRecord*>(data);
  if (record->directory && chdir(record->directory) != 0) {
    // The application still opens the file by its absolute path.
  }
}

bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

BOOL CGioDesktopShell::LaunchDefaultApplication(LPCSTR path, LPCSTR directory, pid_t* pid) {
  if (pid) *pid = 0;
  if (!path || !*path) return FALSE;
  char* contentType = GuessContentType(path);
  GAppInfo* app = contentType ? g_app_info_get_default_for_type(contentType, FALSE) : nullptr;
  g_free(contentType);
  if (!app) return FALSE;
  if (!G_IS_DESKTOP_APP_INFO(app)) {
    g_object_unref(app);
    return FALSE;
  }
  GFile* file = g_file_new_for_path(path);
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  GList uris = {uri, nullptr, nullptr};
  LaunchRecord record;
  record.directory = directory && *directory ? directory : nullptr;
  GAppLaunchContext* context = nullptr;
  if (GdkDisplay* display = gdk_display_get_default())
    context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
  else
    context = g_app_launch_context_new();
  GError* error = nullptr;
  // Not reaped by GLib: the pid stays ours to wait for.
  gboolean launched = g_desktop_app_info_launch_uris_as_manager(
      G_DESKTOP_APP_INFO(app), &uris, context,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
      record.directory ? EnterDirectory : nullptr, &record, RecordPid, &record, &error);
  if (error) g_error_free(error);
  g_object_unref(context);
  g_object_unref(app);
  g_free(uri);
  if (!launched) return FALSE;
  if (pid) *pid = record.pid;
  return TRUE;
}

HICON CGioDesktopShell::FileTypeIcon(LPCSTR path) {
  if (!path || !*path) return nullptr;
  char* contentType = GuessContentType(path);
  if (!contentType) return nullptr;
  GIcon* gicon = g_content_type_get_icon(contentType);
  g_free(contentType);
  HICON icon = IconFromGIcon(gicon);
  if (gicon) g_object_unref(gicon);
  return icon;
}

HICON CGioDesktopShell::ProgramIcon(LPCSTR program) {
  if (!program || !*program) return nullptr;
  // An icon file names itself.
  if (g_str_has_suffix(program, ".png") || g_str_has_suffix(program, ".svg") ||
      g_str_has_suffix(program, ".xpm") || g_str_has_suffix(program, ".ico"))
    return access(program, R_OK) == 0 ? CreateShellIcon(nullptr, program) : nullptr;

  char* resolved = strchr(program, '/') ? g_strdup(program) : g_find_program_in_path(program);
  if (!resolved || access(resolved, X_OK) != 0) {
    g_free(resolved);
    return nullptr;
  }
  // The application whose launcher runs this program gives its icon.
  HICON icon = nullptr;
  GList* apps = g_app_info_get_all();
  for (GList* item = apps; item && !icon; item = item->next) {
    GAppInfo* app = G_APP_INFO(item->data);
    const char* executable = g_app_info_get_executable(app);
    if (!executable || !*executable) continue;
    char* candidate =
        strchr(executable, '/') ? g_strdup(executable) : g_find_program_in_path(executable);
    if (candidate && SameFile(candidate, resolved)) icon = IconFromGIcon(g_app_info_get_icon(app));
    g_free(candidate);
  }
  g_list_free_full(apps, g_object_unref);
  g_free(resolved);
  if (icon) return icon;
  GIcon* generic = g_themed_icon_new("application-x-executable");
  icon = IconFromGIcon(generic);
  g_object_unref(generic);
  return icon;
}
