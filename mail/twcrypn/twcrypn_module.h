// The module's state and operations behind the exported TWMPM_ entry points: packing into ".ubx"
// and ".zip", unpacking in the three forms the opener uses, and its private folders.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "mail/twcrypn/password_source.h"
#include "mail/twcrypn/private_folders.h"
#include "platform/types.h"

class CTwCrypnModule {
 public:
  static constexpr uint64_t kDefaultMaxFileSize = 4ull << 30;  // 4 GiB
  static constexpr time_t kStaleFolderAge = 24 * 60 * 60;      // a day

  // `pPasswords` is not owned and must outlive the module.
  CTwCrypnModule(CPasswordSource* pPasswords, std::string strTempFolder);

  // Removes private folders of earlier runs; answers 1.
  int Initialize();
  // Removes this run's private folders that are empty by now.
  void Uninitialize();

  // TWMPM_ProcessFile without the reserved arguments.
  int ProcessFile(int operation, const char* sourcePath, char** result, char** extra, DWORD flags);

  void SetMaxFileSize(uint64_t nBytes) { m_nMaxFileSize = nBytes; }
  const std::string& TempFolder() const { return m_folders.TempFolder(); }

 private:
  int Unpack(const char* sourcePath, char** result, DWORD flags);
  int Pack(const char* sourcePath, char** result, bool bEncrypt);
  int AskNewPassword(const std::string& name, CSecretBuffer& password);

  CPasswordSource* m_pPasswords;
  CPrivateFolders m_folders;
  uint64_t m_nMaxFileSize = kDefaultMaxFileSize;
};

// A copy of `text` that TWMPM_FreeResult frees (malloc'd); null when out of memory.
char* TWCrypnDuplicate(const char* text);

// The menu text of an operation (0, 1, 2), or null.
const char* TWCrypnMenuText(int operation);
