/*
 * Asks the UI backend for a line of text and leaves an empty string in the buffer unless the
 * result is IDOK; without a usable buffer it answers IDCANCEL and does not ask.
 */
#include "platform/user/text_prompt.h"

#include "platform/user/ui_backend.h"

int PromptForText(const char* caption, const char* prompt, BOOL bSecret, char* buffer,
                  int bufferSize) {
  if (!buffer || bufferSize <= 0) return IDCANCEL;
  buffer[0] = '\0';
  UI_TEXT_PROMPT request{caption ? caption : "", prompt ? prompt : "", bSecret};
  int result = GetUiBackend().PromptForText(request, buffer, bufferSize);
  if (result != IDOK) buffer[0] = '\0';
  return result == IDOK ? IDOK : IDCANCEL;
}
