// The list of message processor modules named in TWMMPM.CFG, and the menu of their operations.
#pragma once

#include "platform/types.h"
#include "ubx/msg_processor_module.h"
#include "ubx/profile_file.h"

#define MPM_MAX_MODULES 30
#define MPM_FIRST_COMMAND 55555

class CMsgProcessorHost {
 public:
  // Builds the list from the configuration file, writing the default module entry when it names
  // none. Entries marked "WIN32" past the thirtieth module are ignored.
  explicit CMsgProcessorHost(HINSTANCE hResource);
  // Destroys the modules in list order (uninitialising and freeing them), then the profile.
  ~CMsgProcessorHost();
  CMsgProcessorHost(const CMsgProcessorHost&) = delete;
  CMsgProcessorHost& operator=(const CMsgProcessorHost&) = delete;

  // The first module, loaded, or null when the list is empty.
  CMsgProcessorModule* GetFirstModule();
  HMENU CreateModuleMenu();
  // Inserts every module's items of menu `kind` (0, 1 or 2) from `position` on, with commands from
  // `firstCommand` on (0: m_nFirstCommand).
  void InsertModuleMenuItems(int kind, HMENU hMenu, int position, int firstCommand);
  // The module whose item of menu `*kind` carries `command`, loaded and ready; `*kind` becomes
  // the operation number. Null when none matches or the module is not ready.
  CMsgProcessorModule* FindModuleByCommand(int* kind, int command);

  int32_t m_nFirstCommand;
  CMsgProcessorModule* m_modules[MPM_MAX_MODULES];
  int32_t m_nModules;
  CProfileFile m_profile;
  HINSTANCE m_hResource;
};
