/*
 * Runs a modal dialog as a tree of offscreen windows mirrored in m_ui, the copy that the backend
 * works with. DoModal finds the template, builds the windows, creates m_ui, hands control to the
 * backend and tears the windows down afterwards. Backend events come in through OnDialogInit and
 * OnDialogCommand and become messages for WindowProc; changes to controls go out through
 * OnControlMessage. Each control starts as a placeholder owned by the dialog, which AttachControl
 * can replace with a window object of the program.
 */
#include "platform/user/dialog.h"

#include <algorithm>
#include <new>

#include "platform/kernel/module.h"
#include "platform/user/data_exchange.h"
#include "platform/user/dialog_resources.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "platform/user/win_app.h"

namespace {

// Dialog units to pixels for the 8-point dialog font (average character 6 x 13 pixels).
int UnitsToPixelsX(int units) { return std::max(1, units * 6 / 4); }
// Division truncates: 14 units high give 14 * 13 / 8 = 22 pixels. The minimum of 1 keeps an item
// of zero size from getting an empty window.
int UnitsToPixelsY(int units) { return std::max(1, units * 13 / 8); }

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// After DoModal has returned both control lists are already empty, so controls that were members
// of a derived class are not touched here.
CDialog::~CDialog() { DestroyWindows(); }

const AFX_MSGMAP* CDialog::GetThisMessageMap() {
  // An entry with message 0 ends the list, and the null base function below ends the chain that
  // OnCommand walks.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CDialog::GetMessageMap() const { return GetThisMessageMap(); }

// On failure the windows made so far are left in place; DoModal calls DestroyWindows to remove
// them.
BOOL CDialog::CreateWindows(const DIALOG_TEMPLATE* dialogTemplate) {
  if (!CreateOffscreen(UnitsToPixelsX(dialogTemplate->cx), UnitsToPixelsY(dialogTemplate->cy),
                       m_pParentWnd))
    return FALSE;
  // Calls the base handler directly, since WindowProc would also pass the caption to m_ui, which
  // DoModal creates only after this.
  CWnd::DefWindowProc(
      WM_SETTEXT, 0,
      reinterpret_cast<LPARAM>(dialogTemplate->caption ? dialogTemplate->caption : ""));
  for (size_t i = 0; i < dialogTemplate->count; ++i) {
    const DIALOG_ITEM_TEMPLATE& item = dialogTemplate->items[i];
    std::unique_ptr<CWnd> control(new (std::nothrow) CDialogControl);
    if (!control ||
        !control->CreateOffscreen(UnitsToPixelsX(item.cx), UnitsToPixelsY(item.cy), this))
      return FALSE;
    control->SetDlgCtrlID(item.id);
    control->CWnd::DefWindowProc(WM_SETTEXT, 0,
                                 reinterpret_cast<LPARAM>(item.text ? item.text : ""));
    control->CWnd::ShowWindow(SW_SHOW);
    m_ownControls.push_back(std::move(control));
  }
  return TRUE;
}

// Attached controls belong to the program, so only their windows are destroyed; the placeholders
// are deleted as objects too. The controls go before the dialog's own window, their parent.
void CDialog::DestroyWindows() {
  for (CWnd* control : m_attached) control->DestroyWindow();
  m_attached.clear();
  m_ownControls.clear();
  if (m_hWnd) CWnd::DestroyWindow();
}

int CDialog::DoModal() {
  const DIALOG_TEMPLATE* dialogTemplate = FindDialogTemplate(AfxGetResourceHandle(), m_nIDTemplate);
  // The null module widens the search to the main program and then to every registered module.
  if (!dialogTemplate) dialogTemplate = FindDialogTemplate(nullptr, m_nIDTemplate);
  // An existing window means the dialog is already running, and it cannot be run a second time.
  if (!dialogTemplate || m_hWnd) return -1;
  if (!CreateWindows(dialogTemplate)) {
    DestroyWindows();
    return -1;
  }
  m_ui.Create(dialogTemplate, this);
  CWnd::ShowWindow(SW_SHOW);
  // Blocks until the dialog ends; OnInitDialog and the command handlers run inside this call.
  int result = GetUiBackend().RunModalDialog(m_ui);
  m_ui.SetView(nullptr);
  DestroyWindows();
  return result;
}

// The windows live on until DoModal regains control, so a handler may still use its controls after
// this call.
void CDialog::EndDialog(int nResult) { m_ui.End(nResult); }

void CDialog::OnDialogInit() { SendMessage(WM_INITDIALOG, 0, 0); }

void CDialog::OnDialogCommand(int id) {
  // An id without a control window, as Escape may send for IDCANCEL, still gives a command, with
  // lParam 0.
  CWnd* control = GetDlgItem(id);
  SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(control ? control->GetSafeHwnd() : nullptr));
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    case WM_SETTEXT: {
      // The window stores its text first; then the backend's caption follows.
      LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      m_ui.SetCaption(reinterpret_cast<LPCSTR>(lParam));
      return result;
    }
    case WM_SHOWWINDOW:
      m_ui.Show(wParam ? TRUE : FALSE);
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Walks from the most derived class's map to its bases and stops at the first match, so a
  // derived entry hides a base one, and an entry for IDOK replaces the call of OnOK.
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry && entry->nMessage; ++entry) {
      if (entry->nMessage == WM_COMMAND && entry->nID == id && entry->nCode == code) {
        (this->*(entry->pfn))();
        return TRUE;
      }
    }
  }
  if (id == IDOK) {
    OnOK();
    return TRUE;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

BOOL CDialog::OnInitDialog() {
  // Attaches the DDX_Control members and fills the controls, so an override must call this before
  // it uses such members.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // The fields are read back while the controls still exist; OnCancel skips this, leaving the
  // fields as they were.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange exchange(this, bSaveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

// A control's WM_SETTEXT reaches m_ui by way of OnControlMessage; an id without a window is
// written to m_ui directly.
void CDialog::SetDlgItemText(int nID, LPCSTR text) {
  if (CWnd* control = GetDlgItem(nID))
    control->SetWindowText(text);
  else
    m_ui.SetItemText(nID, text);
}

// When neither the backend nor a control window knows the id, `text` is emptied and the result is
// 0.
int CDialog::GetDlgItemText(int nID, CString& text) const {
  // The backend's copy holds what the user typed.
  if (!m_ui.GetItemText(nID, text)) {
    CWnd* control = GetDlgItem(nID);
    if (control)
      control->GetWindowText(text);
    else
      text.Empty();
  }
  return text.GetLength();
}

int CDialog::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  // The :: is needed because the member of the same name hides the global function.
  return ::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

void CDialog::OnControlMessage(CWnd* pControl, UINT message, WPARAM wParam, LPARAM lParam) {
  int id = pControl->GetDlgCtrlID();
  switch (message) {
    case WM_SETTEXT:
      m_ui.SetItemText(id, reinterpret_cast<LPCSTR>(lParam));
      break;
    case WM_SHOWWINDOW:
      m_ui.ShowItem(id, wParam ? TRUE : FALSE);
      break;
    case WM_ENABLE:
      m_ui.EnableItem(id, wParam ? TRUE : FALSE);
      break;
    case STM_SETICON:
      m_ui.SetItemIcon(id, reinterpret_cast<HICON>(wParam));
      break;
    default:
      break;
  }
}

BOOL CDialog::AttachControl(int id, CWnd& control) {
  // Every UpdateData runs DDX_Control again; a control that already has a window is left alone.
  if (control.GetSafeHwnd()) return TRUE;
  auto own = std::find_if(m_ownControls.begin(), m_ownControls.end(),
                          [id](const std::unique_ptr<CWnd>& c) { return c->GetDlgCtrlID() == id; });
  // No placeholder is left when the template lacks the id or another object has taken it.
  if (own == m_ownControls.end()) return FALSE;
  RECT size{};
  (*own)->GetClientRect(&size);
  CString text;
  (*own)->GetWindowText(text);
  // The new window is made before the placeholder is erased, so a failure here leaves the dialog
  // with its old control. The client area starts at 0,0, so right and bottom are its width and
  // height.
  if (!control.CreateOffscreen(size.right, size.bottom, this)) return FALSE;
  control.SetDlgCtrlID(id);
  control.CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
  m_ownControls.erase(own);
  // Only the address is kept: the control object must stay alive until DestroyWindows has run.
  m_attached.push_back(&control);
  control.ShowWindow(SW_SHOW);
  return TRUE;
}

LRESULT CDialogControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The control handles the message first and its result is returned; the dialog only mirrors the
  // change.
  LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  if (CDialog* dialog = dynamic_cast<CDialog*>(GetParent()))
    dialog->OnControlMessage(this, message, wParam, lParam);
  return result;
}
