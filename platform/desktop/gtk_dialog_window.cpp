/*
 * Shows a CUiDialog as a modal GTK window and feeds the user's actions back to it. The dialog
 * object holds the state: Build makes one widget for each item, SyncItem copies item state to its
 * widget, and the signal handlers pass clicks, keys and typing to the dialog. Changes the dialog
 * makes come back through OnDialogChanged while this window is set as its view. Run drives the GTK
 * loop until the dialog reports that it has ended. The handlers do nothing to a dialog that has
 * ended, since events can still arrive then.
 */
#include "platform/desktop/gtk_dialog_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/desktop/dialog_units.h"
#include "platform/desktop/gtk_session.h"
#include "platform/desktop/gtk_ui_log.h"
#include "platform/shell/icon.h"
#include "platform/user/window_styles.h"

namespace {

// The static control's type is a number in the low five bits, not a set of flags, so it is masked
// out and compared as a whole.
constexpr DWORD kStaticTypeMask = 0x1f;
constexpr const char* kControlId = "tarnwick-control-id";

// A theme name is preferred to a file. A null icon, or a file that cannot be loaded, clears the
// image.
void SetIconImage(GtkWidget* image, HICON icon, int size) {
  if (!icon) {
    gtk_image_clear(GTK_IMAGE(image));
    return;
  }
  const char* file = GetIconFilePath(icon);
  const char* name = GetIconThemeName(icon);
  if (*name) {
    gtk_image_set_from_icon_name(GTK_IMAGE(image), name, GTK_ICON_SIZE_DND);
    gtk_image_set_pixel_size(GTK_IMAGE(image), size);
  } else if (*file) {
    // The picture is scaled to fit the square and keeps its proportions, so one side may be
    // shorter than `size`.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(file, size, size, nullptr);
    if (pixbuf) {
      gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
      g_object_unref(pixbuf);
    } else {
      gtk_image_clear(GTK_IMAGE(image));
    }
  }
}

// Win32's "&File" marks a mnemonic the way GTK's "_File" does; a literal underscore is doubled.
std::string MnemonicText(const CString& text) {
  // "Save && E&xit_1" becomes "Save & E_xit__1": the doubled ampersand is a literal one and uses
  // up both characters.
  std::string out;
  const std::string& in = text.Str();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '_') {
      out += "__";
    } else if (in[i] == '&') {
      if (i + 1 < in.size() && in[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else {
      out += in[i];
    }
  }
  return out;
}

}  // namespace

CGtkDialogWindow::CGtkDialogWindow(CUiDialog& dialog, GtkWindow* pParent) : m_dialog(dialog) {
  m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Our own reference keeps the pointer valid through gtk_widget_destroy, until the destructor
  // gives it up.
  g_object_ref_sink(m_pWindow);
  gtk_window_set_modal(GTK_WINDOW(m_pWindow), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(m_pWindow), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(m_pWindow), GDK_WINDOW_TYPE_HINT_DIALOG);
  if (pParent) {
    gtk_window_set_transient_for(GTK_WINDOW(m_pWindow), pParent);
    gtk_window_set_position(GTK_WINDOW(m_pWindow), GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    gtk_window_set_position(GTK_WINDOW(m_pWindow), GTK_WIN_POS_CENTER);
  }
  // The close box comes with the system menu, as on Windows.
  const DIALOG_TEMPLATE* tmpl = dialog.GetTemplate();
  if (tmpl && !(tmpl->style & WS_SYSMENU)) gtk_window_set_deletable(GTK_WINDOW(m_pWindow), FALSE);
  g_signal_connect(m_pWindow, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(m_pWindow, "key-press-event", G_CALLBACK(OnKeyPress), this);
  Build();
}

// The order matters: the dialog first forgets this view, then the handlers holding `this` are
// disconnected, and only then is the window destroyed, which takes the child widgets in m_widgets
// with it. Signals raised during destruction therefore cannot reach a half-destroyed object.
CGtkDialogWindow::~CGtkDialogWindow() {
  m_dialog.SetView(nullptr);
  g_signal_handlers_disconnect_by_data(m_pWindow, this);
  for (auto& [id, widget] : m_widgets) g_signal_handlers_disconnect_by_data(widget, this);
  gtk_widget_destroy(m_pWindow);
  g_object_unref(m_pWindow);
  PumpGtkEvents();
}

// Creates the widgets at their template positions, converted from dialog units to pixels. Texts of
// labels and entries, icons, and the enabled and visible states are left to SyncItem. An item
// without a template is placed at 0, 0 with no requested size.
void CGtkDialogWindow::Build() {
  const DIALOG_TEMPLATE* tmpl = m_dialog.GetTemplate();
  const char* face = tmpl ? tmpl->fontName : nullptr;
  int points = tmpl ? tmpl->pointSize : 8;
  DialogBaseUnits units = MeasureDialogBaseUnits(m_pWindow, face, points);
  PangoFontDescription* font = DialogFontDescription(face, points);

  m_pFixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(m_pWindow), m_pFixed);
  if (tmpl)
    gtk_widget_set_size_request(m_pFixed, units.ToPixelsX(tmpl->cx), units.ToPixelsY(tmpl->cy));

  GtkWidget* defaultButton = nullptr;
  for (int i = 0; i < m_dialog.GetItemCount(); ++i) {
    const UI_DIALOG_ITEM& item = m_dialog.GetItemAt(i);
    const DIALOG_ITEM_TEMPLATE* t = item.pTemplate;
    int x = t ? units.ToPixelsX(t->x) : 0, y = t ? units.ToPixelsY(t->y) : 0;
    int cx = t ? units.ToPixelsX(t->cx) : 0, cy = t ? units.ToPixelsY(t->cy) : 0;
    GtkWidget* widget = nullptr;
    switch (item.kind) {
      case DLG_BUTTON:
        widget = gtk_button_new_with_mnemonic(MnemonicText(item.strText).c_str());
        g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), this);
        gtk_widget_set_can_default(widget, TRUE);
        if (item.style & BS_DEFPUSHBUTTON) defaultButton = widget;
        break;
      case DLG_EDIT:
        widget = gtk_entry_new();
        gtk_entry_set_has_frame(GTK_ENTRY(widget), (item.style & WS_BORDER) ? TRUE : FALSE);
        gtk_editable_set_editable(GTK_EDITABLE(widget), (item.style & ES_READONLY) ? FALSE : TRUE);
        // An entry asks for a fairly wide default width; one character lets the template's width
        // decide instead.
        gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
        g_signal_connect(widget, "changed", G_CALLBACK(OnEntryChanged), this);
        break;
      case DLG_STATIC:
      default:
        if ((item.style & kStaticTypeMask) == SS_ICON) {
          widget = gtk_image_new();
          // An icon control takes the icon's own size (32 pixels), whatever its template says.
          cx = cy = 32;
        } else {
          widget = gtk_label_new(nullptr);
          gtk_label_set_xalign(GTK_LABEL(widget), (item.style & kStaticTypeMask) == SS_CENTER ? 0.5f
                                                  : (item.style & kStaticTypeMask) == SS_RIGHT
                                                      ? 1.0f
                                                      : 0.0f);
          gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
          gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
        }
        break;
    }
    // Signal handlers receive only the widget, so the control id travels with it.
    g_object_set_data(G_OBJECT(widget), kControlId, GINT_TO_POINTER(item.id));
    gtk_widget_set_size_request(widget, cx, cy);
    gtk_fixed_put(GTK_FIXED(m_pFixed), widget, x, y);
    // Items with IDC_STATIC share that id and would overwrite each other in the map, so they are
    // keyed by position: item 3 gets -1003. SyncItem computes the same key, so the two must change
    // together.
    if (item.id != IDC_STATIC)
      m_widgets[item.id] = widget;
    else
      m_widgets[-1000 - i] = widget;  // still synced by position
  }
  // The dialog font for every control, and no more padding than a control of the template's
  // size leaves room for.
  char* family = g_strdup(pango_font_description_get_family(font));
  char* css = g_strdup_printf(
      "* { font-family: \"%s\"; font-size: %dpt; }"
      " button { min-height: 0; min-width: 0; padding: 0 4px; }"
      " entry { min-height: 0; padding: 0 3px; }",
      family, pango_font_description_get_size(font) / PANGO_SCALE);
  GtkCssProvider* provider = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(provider, css, -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_pWindow),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // A provider added to a style context applies to that widget alone, not to its children, so
    // each control needs it as well as the window.
    for (auto& [key, widget] : m_widgets)
      gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                     GTK_STYLE_PROVIDER(provider),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(provider);
  g_free(css);
  g_free(family);
  pango_font_description_free(font);
  // Done once the buttons are inside the window, which default and focus both need. If several
  // have the default style, the last one built wins.
  if (defaultButton) {
    gtk_window_set_default(GTK_WINDOW(m_pWindow), defaultButton);
    gtk_widget_grab_focus(defaultButton);
  }
}

