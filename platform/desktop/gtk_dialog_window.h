// One modal dialog on screen: a GTK window with its template's controls at their places (dialog
// units converted through the dialog font), kept in step with the dialog's state, and reporting
// the user's clicks, keys and close box back to it.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "platform/user/ui_dialog.h"

class CGtkDialogWindow : public IUiDialogView {
 public:
  CGtkDialogWindow(CUiDialog& dialog, GtkWindow* pParent);
  ~CGtkDialogWindow() override;
  CGtkDialogWindow(const CGtkDialogWindow&) = delete;
  CGtkDialogWindow& operator=(const CGtkDialogWindow&) = delete;

  GtkWindow* GetWindow() const { return GTK_WINDOW(m_pWindow); }
  // Initializes the dialog, shows it and handles events until it has ended; its result.
  int Run();

  void OnDialogChanged(int id) override;

 private:
  void Build();
  void SyncItem(const UI_DIALOG_ITEM& item);
  void SyncAll();
  void LogAnswer(const std::string& answer);
  std::string ShownControls() const;
  static void OnButtonClicked(GtkButton* button, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static void OnEntryChanged(GtkEditable* editable, gpointer self);

  CUiDialog& m_dialog;
  GtkWidget* m_pWindow = nullptr;
  GtkWidget* m_pFixed = nullptr;
  std::map<int, GtkWidget*> m_widgets;  // by control id; static texts with id -1 are not kept
  bool m_bSyncing = false;
};
