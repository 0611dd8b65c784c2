#include "ubx/ubx_app.h"

#include <new>

#include "platform/shell/icon.h"
#include "platform/shell/shell_icons.h"
#include "ubx/msg_processor_host.h"
#include "ubx/msg_processor_module.h"
#include "ubx/registry_query.h"
#include "ubx/resources/string_table.h"
#include "ubx/resources/ubx_dialog_ids.h"
#include "ubx/ubx_dialog.h"

CString g_strAppName;
CUbxApp theApp;

namespace {

const char kOpenFilter[] = "Zipped/Encrypted Files (*.zip;*.ubx)|*.zip;*.ubx|All Files (*.*)|*.*||";
const UINT kShowNameOnly = 0x20;
const int kUnpack = 2;

// The extension as it may stand in a file name: letters, digits and a few marks; anything else
// (a slash, a dot, a control character) would make the name point elsewhere or be invalid.
CString SafeExtension(const CString& ext) {
  CString safe;
  for (int i = 0; i < ext.GetLength() && safe.GetLength() < 32; ++i) {
    char ch = ext[i];
    bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                 ch == '_' || ch == '-' || ch == '+' || ch == '~';
    safe += plain ? ch : '_';
  }
  return safe;
}

void ShowMessage(LPCSTR text) {
  MessageBox(nullptr, text, g_strAppName, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

CUbxApp::CUbxApp() : CWinApp(nullptr), m_pHost(nullptr) {}

BOOL CUbxApp::InitInstance() {
  m_strPath = m_lpCmdLine;
  g_strAppName.LoadString(IDS_APP_NAME);

  if (m_strPath.IsEmpty()) {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kOpenFilter,
                       nullptr);
    if (dialog.DoModal() != IDOK) return FALSE;
    m_strPath = dialog.GetPathName();
  }

  if (m_strPath == "-register") {
    RegisterAssociation();
    return FALSE;
  }

  m_pHost = new (std::nothrow) CMsgProcessorHost(AfxGetResourceHandle());
  if (!m_pHost) return FALSE;
  CMsgProcessorModule* pModule = m_pHost->GetFirstModule();
  if (!pModule || !pModule->TWMPM_ProcessFile) return FALSE;

  char* result = nullptr;
  char* extra = nullptr;
  int status =
      pModule->TWMPM_ProcessFile(kUnpack, m_strPath, &result, &extra, 0, 0, 0, kShowNameOnly);
  if (status == 1) {
    CString name = result ? result : "";
    int dot = name.ReverseFind('.');
    CString extension = dot >= 0 ? name.Mid(dot + 1) : name;
    HICON hIcon = FindIconForName(extension);

    CUbxDlg dialog(nullptr, m_strPath, name, hIcon, m_pHost);
    if (dialog.DoModal() == IDC_OPEN) dialog.WaitAndRemoveOpenedFile();
    if (hIcon) DestroyIcon(hIcon);
  } else if (status == 2) {
    ShowMessage("Operation Canceled");
  } else {
    char* text = nullptr;
    if (pModule->TWMPM_GetErrorText) pModule->TWMPM_GetErrorText(status, &text);
    ShowMessage(text ? text : "");
    if (pModule->TWMPM_FreeResult) pModule->TWMPM_FreeResult(text);
  }
  if (pModule->TWMPM_FreeResult) {
    pModule->TWMPM_FreeResult(extra);
    pModule->TWMPM_FreeResult(result);
  }
  return FALSE;
}

// The icon is looked up on an empty file of the type, made only for the lookup; a file that is
// already there is never taken over, so nothing but our own empty file is ever deleted.
HICON CUbxApp::FindIconForName(const CString& extension) {
  CString path = MakeTempFileName(extension);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!path.IsEmpty())
    file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Without a file of our own the lookup goes by the name alone, in a folder that is no place.
    path = "/nonexistent/ubx." + SafeExtension(extension);
  }
  char iconPath[MAX_PATH] = {};
  lstrcpyn(iconPath, path, MAX_PATH);
  WORD index = 0;
  HICON hIcon = ExtractAssociatedIcon(m_hInstance, iconPath, &index);
  if (!hIcon) hIcon = GetIconFromRegistry(m_hInstance, "." + extension);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    DeleteFile(path);
  }
  return hIcon;
}

void CUbxApp::RegisterAssociation() {
  char program[MAX_PATH] = {};
  GetModuleFileName(nullptr, program, MAX_PATH);
  CString strProgram = program;
  HKEY key = nullptr;
  // Each write stands alone: one failing does not stop the others, and none is reported.
  if (RegCreateKey(HKEY_CLASSES_ROOT, ".ubx", &key) == ERROR_SUCCESS) {
    RegSetValue(key, nullptr, REG_SZ, "ubxfile", 7);
    RegCloseKey(key);
  }
  RegSetValue(HKEY_CLASSES_ROOT, "ubxfile", REG_SZ, "Tarnwick Zipped/Encrypted", 25);
  if (RegCreateKey(HKEY_CLASSES_ROOT, "ubxfile\\shell\\open\\command", &key) == ERROR_SUCCESS) {
    CString command = strProgram + " %1";
    RegSetValue(key, nullptr, REG_SZ, command, command.GetLength());
    RegCloseKey(key);
  }
  if (RegCreateKey(HKEY_CLASSES_ROOT, "ubxfile\\DefaultIcon", &key) == ERROR_SUCCESS) {
    CString icon = strProgram + ",0";
    RegSetValue(key, nullptr, REG_SZ, icon, icon.GetLength());
    RegCloseKey(key);
  }
}

CString CUbxApp::MakeTempFileName(const CString& ext) {
  char folder[MAX_PATH] = {};
  DWORD length = GetTempPath(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return CString();
  char unique[MAX_PATH] = {};
  if (GetTempFileName(folder, "ubx", 0, unique) == 0) return CString();
  DeleteFile(unique);
  CString name = unique;
  if (name.GetLength() < 3) return CString();
  name = name.Left(name.GetLength() - 3) + SafeExtension(ext);
  if (name.GetLength() >= MAX_PATH) return CString();
  return name;
}

HICON CUbxApp::GetIconFromRegistry(HINSTANCE hInstance, const CString& dotExt) {
  CString type = QueryDefault(HKEY_CLASSES_ROOT, dotExt);
  if (type.IsEmpty()) return nullptr;
  HKEY key = nullptr;
  if (RegOpenKey(HKEY_CLASSES_ROOT, type, &key) != ERROR_SUCCESS) return nullptr;
  CString command = QueryDefault(key, "shell\\open\\command");
  RegCloseKey(key);
  int blank = command.Find(' ');
  CString program = blank >= 0 ? command.Left(blank) : CString();
  return ExtractIcon(hInstance, program, 0);
}

int CUbxApp::ExitInstance() {
  if (m_pHost) {
    delete m_pHost;
    m_pHost = nullptr;
  }
  return CWinApp::ExitInstance();
}
