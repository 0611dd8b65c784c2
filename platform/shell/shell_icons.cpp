/*
 * Finds icons by trying sources in order: the type's DefaultIcon value, the program in its open
 * command, and last the desktop's own icon for the file. A source that gives no icon leads to the
 * next one. Registry lookups work without a desktop, but then only theme names from DefaultIcon
 * can produce an icon.
 */
#include "platform/shell/shell_icons.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "platform/kernel/handle.h"
#include "platform/registry/registry.h"
#include "platform/shell/classes_root.h"
#include "platform/shell/desktop_shell.h"
#include "platform/shell/icon.h"
#include "platform/shell/shell_command.h"

namespace {

bool IsImageFile(const std::string& path) {
  static const char* const kExtensions[] = {".png", ".svg", ".xpm", ".ico"};
  for (const char* ext : kExtensions) {
    size_t n = strlen(ext);
    // Something must precede the extension, so a bare ".png" is not an image file.
    if (path.size() > n && strcasecmp(path.c_str() + path.size() - n, ext) == 0) return true;
  }
  return false;
}

// A DefaultIcon value: "file,index", the file possibly quoted; a theme icon name has no '/'.
HICON IconFromDefaultIcon(const std::string& value) {
  std::string file = value;
  int index = 0;
  size_t comma = file.rfind(',');
  // The index is cut off first, so that the quotes stand at both ends: "/opt/a.png",0 with a
  // quoted file becomes index 0 and then /opt/a.png.
  if (comma != std::string::npos) {
    index = atoi(file.c_str() + comma + 1);
    file.resize(comma);
  }
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
    file = file.substr(1, file.size() - 2);
  if (file.empty()) return nullptr;
  // A name like text-x-generic becomes a theme icon directly and its index is ignored; app.png or
  // anything with a slash goes through the desktop.
  if (file.find('/') == std::string::npos && !IsImageFile(file))
    return CreateShellIcon(file.c_str(), nullptr);
  // A negative index such as -101 turns into a large unsigned value, which ExtractIcon refuses
  // like any other index but 0.
  return ExtractIcon(nullptr, file.c_str(), static_cast<UINT>(index));
}

}  // namespace

HICON ExtractIcon(HINSTANCE, LPCSTR exeFileName, UINT index) {
  if (!exeFileName || !*exeFileName || index != 0) return nullptr;
  CDesktopShell* desktop = GetDesktopShell();
  return desktop ? desktop->ProgramIcon(exeFileName) : nullptr;
}

HICON ExtractAssociatedIcon(HINSTANCE instance, LPSTR iconPath, WORD* iconIndex) {
  if (iconIndex) *iconIndex = 0;
  if (!iconPath || !*iconPath) return nullptr;
  const char* slash = strrchr(iconPath, '/');
  const char* dot = strrchr(slash ? slash + 1 : iconPath, '.');
  std::string type, value;
  // `dot` still includes the dot, as the registry key does.
  if (dot && dot[1] && ReadClassesRootText(dot, &type)) {
    if (ReadClassesRootText(type + "\\DefaultIcon", &value)) {
      if (HICON icon = IconFromDefaultIcon(value)) return icon;
    }
    if (ReadClassesRootText(type + "\\shell\\open\\command", &value)) {
      std::vector<std::string> args;
      if (BuildAssociationArgv(value.c_str(), iconPath, &args)) {
        // args[0] exists, because BuildAssociationArgv succeeds only with a non-empty program
        // name.
        if (HICON icon = ExtractIcon(instance, args[0].c_str(), 0)) return icon;
      }
    }
  }
  CDesktopShell* desktop = GetDesktopShell();
  return desktop ? desktop->FileTypeIcon(iconPath) : nullptr;
}

CString ShellIconName(HICON icon) {
  if (!icon) return CString();
  const char* name = GetIconThemeName(icon);
  return CString(*name ? name : GetIconFilePath(icon));
}
