// The framework's modal dialog: a window built from a dialog template, its controls as child
// windows, run by the UI backend until EndDialog. Button commands go through OnCommand and the
// class's command map; IDOK and IDCANCEL end the dialog by default (Enter presses the default
// button, Escape and the close box send IDCANCEL).
#pragma once

#include <memory>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/user/message_map.h"
#include "platform/user/ui_backend.h"
#include "platform/user/ui_dialog.h"
#include "platform/user/window_styles.h"
#include "platform/user/wnd.h"

#ifndef MAKEWPARAM
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#endif

class CDataExchange;

class CDialog : public CWnd, private IUiDialogHandler {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog and answers the value given to EndDialog; -1 when the template is missing or
  // the windows cannot be made.
  virtual int DoModal();
  void EndDialog(int nResult);

  // Moves the fields into the controls (FALSE) or back (TRUE) through DoDataExchange.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  void SetDlgItemText(int nID, LPCSTR text);
  int GetDlgItemText(int nID, CString& text) const;
  // A message box owned by the dialog; a null caption is the application's name.
  int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

  // The running dialog as the backend sees it (tests read it).
  CUiDialog& GetUiDialog() { return m_ui; }
  UINT GetTemplateId() const { return m_nIDTemplate; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange*) {}
  // A command from a button (LOWORD(wParam) its id, HIWORD the notification); the command map
  // first, then IDOK and IDCANCEL.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  friend class CStatic;
  friend class CDialogControl;
  friend void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

  void OnDialogInit() override;
  void OnDialogCommand(int id) override;
  // A control window of this dialog changed its text, icon, visibility or state.
  void OnControlMessage(CWnd* pControl, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL CreateWindows(const DIALOG_TEMPLATE* dialogTemplate);
  void DestroyWindows();
  // Replaces the dialog's own window for control `id` by `control`'s.
  BOOL AttachControl(int id, CWnd& control);

  CUiDialog m_ui;
  std::vector<std::unique_ptr<CWnd>> m_ownControls;
  std::vector<CWnd*> m_attached;
};

// The dialog's control windows until a DDX_Control attaches a control object of the program's.
class CDialogControl : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
