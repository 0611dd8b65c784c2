// One key of the configuration file; every call goes to the file.
#pragma once

#include "platform/types.h"
#include "ubx/host_string.h"

class CProfileKey {
 public:
  CProfileKey(const char* path, const char* section, const char* name, const char* defaultValue,
              HINSTANCE hResource);

  // The value (at most 1023 characters), or the default.
  CHostString Get() const;
  // Writes the value and answers a copy of it; the write's own result is not looked at.
  CHostString Set(const char* value) const;

  CHostString m_strPath;
  CHostString m_strSection;
  CHostString m_strName;
  CHostString m_strDefault;
  HINSTANCE m_hResource;
};