// Copies one item's state to its widget, never the other way. An item with no widget is ignored.
void CGtkDialogWindow::SyncItem(const UI_DIALOG_ITEM& item) {
  GtkWidget* widget = nullptr;
  if (item.id != IDC_STATIC) {
    auto found = m_widgets.find(item.id);
    if (found != m_widgets.end()) widget = found->second;
  } else {
    // An unnamed item is recognised by its address, so the caller must pass the dialog's own item,
    // not a copy.
    for (int i = 0; i < m_dialog.GetItemCount(); ++i) {
      if (&m_dialog.GetItemAt(i) == &item) {
        auto found = m_widgets.find(-1000 - i);
        if (found != m_widgets.end()) widget = found->second;
      }
    }
  }
  if (!widget) return;
  // Setting an entry's text emits "changed" at once; the flag stops OnEntryChanged from reporting
  // it to the dialog as the user's typing.
  m_bSyncing = true;
  if (GTK_IS_BUTTON(widget)) {
    gtk_button_set_label(GTK_BUTTON(widget), MnemonicText(item.strText).c_str());
    gtk_button_set_use_underline(GTK_BUTTON(widget), TRUE);
  } else if (GTK_IS_ENTRY(widget)) {
    // Setting the text moves the cursor, so it is skipped when the entry already shows it, as when
    // the user's own typing comes back from the dialog.
    if (item.strText != gtk_entry_get_text(GTK_ENTRY(widget)))
      gtk_entry_set_text(GTK_ENTRY(widget), item.strText);
  } else if (GTK_IS_IMAGE(widget)) {
    SetIconImage(widget, item.hIcon, 32);
  } else if (GTK_IS_LABEL(widget)) {
    gtk_label_set_text_with_mnemonic(GTK_LABEL(widget), MnemonicText(item.strText).c_str());
  }
  gtk_widget_set_sensitive(widget, item.bEnabled ? TRUE : FALSE);
  gtk_widget_set_visible(widget, item.bVisible ? TRUE : FALSE);
  m_bSyncing = false;
}

