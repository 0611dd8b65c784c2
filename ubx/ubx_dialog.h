// The result dialog: the inner file's name and icon, and the three choices Extract..., Open and
// Exit.
#pragma once

#include "platform/win32.h"

class CMsgProcessorHost;
class CMsgProcessorModule;

class CUbxDlg : public CDialog {
 public:
  CUbxDlg(CWnd* pParent, const char* sourcePath, const char* resultName, HICON hIcon,
          CMsgProcessorHost* pHost);

  // After Open: waits for the program that opened the file, then removes the file.
  void WaitAndRemoveOpenedFile();

  CStatic m_iconCtrl;
  CString m_strShownName;
  CString m_strSourcePath;
  const char* m_pszResultName;
  HICON m_hIcon;
  CMsgProcessorHost* m_pHost;
  CMsgProcessorModule* m_pModule;
  HANDLE m_hProcess;
  CString m_strOpenedPath;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOpen();
  void OnExtract();

  DECLARE_MESSAGE_MAP()

 private:
  BOOL Launch(const CString& folder, const CString& extension);
  void RemoveUnopenedFile();
  CString m_strChosenPath;  // what m_pszResultName points at after Extract's save dialog
};
