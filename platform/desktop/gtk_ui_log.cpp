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

std::string JsonText(const char* text) {
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    unsigned char ch = static_cast<unsigned char>(*p);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", ch);
      out += escape;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}