void CGtkDialogWindow::SyncAll() {
  gtk_window_set_title(GTK_WINDOW(m_pWindow), m_dialog.GetCaption());
  for (int i = 0; i < m_dialog.GetItemCount(); ++i) SyncItem(m_dialog.GetItemAt(i));
}

// Id 0 stands for the dialog itself, meaning its caption and visibility; other ids name an item,
// and an unknown one is ignored.
void CGtkDialogWindow::OnDialogChanged(int id) {
  if (id == 0) {
    gtk_window_set_title(GTK_WINDOW(m_pWindow), m_dialog.GetCaption());
    if (m_dialog.IsEnded() || !m_dialog.IsVisible()) {
      gtk_widget_hide(m_pWindow);
      // Let the desktop take the window away before whatever the dialog does next.
      PumpGtkEvents();
    } else if (!gtk_widget_get_visible(m_pWindow)) {
      gtk_widget_show(m_pWindow);
    }
    return;
  }
  if (const UI_DIALOG_ITEM* item = m_dialog.FindItem(id)) SyncItem(*item);
}

// Blocks until the dialog has ended and answers its result. The view is set before Initialize so
// that changes made there can reach the widgets. If Initialize already ends the dialog, the window
// is not shown here and the loop does not run. Each pass sleeps until GTK has an event, whose
// handler may end the dialog.
int CGtkDialogWindow::Run() {
  m_dialog.SetView(this);
  m_dialog.Initialize();
  SyncAll();
  // Applied to the container, not the window, so the controls are made ready without this call
  // putting the window on screen.
  gtk_widget_show_all(m_pFixed);
  SyncAll();  // show_all made hidden controls visible again
  if (!m_dialog.IsEnded() && m_dialog.IsVisible()) gtk_widget_show(m_pWindow);
  while (!m_dialog.IsEnded()) gtk_main_iteration_do(TRUE);
  gtk_widget_hide(m_pWindow);
  PumpGtkEvents();
  m_dialog.SetView(nullptr);
  return m_dialog.GetResult();
}

void CGtkDialogWindow::OnButtonClicked(GtkButton* button, gpointer self) {
  CGtkDialogWindow* window = static_cast<CGtkDialogWindow*>(self);
  if (window->m_dialog.IsEnded()) return;
  int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kControlId));
  // Logged before the press is handled, so the entry shows the controls as they were when the user
  // answered.
  window->LogAnswer("button " + std::to_string(id));
  window->m_dialog.PressButton(id);
}

