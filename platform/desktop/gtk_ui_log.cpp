#include "platform/desktop/gtk_ui_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

bool IsGtkUiLogged() {
  const char* path = getenv("TARNWICK_UI_LOG");
  return path && *path;
}

void AppendGtkUiLog(const std::string& line) {
  const char* path = getenv("TARNWICK_UI_LOG");
  if (!path || !*path) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string whole = line + "\n";
  ssize_t written = write(fd, whole.data(), whole.size());
  (void)written;
  close(fd);
}
