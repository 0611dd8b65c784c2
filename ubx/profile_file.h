// The host's handle on its configuration file, TWMMPM.CFG, found through TWLIB32.DLL.
#pragma once

#include "platform/types.h"
#include "ubx/host_string.h"
#include "ubx/profile_section.h"

class CProfileFile {
 public:
  // Finds the path with TWLIB32.DLL's TWCfgGetName; it stays empty when the library or the export
  // is missing (reads then give the defaults and writes change nothing).
  explicit CProfileFile(HINSTANCE hResource);

  // The section named by resource string `id`, or by `name`.
  CProfileSection Section(UINT id) const;
  CProfileSection Section(const char* name) const;

  const CHostString& GetPath() const { return m_strPath; }

  CHostString m_strPath;
  HINSTANCE m_hResource;
};
