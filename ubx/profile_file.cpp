#include "ubx/profile_file.h"

#include "mail/include/twmpm.h"
#include "platform/kernel/module.h"

namespace {

// TWCfgGetName fills at most this many bytes.
constexpr int kConfigPathSize = 640;

}  // namespace

CProfileFile::CProfileFile(HINSTANCE hResource) : m_hResource(hResource) {
  HMODULE library = LoadLibrary("TWLIB32.DLL");
  if (!library) return;
  auto getName = reinterpret_cast<TWCfgGetNameProc>(GetProcAddress(library, "TWCfgGetName"));
  if (getName) {
    char buffer[kConfigPathSize] = "";
    getName("MAIL.EXE", "TWMMPM", "TWMMPM.CFG", buffer, kConfigPathSize);
    // A library that forgot the terminator still gives a bounded text.
    buffer[kConfigPathSize - 1] = '\0';
    m_strPath = buffer;
  }
  FreeLibrary(library);
}

CProfileSection CProfileFile::Section(UINT id) const {
  CHostString name;
  name.LoadString(m_hResource, id);
  return CProfileSection(m_strPath, name, m_hResource);
}

CProfileSection CProfileFile::Section(const char* name) const {
  return CProfileSection(m_strPath, name, m_hResource);
}
