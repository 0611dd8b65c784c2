/*
 * Carries the file path and section name on to the keys it makes.
 */
#include "ubx/profile_section.h"

#include "platform/kernel/profile.h"

CProfileSection::CProfileSection(const char* path, const char* name, HINSTANCE hResource)
    : m_strPath(path), m_strName(name), m_hResource(hResource) {}

CHostString CProfileSection::KeyNames(int size) const {
  CHostString names;
  // An empty list still needs two NULs.
  if (size < 2) size = 2;
  if (char* buffer = names.GetBuffer(size))
    GetPrivateProfileString(m_strName, nullptr, "", buffer, static_cast<DWORD>(size), m_strPath);
  return names;
}

CProfileKey CProfileSection::Key(const char* name) const {
  return CProfileKey(m_strPath, m_strName, name, "", m_hResource);
}
