// The framework's file open and save dialog, shown through the UI backend.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/user/ui_backend.h"

class CWnd;

class CFileDialog {
 public:
  // `filter` in the framework's form "Text|*.a;*.b|All Files (*.*)|*.*||" (null for none).
  explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LPCSTR filter = nullptr, CWnd* pParentWnd = nullptr);
  virtual ~CFileDialog() = default;

  // IDOK once the user chose a file (the default extension added to a name without one), else
  // IDCANCEL.
  virtual int DoModal();

  CString GetPathName() const { return m_strPathName; }
  // The name with its extension, without the folder.
  CString GetFileName() const;
  // The extension without the dot.
  CString GetFileExt() const;
  // The name without folder and extension.
  CString GetFileTitle() const;

  void SetTitle(LPCSTR title) { m_strTitle = title; }
  void SetInitialDir(LPCSTR dir) { m_strInitialDir = dir; }
  DWORD GetFlags() const { return m_dwFlags; }

 protected:
  BOOL m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFileName;
  CString m_strFilter;
  CString m_strTitle;
  CString m_strInitialDir;
  DWORD m_dwFlags;
  CWnd* m_pParentWnd;
  CString m_strPathName;
};
