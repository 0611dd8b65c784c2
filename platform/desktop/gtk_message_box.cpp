#include "platform/desktop/gtk_message_box.h"

#include <string>

#include "platform/desktop/gtk_session.h"
#include "platform/desktop/gtk_ui_log.h"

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

// GTK's message dialogs no longer show an icon, so the box is built with the theme's dialog icons.
const char* IconNameFor(UINT type) {
  switch (type & kIconMask) {
    case kIconHand:
      return "dialog-error";
    case kIconQuestion:
      return "dialog-question";
    case kIconExclamation:
      return "dialog-warning";
    case kIconAsterisk:
      return "dialog-information";
    default:
      return nullptr;
  }
}

// The box as the user saw it: its title and text read back, its buttons as labelled.
void LogAnswered(GtkDialog* dialog, GtkLabel* label, UINT type, const ButtonSet& buttons,
                 int answer) {
  UI_MESSAGE_BOX shown{nullptr, gtk_label_get_text(label), gtk_window_get_title(GTK_WINDOW(dialog)),
                       type};
  std::string labels;
  for (int i = 0; i < buttons.count; ++i) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, buttons.ids[i]);
    labels += std::string(i ? "," : "") + (button ? gtk_button_get_label(GTK_BUTTON(button)) : "");
  }
  const char* iconName = IconNameFor(type);
  CUiLogEntry entry = CUiLogEntry::ForMessageBox(shown);
  WithGtkAnswer(entry, UiButtonAnswer(answer))
      .Text("themeIcon", iconName ? iconName : "")
      .Text("labels", labels.c_str());
  AppendGtkUiLog(entry.Line());
}

}  // namespace

int RunGtkMessageBox(GtkWindow* pOwner, LPCSTR text, LPCSTR caption, UINT type) {
  ButtonSet buttons = ButtonsFor(type);
  // An empty caption stays empty, as the Win32 box would show it.
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), caption ? caption : "");
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  if (pOwner)
    gtk_window_set_transient_for(GTK_WINDOW(dialog), pOwner);
  else
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(row), 12);
  if (const char* iconName = IconNameFor(type)) {
    GtkWidget* image = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_name(image, iconName);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  }
  GtkWidget* label = gtk_label_new(text ? text : "");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_selectable(GTK_LABEL(label), FALSE);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);

  for (int i = 0; i < buttons.count; ++i)
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttons.labels[i], buttons.ids[i]);
  int defaultIndex = (type & kDefButton3) ? 2 : (type & kDefButton2) ? 1 : 0;
  if (defaultIndex < buttons.count) {
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.ids[defaultIndex]);
    if (GtkWidget* button =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), buttons.ids[defaultIndex]))
      gtk_widget_grab_focus(button);
  }
  gtk_widget_show_all(dialog);
  // Takes the keyboard even where no window manager gives it (a box asked from inside a chooser).
  gtk_window_present(GTK_WINDOW(dialog));
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  int answer = response > 0 ? response : buttons.cancelId;
  if (IsGtkUiLogged()) LogAnswered(GTK_DIALOG(dialog), GTK_LABEL(label), type, buttons, answer);
  gtk_widget_destroy(dialog);
  PumpGtkEvents();
  return answer;
}
