// One message processor module of the host's list: a shared library with the nine TWMPM_ entry
// points, loaded when first used.
#pragma once

#include "mail/include/twmpm.h"
#include "platform/kernel/module.h"
#include "platform/types.h"
#include "ubx/host_string.h"
#include "ubx/profile_file.h"

class CMsgProcessorModule {
 public:
  CMsgProcessorModule(const char* name, HINSTANCE hResource);
  // Uninitialises a ready module, then frees a loaded library.
  ~CMsgProcessorModule();
  CMsgProcessorModule(const CMsgProcessorModule&) = delete;
  CMsgProcessorModule& operator=(const CMsgProcessorModule&) = delete;

  // Non-zero once the module is loaded, resolved and enabled; a disabled module is never loaded
  // again.
  int Load();
  // Loads the module, then looks up the entry point named by resource string `id`.
  FARPROC GetProc(int id);
  // Reads the module's platform entry and menu texts; 1 when at least one text is not empty.
  int ReadSettings();
  // Loads the module and writes its platform entry and its three menu texts; 1 when at least one
  // text is not empty.
  int InstallSettings();

  int IsEnabled() const { return m_enabled; }
  // A copy of the text of operation 0, 1 or 2 (empty for any other).
  CHostString GetMenuText(int operation) const;
  // Menu command ids of slots 0 to 3; other slots are ignored (set) or 0 (get).
  void SetMenuCommand(int slot, int command);
  int GetMenuCommand(int slot) const;

  // The entry points, null until resolved; callers test the one they need before calling it.
  TWMPM_InitializeModuleProc TWMPM_InitializeModule;
  TWMPM_UninitializeModuleProc TWMPM_UninitializeModule;
  TWMPM_GetMenuItemTextProc TWMPM_GetMenuItemText;
  TWMPM_ProcessTextProc TWMPM_ProcessText;
  TWMPM_FreeResultProc TWMPM_FreeResult;
  TWMPM_FindNextTextBlockProc TWMPM_FindNextTextBlock;
  TWMPM_GetErrorTextProc TWMPM_GetErrorText;
  TWMPM_GetModuleInfoProc TWMPM_GetModuleInfo;
  TWMPM_ProcessFileProc TWMPM_ProcessFile;

  CHostString m_strName;  // the DLL name as the configuration gives it
  int32_t m_commands[4];  // menu commands of kinds 0, 1, 2 and the second item of kind 1
  CHostString m_menuText[3];
  HMODULE m_hLibrary;
  HINSTANCE m_hResource;
  int32_t m_enabled;
  CProfileFile m_profile;

 private:
  template <typename Entry>
  bool Resolve(int id, Entry& field);
  CHostString ModuleSectionName() const;
  CHostString MenuTextKey(int operation) const;
};
