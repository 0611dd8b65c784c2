/*
 * Looks up the log path in the environment on each call; an unset or empty variable means logging
 * is off.
 */
#include "platform/desktop/gtk_ui_log.h"

#include <cstdio>
#include <cstdlib>

bool IsGtkUiLogged() {
  const char* path = getenv("TARNWICK_UI_LOG");
  return path && *path;
}

void AppendGtkUiLog(const std::string& line) {
  const char* path = getenv("TARNWICK_UI_LOG");
  AppendUiLogLine(path ? path : "", line);
}

CUiLogEntry& WithGtkAnswer(CUiLogEntry& shown, const std::string& answer) {
  return shown.Text("answer", answer.c_str()).Text("backend", "gtk");
}
