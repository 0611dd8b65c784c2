// A running modal dialog as the UI backends see it: the controls of its template with their
// current texts, icons and states, and the user's actions fed back to the dialog's code. CDialog
// owns one; a backend shows it and reports what the user did, until the dialog has ended.
#pragma once

#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/user/dialog_resources.h"

struct UI_DIALOG_ITEM {
  const DIALOG_ITEM_TEMPLATE* pTemplate;
  int id;
  UINT kind;  // DIALOG_CONTROL_KIND
  DWORD style;
  CString strText;
  HICON hIcon;  // SS_ICON statics
  BOOL bVisible;
  BOOL bEnabled;
};

// The dialog's code (CDialog).
class IUiDialogHandler {
 public:
  virtual ~IUiDialogHandler() = default;
  // Once, before the dialog is first shown (OnInitDialog).
  virtual void OnDialogInit() = 0;
  // A button pressed, or IDOK / IDCANCEL from the Enter and Escape keys and the close box.
  virtual void OnDialogCommand(int id) = 0;
};

// The backend's window for the dialog, told when the dialog's code changed something.
class IUiDialogView {
 public:
  virtual ~IUiDialogView() = default;
  // `id` is the changed control's, or 0 for the caption, visibility or end of the dialog.
  virtual void OnDialogChanged(int id) = 0;
};

class CUiDialog {
 public:
  CUiDialog() = default;
  CUiDialog(const CUiDialog&) = delete;
  CUiDialog& operator=(const CUiDialog&) = delete;

  // Builds the controls from the template; the dialog starts visible and not ended.
  void Create(const DIALOG_TEMPLATE* dialogTemplate, IUiDialogHandler* handler);
  const DIALOG_TEMPLATE* GetTemplate() const { return m_pTemplate; }

  // What the backend shows.
  const CString& GetCaption() const { return m_strCaption; }
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  const UI_DIALOG_ITEM& GetItemAt(int index) const { return m_items[index]; }
  const UI_DIALOG_ITEM* FindItem(int id) const;
  BOOL IsVisible() const { return m_bVisible; }
  // The default push button's id (BS_DEFPUSHBUTTON), IDOK when there is none.
  int GetDefaultButton() const;
  // The text of the first edit control, "" when there is none.
  CString GetEditText() const;

  // What the dialog's code changes.
  void SetCaption(const char* caption);
  BOOL SetItemText(int id, const char* text);
  BOOL GetItemText(int id, CString& text) const;
  BOOL SetItemIcon(int id, HICON icon);
  HICON GetItemIcon(int id) const;
  BOOL ShowItem(int id, BOOL show);
  BOOL EnableItem(int id, BOOL enable);
  void Show(BOOL show);
  void End(int result);
  BOOL IsEnded() const { return m_bEnded; }
  int GetResult() const { return m_nResult; }

  // What the backend reports. Initialize runs the dialog's OnInitDialog once.
  void Initialize();
  // A click on button `id`; ignored for a control that is not an enabled button.
  void PressButton(int id);
  // VK_RETURN presses the default button, VK_ESCAPE sends IDCANCEL.
  void PressKey(UINT virtualKey);
  // The close box: IDCANCEL.
  void CloseBox();
  // The user typed into an edit control; the dialog's code reads it with UpdateData.
  void UserSetItemText(int id, const char* text);

  void SetView(IUiDialogView* view) { m_pView = view; }

 private:
  UI_DIALOG_ITEM* Find(int id);
  void Changed(int id);

  const DIALOG_TEMPLATE* m_pTemplate = nullptr;
  IUiDialogHandler* m_pHandler = nullptr;
  IUiDialogView* m_pView = nullptr;
  CString m_strCaption;
  std::vector<UI_DIALOG_ITEM> m_items;
  BOOL m_bVisible = FALSE;
  BOOL m_bInitialized = FALSE;
  BOOL m_bEnded = FALSE;
  int m_nResult = 0;
};
