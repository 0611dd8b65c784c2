// The attachment opener's application object: the whole run happens in InitInstance.
#pragma once

#include "platform/win32.h"

class CMsgProcessorHost;

// The application's name (string 20), the caption of its dialog and message boxes.
extern CString g_strAppName;

class CUbxApp : public CWinApp {
 public:
  CUbxApp();

  BOOL InitInstance() override;
  int ExitInstance() override;

  CString m_strPath;
  CMsgProcessorHost* m_pHost;

  // A path in the temporary folder made from a unique "ubx" name with its extension replaced by
  // `ext`; the file is not created. Empty when no unique name can be made.
  static CString MakeTempFileName(const CString& ext);
  // The first icon of the program registered to open files of `dotExt`; null when none.
  static HICON GetIconFromRegistry(HINSTANCE hInstance, const CString& dotExt);

 private:
  void RegisterAssociation();
  HICON FindIconForName(const CString& extension);
};

extern CUbxApp theApp;
