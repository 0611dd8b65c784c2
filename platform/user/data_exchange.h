// Moving dialog fields to and from controls: UpdateData calls DoDataExchange with one of these.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

class CDialog;
class CWnd;

class CDataExchange {
 public:
  CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls to fields
  CDialog* m_pDlgWnd;
};

// The text of control `nIDC` and `value`.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Makes `rControl` the window of control `nIDC` (once; later calls leave it).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
