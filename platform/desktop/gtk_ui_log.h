// With TARNWICK_UI_LOG set, the GTK backend logs what it shows, one JSON object a line, as GTK has
// it, so that a run on a real display can be checked afterwards.
#pragma once

#include <string>

#include "platform/quoted_text.h"  // JsonText for the log lines

bool IsGtkUiLogged();
// Appends `line` and a line break in one write.
void AppendGtkUiLog(const std::string& line);
