/*
 * Keeps a modal dialog's state between the dialog's code and the backend that shows it. Create
 * fills m_items from the template; from then on the setters change those items and tell the view
 * through Changed, while the user's actions go to the handler as command ids. Create comes first,
 * then Initialize, then actions until End sets m_bEnded, after which button presses, keys and the
 * close box are ignored.
 */
#include "platform/user/ui_dialog.h"

#include "platform/types.h"

// Template and handler are kept by pointer, and each item points into the template, so both must
// outlive the dialog's use. A null template gives an empty caption and no items. A view set
// earlier stays and is not told.
void CUiDialog::Create(const DIALOG_TEMPLATE* dialogTemplate, IUiDialogHandler* handler) {
  m_pTemplate = dialogTemplate;
  m_pHandler = handler;
  m_items.clear();
  m_strCaption = dialogTemplate && dialogTemplate->caption ? dialogTemplate->caption : "";
  for (size_t i = 0; dialogTemplate && i < dialogTemplate->count; ++i) {
    const DIALOG_ITEM_TEMPLATE& item = dialogTemplate->items[i];
    m_items.push_back({&item, item.id, item.kind, item.style, CString(item.text), nullptr, TRUE,
                       (item.style & WS_DISABLED) ? FALSE : TRUE});
  }
  m_bVisible = TRUE;
  m_bInitialized = FALSE;
  m_bEnded = FALSE;
  m_nResult = 0;
}

// Unlike Find, this does not refuse IDC_STATIC, so GetItemText, GetItemIcon and PressButton check
// for it themselves. Among items with the same id the first in template order wins.
const UI_DIALOG_ITEM* CUiDialog::FindItem(int id) const {
  for (const UI_DIALOG_ITEM& item : m_items)
    if (item.id == id) return &item;
  return nullptr;
}

UI_DIALOG_ITEM* CUiDialog::Find(int id) {
  // IDC_STATIC names no control in particular.
  if (id == IDC_STATIC) return nullptr;
  for (UI_DIALOG_ITEM& item : m_items)
    if (item.id == id) return &item;
  return nullptr;
}

// The low four style bits are a button type, a number and not flags, so they are compared whole:
// 0x50010001 & 0xF is 1, BS_DEFPUSHBUTTON.
int CUiDialog::GetDefaultButton() const {
  for (const UI_DIALOG_ITEM& item : m_items)
    if (item.kind == DLG_BUTTON && (item.style & 0xF) == BS_DEFPUSHBUTTON) return item.id;
  return IDOK;
}

CString CUiDialog::GetEditText() const {
  for (const UI_DIALOG_ITEM& item : m_items)
    if (item.kind == DLG_EDIT) return item.strText;
  return CString();
}

void CUiDialog::Changed(int id) {
  if (m_pView) m_pView->OnDialogChanged(id);
}

void CUiDialog::SetCaption(const char* caption) {
  m_strCaption = caption;
  Changed(0);
}

BOOL CUiDialog::SetItemText(int id, const char* text) {
  UI_DIALOG_ITEM* item = Find(id);
  if (!item) return FALSE;
  item->strText = text;
  Changed(id);
  return TRUE;
}

BOOL CUiDialog::GetItemText(int id, CString& text) const {
  const UI_DIALOG_ITEM* item = id == IDC_STATIC ? nullptr : FindItem(id);
  if (!item) return FALSE;
  text = item->strText;
  return TRUE;
}

BOOL CUiDialog::SetItemIcon(int id, HICON icon) {
  UI_DIALOG_ITEM* item = Find(id);
  if (!item) return FALSE;
  item->hIcon = icon;
  Changed(id);
  return TRUE;
}

HICON CUiDialog::GetItemIcon(int id) const {
  const UI_DIALOG_ITEM* item = id == IDC_STATIC ? nullptr : FindItem(id);
  return item ? item->hIcon : nullptr;
}

BOOL CUiDialog::ShowItem(int id, BOOL show) {
  UI_DIALOG_ITEM* item = Find(id);
  if (!item) return FALSE;
  item->bVisible = show ? TRUE : FALSE;
  Changed(id);
  return TRUE;
}

BOOL CUiDialog::EnableItem(int id, BOOL enable) {
  UI_DIALOG_ITEM* item = Find(id);
  if (!item) return FALSE;
  item->bEnabled = enable ? TRUE : FALSE;
  Changed(id);
  return TRUE;
}

void CUiDialog::Show(BOOL show) {
  m_bVisible = show ? TRUE : FALSE;
  Changed(0);
}

// The first result stands. It is stored before Changed, so a view that asks for it from its
// callback gets the final value.
void CUiDialog::End(int result) {
  if (m_bEnded) return;
  m_bEnded = TRUE;
  m_nResult = result;
  Changed(0);
}

void CUiDialog::Initialize() {
  if (m_bInitialized) return;
  // Set before the handler runs, so a nested call from OnDialogInit returns at once.
  m_bInitialized = TRUE;
  if (m_pHandler) m_pHandler->OnDialogInit();
}

void CUiDialog::PressButton(int id) {
  const UI_DIALOG_ITEM* item = id == IDC_STATIC ? nullptr : FindItem(id);
  if (m_bEnded || !item || item->kind != DLG_BUTTON || !item->bEnabled || !item->bVisible) return;
  if (m_pHandler) m_pHandler->OnDialogCommand(id);
}

void CUiDialog::PressKey(UINT virtualKey) {
  if (m_bEnded || !m_pHandler) return;
  if (virtualKey == VK_RETURN) {
    int id = GetDefaultButton();
    const UI_DIALOG_ITEM* item = FindItem(id);
    // A disabled default button does nothing, as on Windows.
    if (item && (!item->bEnabled || !item->bVisible)) return;
    // Without a default button the id is IDOK, which is sent even when no control has it.
    m_pHandler->OnDialogCommand(id);
  } else if (virtualKey == VK_ESCAPE) {
    m_pHandler->OnDialogCommand(IDCANCEL);
  }
}

void CUiDialog::CloseBox() {
  if (!m_bEnded && m_pHandler) m_pHandler->OnDialogCommand(IDCANCEL);
}

// Does not call Changed, since the new text comes from the view's side.
void CUiDialog::UserSetItemText(int id, const char* text) {
  if (UI_DIALOG_ITEM* item = Find(id)) item->strText = text;
}
