#include "platform/desktop/gtk_message_box.h"

#include "platform/desktop/gtk_session.h"

namespace {

// Win32 MB_ values.
constexpr UINT kButtonMask = 0x0f, kIconMask = 0xf0;
constexpr UINT kOk = 0, kOkCancel = 1, kAbortRetryIgnore = 2, kYesNoCancel = 3, kYesNo = 4,
               kRetryCancel = 5;
constexpr UINT kIconHand = 0x10, kIconQuestion = 0x20, kIconExclamation = 0x30,
               kIconAsterisk = 0x40;
constexpr UINT kDefButton2 = 0x100, kDefButton3 = 0x200;

struct ButtonSet {
  int ids[3];
  const char* labels[3];
  int count;
  int cancelId;  // what Escape and the close box answer
};

ButtonSet ButtonsFor(UINT type) {
  switch (type & kButtonMask) {
    case kOkCancel:
      return {{IDOK, IDCANCEL}, {"_OK", "_Cancel"}, 2, IDCANCEL};
    case kAbortRetryIgnore:
      return {{IDABORT, IDRETRY, IDIGNORE}, {"_Abort", "_Retry", "_Ignore"}, 3, IDABORT};
    case kYesNoCancel:
      return {{IDYES, IDNO, IDCANCEL}, {"_Yes", "_No", "_Cancel"}, 3, IDCANCEL};
    case kYesNo:
      // Win32 offers no way out of a Yes/No box but its buttons; closing it here is the safe No.
      return {{IDYES, IDNO}, {"_Yes", "_No"}, 2, IDNO};
    case kRetryCancel:
      return {{IDRETRY, IDCANCEL}, {"_Retry", "_Cancel"}, 2, IDCANCEL};
    case kOk:
    default:
      return {{IDOK}, {"_OK"}, 1, IDOK};
  }
}

GtkMessageType MessageTypeFor(UINT type) {
  switch (type & kIconMask) {
    case kIconHand:
      return GTK_MESSAGE_ERROR;
    case kIconQuestion:
      return GTK_MESSAGE_QUESTION;
    case kIconExclamation:
      return GTK_MESSAGE_WARNING;
    case kIconAsterisk:
      return GTK_MESSAGE_INFO;
    default:
      return GTK_MESSAGE_OTHER;
  }
}

}  // namespace

int RunGtkMessageBox(GtkWindow* pOwner, LPCSTR text, LPCSTR caption, UINT type) {
  ButtonSet buttons = ButtonsFor(type);
  GtkWidget* dialog = gtk_message_dialog_new(pOwner, GTK_DIALOG_MODAL, MessageTypeFor(type),
                                             GTK_BUTTONS_NONE, "%s", text ? text : "");
  // An empty caption stays empty, as the Win32 box would show it.
  gtk_window_set_title(GTK_WINDOW(dialog), caption ? caption : "");
  for (int i = 0; i < buttons.count; ++i)
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttons.labels[i], buttons.ids[i]);
  int defaultIndex = (type & kDefButton3) ? 2 : (type & kDefButton2) ? 1 : 0;
  if (defaultIndex < buttons.count)
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.ids[defaultIndex]);
  if (!pOwner) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  int answer = response > 0 ? response : buttons.cancelId;
  gtk_widget_destroy(dialog);
  PumpGtkEvents();
  return answer;
}
