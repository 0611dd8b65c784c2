// One section of the configuration file; every call goes to the file.
#pragma once

#include "platform/types.h"
#include "ubx/host_string.h"
#include "ubx/profile_key.h"

class CProfileSection {
 public:
  CProfileSection(const char* path, const char* name, HINSTANCE hResource);

  // Every key name in file order, each ended by NUL, the list ended by an empty name, read into a
  // buffer of `size` bytes. Walk it with the buffer, not with the string's length.
  CHostString KeyNames(int size) const;
  // The key `name` of this section, with the empty text as its default.
  CProfileKey Key(const char* name) const;

  CHostString m_strPath;
  CHostString m_strName;
  HINSTANCE m_hResource;
};
