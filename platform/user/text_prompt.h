// A module's question for a line of text (a password), asked through the UI backend: the GTK
// entry box in real use, the scripted answer ("text VALUE" or "cancel") under TARNWICK_UI_SCRIPT.
#pragma once

#include "platform/types.h"

// Answers IDOK with the text in `buffer` (at most bufferSize - 1 characters and a terminator), or
// IDCANCEL. With bSecret the typed characters are not shown. The caller wipes the buffer after use.
int PromptForText(const char* caption, const char* prompt, BOOL bSecret, char* buffer,
                  int bufferSize);
