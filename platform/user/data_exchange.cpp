/*
 * Serves DoDataExchange in both directions: the flag in the exchange object decides which way text
 * moves, while attaching a control ignores it.
 */
#include "platform/user/data_exchange.h"

#include "platform/user/dialog.h"

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (!pDX || !pDX->m_pDlgWnd) return;
  if (pDX->m_bSaveAndValidate)
    pDX->m_pDlgWnd->GetDlgItemText(nIDC, value);
  else
    pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (!pDX || !pDX->m_pDlgWnd) return;
  pDX->m_pDlgWnd->AttachControl(nIDC, rControl);
}
