/*
 * Asks for one line of text in a modal dialog and copies the answer into the caller's buffer. The
 * buffer is emptied before anything is shown, so a cancelled prompt leaves an empty string. A null
 * buffer or a size below one is answered as a cancel without a dialog.
 */
#include "platform/desktop/gtk_text_prompt.h"

#include <cstring>

#include "platform/desktop/gtk_session.h"

int RunGtkTextPrompt(GtkWindow* pOwner, LPCSTR caption, LPCSTR prompt, BOOL bSecret, char* buffer,
                     int bufferSize) {
  if (!buffer || bufferSize <= 0) return IDCANCEL;
  buffer[0] = '\0';
  GtkWidget* dialog =
      gtk_dialog_new_with_buttons(caption ? caption : "", pOwner, GTK_DIALOG_MODAL, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (!pOwner) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 12);
  gtk_box_set_spacing(GTK_BOX(area), 8);
  GtkWidget* label = gtk_label_new(prompt ? prompt : "");
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(entry), bSecret ? FALSE : TRUE);
  // Enter in the field triggers the default response, which is OK.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  if (bSecret) gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 0);
  gtk_widget_show_all(dialog);
  int answer = IDCANCEL;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    // The text belongs to the entry, so it has to be copied before the entry is cleared and
    // destroyed.
    const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
    // The length counts bytes and leaves room for the terminator: a bufferSize of 8 keeps at most
    // 7.
    size_t length = strnlen(text, static_cast<size_t>(bufferSize - 1));
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    answer = IDOK;
  }
  // Do not leave the secret in the entry's buffer longer than needed.
  gtk_entry_set_text(GTK_ENTRY(entry), "");
  gtk_widget_destroy(dialog);
  PumpGtkEvents();
  return answer;
}