// Only asks the dialog to close; Run keeps looping unless the dialog then reports that it has
// ended.
gboolean CGtkDialogWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  CGtkDialogWindow* window = static_cast<CGtkDialogWindow*>(self);
  if (!window->m_dialog.IsEnded()) {
    window->LogAnswer("close");
    window->m_dialog.CloseBox();
  }
  return TRUE;  // the window stays ours to destroy
}

// Connected to the window, this runs before GTK hands the key to the focused widget, so Escape and
// Enter are caught even while an entry has the focus. Answering FALSE lets the key go on to that
// widget.
gboolean CGtkDialogWindow::OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self) {
  CGtkDialogWindow* window = static_cast<CGtkDialogWindow*>(self);
  if (window->m_dialog.IsEnded()) return FALSE;
  if (event->keyval == GDK_KEY_Escape) {
    window->LogAnswer("key escape");
    window->m_dialog.PressKey(VK_ESCAPE);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
      event->keyval == GDK_KEY_ISO_Enter) {
    // A focused push button takes Enter itself, as on Windows; elsewhere it is the default button.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    // GTK then activates the button itself, and the press arrives through OnButtonClicked, logged
    // once as a button.
    if (focus && GTK_IS_BUTTON(focus)) return FALSE;
    window->LogAnswer("key enter");
    window->m_dialog.PressKey(VK_RETURN);
    return TRUE;
  }
  return FALSE;
}

void CGtkDialogWindow::OnEntryChanged(GtkEditable* editable, gpointer self) {
  CGtkDialogWindow* window = static_cast<CGtkDialogWindow*>(self);
  if (window->m_bSyncing || window->m_dialog.IsEnded()) return;
  window->m_dialog.UserSetItemText(
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(editable), kControlId)),
      gtk_entry_get_text(GTK_ENTRY(editable)));
}

// Each answer is logged as the scripted backend logs it, followed by the controls as GTK shows
// them (texts read back from the widgets, positions as laid out), so that a run on a real display
// can be checked.
void CGtkDialogWindow::LogAnswer(const std::string& answer) {
  if (!IsGtkUiLogged()) return;
  CUiLogEntry entry = CUiLogEntry::ForDialog(m_dialog);
  WithGtkAnswer(entry, answer).Json("controls", ShownControls());
  AppendGtkUiLog(entry.Line());
}

// Builds a JSON array from the widgets rather than from the dialog's items, so a difference
// between the two shows up in the log. Button texts keep their mnemonic underscore while label
// texts lose it: "&Open" reads "_Open" on a button and "Open" on a label.
std::string CGtkDialogWindow::ShownControls() const {
  std::string line = "[";
  bool first = true;
  for (const auto& [key, widget] : m_widgets) {
    const char* kind = "static";
    const char* text = "";
    std::string icon;
    if (GTK_IS_BUTTON(widget)) {
      kind = "button";
      text = gtk_button_get_label(GTK_BUTTON(widget));
    } else if (GTK_IS_ENTRY(widget)) {
      kind = "edit";
      text = gtk_entry_get_text(GTK_ENTRY(widget));
    } else if (GTK_IS_IMAGE(widget)) {
      kind = "icon";
      const char* name = nullptr;
      // The storage type is checked first because GTK can give an icon name only for an image that
      // was set from one. A picture loaded from a file has no name and is logged with a fixed
      // word.
      if (gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_ICON_NAME)
        gtk_image_get_icon_name(GTK_IMAGE(widget), &name, nullptr);
      else if (gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_PIXBUF)
        name = "(picture)";
      icon = name ? name : "";
    } else if (GTK_IS_LABEL(widget)) {
      text = gtk_label_get_text(GTK_LABEL(widget));
    }
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    // Large enough for the longest case: 40 fixed characters, four ints of up to 11 each, "false"
    // and the terminator make 90.
    char geometry[160];
    snprintf(geometry, sizeof geometry,
             ",\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d,\"visible\":%s", box.x, box.y,
             box.width, box.height, gtk_widget_get_visible(widget) ? "true" : "false");
    // The id comes from the widget, not from the map key, so an unnamed static is logged as
    // IDC_STATIC and not as its position key.
    int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kControlId));
    line += (first ? "" : ",") + std::string("{\"id\":") + std::to_string(id) + ",\"kind\":\"" +
            kind + "\",\"text\":" + JsonText(text) + ",\"icon\":" + JsonText(icon.c_str()) +
            geometry + "}";
    first = false;
  }
  return line + "]";
}
