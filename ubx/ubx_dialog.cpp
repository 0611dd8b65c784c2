#include "ubx/ubx_dialog.h"

#include "platform/shell/runnable_file.h"
#include "platform/shell/shell_execute.h"
#include "ubx/msg_processor_host.h"
#include "ubx/msg_processor_module.h"
#include "ubx/registry_query.h"
#include "ubx/resources/ubx_dialog_ids.h"
#include "ubx/ubx_app.h"

namespace {

const UINT kWrite = 0x40;
const int kUnpack = 2;

// A path as one argument of a Windows-style command line: left as it is unless a blank, tab or
// quote would split it, then quoted with its quotes and the backslashes before them escaped.
CString CommandLineArgument(const CString& path) {
  const std::string& text = path.Str();
  if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) return path;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char ch : text) {
    if (ch == '\\') {
      ++backslashes;
    } else if (ch == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
      backslashes = 0;
    } else {
      quoted.append(backslashes, '\\');
      backslashes = 0;
    }
    if (ch != '\\') quoted += ch;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return CString(quoted);
}

}  // namespace

// Exit and Escape reach the framework's OnCancel without an entry here.
BEGIN_MESSAGE_MAP(CUbxDlg, CDialog)
ON_BN_CLICKED(IDC_OPEN, OnOpen)
ON_BN_CLICKED(IDC_EXTRACT, OnExtract)
END_MESSAGE_MAP()

CUbxDlg::CUbxDlg(CWnd* pParent, const char* sourcePath, const char* resultName, HICON hIcon,
                 CMsgProcessorHost* pHost)
    : CDialog(IDD_UBX_DIALOG, pParent),
      m_strSourcePath(sourcePath),
      m_pszResultName(resultName),
      m_hIcon(hIcon),
      m_pHost(pHost),
      m_pModule(pHost ? pHost->GetFirstModule() : nullptr),
      m_hProcess(nullptr) {}

void CUbxDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FILEICON, m_iconCtrl);
  DDX_Text(pDX, IDC_FILENAME, m_strShownName);
}

BOOL CUbxDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_strShownName = m_pszResultName ? m_pszResultName : "";
  if (m_hIcon) m_iconCtrl.SetIcon(m_hIcon);
  SetWindowText(g_strAppName);
  UpdateData(FALSE);
  return TRUE;
}

void CUbxDlg::OnOpen() {
  ShowWindow(SW_HIDE);
  char* result = nullptr;
  int status = m_pModule && m_pModule->TWMPM_ProcessFile
                   ? m_pModule->TWMPM_ProcessFile(kUnpack, m_strSourcePath, &result, nullptr, 0, 0,
                                                  0, kWrite)
                   : 0;
  if (status != 1 || !result || !*result) {
    if (m_pModule && m_pModule->TWMPM_FreeResult) m_pModule->TWMPM_FreeResult(result);
    MessageBox("Decryption Failed", g_strAppName, MB_OK | MB_ICONEXCLAMATION);
    EndDialog(IDCANCEL);
    return;
  }
  m_strOpenedPath = result;
  m_pModule->TWMPM_FreeResult(result);
  int slash = m_strOpenedPath.ReverseFind('/');
  CString folder = slash >= 0 ? m_strOpenedPath.Left(slash) : CString();
  int dot = m_strOpenedPath.ReverseFind('.');
  CString extension = dot > slash ? m_strOpenedPath.Mid(dot + 1) : CString();
  CString upper = extension;
  upper.MakeUpper();

  // Windows programs by name, and whatever a Linux desktop would run rather than show.
  if (upper == "EXE" || upper == "COM" || upper == "BAT" || IsRunnableFile(m_strOpenedPath)) {
    if (MessageBox("This file is an executable program. Do you wish to proceed?", g_strAppName,
                   MB_YESNO | MB_ICONQUESTION) == IDNO) {
      RemoveUnopenedFile();
      EndDialog(IDCANCEL);
      return;
    }
  }

  if (!Launch(folder, extension)) {
    RemoveUnopenedFile();
    MessageBox("Operation Failed", g_strAppName, MB_OK | MB_ICONEXCLAMATION);
    EndDialog(IDCANCEL);
    return;
  }
  EndDialog(IDC_OPEN);
}

BOOL CUbxDlg::Launch(const CString& folder, const CString& extension) {
  if (LOBYTE(GetVersion()) >= 4) {
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = m_hWnd;
    info.lpVerb = "open";
    info.lpFile = m_strOpenedPath;
    info.lpParameters = nullptr;
    info.lpDirectory = folder;
    info.nShow = SW_SHOW;
    if (!ShellExecuteEx(&info)) return FALSE;
    m_hProcess = info.hProcess;
    return TRUE;
  }

  CString type = QueryDefault(HKEY_CLASSES_ROOT, "." + extension);
  CString command;
  HKEY key = nullptr;
  if (!type.IsEmpty() && RegOpenKey(HKEY_CLASSES_ROOT, type, &key) == ERROR_SUCCESS) {
    command = QueryDefault(key, "shell\\open\\command");
    RegCloseKey(key);
  }
  int blank = command.Find(' ');
  CString program = blank >= 0 ? command.Left(blank) : CString();
  // Without a program the line would start with the file itself, which is then run as a program.
  if (program.IsEmpty()) return FALSE;
  CString commandLine = program + " " + CommandLineArgument(m_strOpenedPath);
  STARTUPINFO startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  char* line = commandLine.GetBuffer(commandLine.GetLength());
  BOOL started = CreateProcess(nullptr, line, nullptr, nullptr, FALSE,
                               CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                               &startup, &process);
  commandLine.ReleaseBuffer();
  if (!started) return FALSE;
  m_hProcess = process.hProcess;
  return TRUE;
}

void CUbxDlg::OnExtract() {
  CFileDialog dialog(FALSE, nullptr, m_pszResultName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     nullptr, this);
  if (dialog.DoModal() != IDOK) return;
  m_strChosenPath = dialog.GetPathName();
  m_pszResultName = m_strChosenPath;
  // The module writes to the path it is given; should it hand anything back instead, that is its
  // own to free.
  char* target = const_cast<char*>(m_pszResultName);
  char* given = target;
  int status = m_pModule && m_pModule->TWMPM_ProcessFile
                   ? m_pModule->TWMPM_ProcessFile(kUnpack, m_strSourcePath, &target, nullptr, 0, 0,
                                                  0, kWrite)
                   : 0;
  if (target != given && m_pModule->TWMPM_FreeResult) m_pModule->TWMPM_FreeResult(target);
  if (status != 1) MessageBox("Operation Failed", "", MB_OK | MB_ICONEXCLAMATION);
  EndDialog(IDC_EXTRACT);
}

// No program was started, so nothing can be opening the decrypted file: it goes at once rather
// than waiting in the private folder for a later start to clear it.
void CUbxDlg::RemoveUnopenedFile() {
  DeleteFile(m_strOpenedPath);
  m_strOpenedPath.Empty();
}

void CUbxDlg::WaitAndRemoveOpenedFile() {
  // Without a process to wait for, the program that got the file may still be opening it: the
  // file stays in the module's private folder, which a later start of the module clears.
  if (!m_hProcess) return;
  WaitForSingleObject(m_hProcess, INFINITE);
  CloseHandle(m_hProcess);
  m_hProcess = nullptr;
  if (m_strOpenedPath.IsEmpty()) return;
  // Opened once for reading first: a file already gone is left alone.
  HANDLE file = CreateFile(m_strOpenedPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  CloseHandle(file);
  DeleteFile(m_strOpenedPath);
}
