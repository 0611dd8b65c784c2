// With TARNWICK_UI_LOG set, the GTK backend logs every prompt it shows, each time it is answered,
// in the form the scripted backend logs it (docs/ui-script.md), followed by "backend":"gtk" and
// what GTK itself shows, so that a run on a real display can be checked afterwards.
#pragma once

#include <string>

#include "platform/quoted_text.h"  // JsonText for the log lines
#include "platform/user/ui_log_entry.h"

bool IsGtkUiLogged();
// Appends `line` and a line break in one write.
void AppendGtkUiLog(const std::string& line);
// Adds the answer, in the UI script's words, and marks the entry as GTK's; what GTK read back may
// follow.
CUiLogEntry& WithGtkAnswer(CUiLogEntry& shown, const std::string& answer);
