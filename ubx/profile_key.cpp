/*
 * Holds its own path, section and name, so a key stays usable after the section that made it is
 * gone.
 */
#include "ubx/profile_key.h"

#include "platform/kernel/profile.h"

namespace {

// Includes the terminating NUL; a longer value is cut to 1023 characters.
constexpr DWORD kValueSize = 1024;

}  // namespace

CProfileKey::CProfileKey(const char* path, const char* section, const char* name,
                         const char* defaultValue, HINSTANCE hResource)
    : m_strPath(path),
      m_strSection(section),
      m_strName(name),
      m_strDefault(defaultValue),
      m_hResource(hResource) {}

CHostString CProfileKey::Get() const {
  char buffer[kValueSize];
  GetPrivateProfileString(m_strSection, m_strName, m_strDefault, buffer, kValueSize, m_strPath);
  return CHostString(buffer);
}

CHostString CProfileKey::Set(const char* value) const {
  WritePrivateProfileString(m_strSection, m_strName, value, m_strPath);
  return CHostString(value);
}
