/*
 * Shows a file dialog through the UI backend and keeps the chosen path, from which the name,
 * extension and title are cut on request. Until DoModal has returned IDOK once, the path and the
 * parts cut from it are empty.
 */
#include "platform/user/file_dialog.h"

#include "platform/user/wnd.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(defaultExt),
      m_strFileName(fileName),
      m_strFilter(filter),
      m_strTitle(bOpenFileDialog ? "Open" : "Save As"),
      m_dwFlags(flags),
      m_pParentWnd(pParentWnd) {}

int CFileDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  UI_FILE_DIALOG dialog{owner,           m_bOpenFileDialog, m_strTitle, m_strFileName,
                        m_strInitialDir, m_strFilter,       m_dwFlags};
  CString path;
  if (GetUiBackend().ShowFileDialog(dialog, path) != IDOK || path.IsEmpty()) return IDCANCEL;
  int slash = path.ReverseFind('/');
  // The search starts after the last slash, so a dot in a folder name does not count: with "wav"
  // as the default, "/a.b/song" becomes "/a.b/song.wav". Without a slash it starts at -1 + 1 = 0.
  if (!m_strDefExt.IsEmpty() && path.Find(".", slash + 1) < 0) {
    path += ".";
    path += m_strDefExt;
  }
  m_strPathName = path;
  return IDOK;
}

CString CFileDialog::GetFileName() const {
  return m_strPathName.Mid(m_strPathName.ReverseFind('/') + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}
