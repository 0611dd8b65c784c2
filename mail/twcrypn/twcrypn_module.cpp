/*
 * Carries out the pack and unpack operations, choosing the form of each from the flags and from
 * what *result holds on entry. A null *result asks for a file in a new private folder, whose path
 * is handed back as a malloc'd copy; a non-empty *result is the caller's destination and is left
 * as it is. Passwords are asked for before any folder is created, so a cancelled prompt leaves
 * nothing to tidy up. When a later step fails, the private folder is discarded before the error is
 * returned.
 */
#include "mail/twcrypn/twcrypn_module.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "mail/include/twmpm.h"
#include "mail/twcrypn/entry_name.h"
#include "mail/twcrypn/twcrypn_errors.h"
#include "mail/twcrypn/zip_packer.h"
#include "mail/twcrypn/zip_unpacker.h"

namespace {

constexpr const char* kPasswordCaption = "Encrypted Attachment";

}  // namespace

char* TWCrypnDuplicate(const char* text) {
  // `text` must not be null; the length is taken without a check.
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

const char* TWCrypnMenuText(int operation) {
  switch (operation) {
    case TWMPM_OP_PACK_ENCRYPTED:
      return "Encrypt Attachment (.ubx)";
    case TWMPM_OP_PACK_ZIP:
      return "Zip Attachment (.zip)";
    case TWMPM_OP_UNPACK:
      return "Unpack Attachment";
    default:
      return nullptr;
  }
}

// The temporary folder's name is moved into m_folders, which is where TempFolder() reads it back.
CTwCrypnModule::CTwCrypnModule(CPasswordSource* pPasswords, std::string strTempFolder)
    : m_pPasswords(pPasswords), m_folders(std::move(strTempFolder)) {}

int CTwCrypnModule::Initialize() {
  // The age limit spares folders younger than a day, which another running process may still be
  // using.
  CPrivateFolders::RemoveStale(m_folders.TempFolder(), kStaleFolderAge);
  return 1;
}

void CTwCrypnModule::Uninitialize() { m_folders.ReleaseAll(); }

int CTwCrypnModule::ProcessFile(int operation, const char* sourcePath, char** result, char** extra,
                                DWORD flags) {
  // *result is read later to choose the form, so `result` itself must be valid here; *result may
  // be null.
  if (!sourcePath || !sourcePath[0] || !result) return TWCRYPN_ERR_BAD_CALL;
  switch (operation) {
    case TWMPM_OP_PACK_ENCRYPTED:
      return Pack(sourcePath, result, true);
    case TWMPM_OP_PACK_ZIP:
      return Pack(sourcePath, result, false);
    case TWMPM_OP_UNPACK:
      return Unpack(sourcePath, result, flags);
    default:
      return TWCRYPN_ERR_BAD_CALL;
  }
}

int CTwCrypnModule::Unpack(const char* sourcePath, char** result, DWORD flags) {
  bool nameOnly = (flags & TWMPM_FLAG_NAME_ONLY) != 0;
  bool write = (flags & TWMPM_FLAG_WRITE) != 0;
  // Exactly one of the two flags must be set: with both or neither the two values are equal and
  // the call is refused.
  if (nameOnly == write) return TWCRYPN_ERR_BAD_CALL;
  // The Extract form names its destination; an empty text names nothing and is refused rather
  // than mistaken for the Open form, whose result pointer the module fills.
  if (write && *result && !(*result)[0]) return TWCRYPN_ERR_BAD_CALL;

  CZipUnpacker unpacker;
  int status = unpacker.Open(sourcePath);
  // Runs for the name-only form as well, so an entry that is too large or uses an unsupported
  // method is reported before any password is asked for.
  if (status == TWMPM_RESULT_SUCCESS) status = unpacker.FindInnerFile(m_nMaxFileSize);
  if (status != TWMPM_RESULT_SUCCESS) return status;

  if (nameOnly) {
    *result = TWCrypnDuplicate(unpacker.InnerName().c_str());
    // The braces turn enumerators of different types into int, so that both branches have one
    // type.
    return *result ? int{TWMPM_RESULT_SUCCESS} : int{TWCRYPN_ERR_NO_MEMORY};
  }

  CSecretBuffer password;
  if (unpacker.IsEncrypted()) {
    std::string prompt = "Password for " + unpacker.InnerName() + ":";
    // A missing password source counts as a cancelled prompt.
    if (!m_pPasswords || !m_pPasswords->Ask(kPasswordCaption, prompt.c_str(), password)) {
      return TWMPM_RESULT_CANCELLED;
    }
  }

  if (*result) {
    // The user's chosen path gets an ordinary file; the caller keeps its own text.
    return unpacker.ExtractTo(*result, password.Text(), m_nMaxFileSize, 0666, true);
  }
  // Each Open result gets a folder of its own, so equal inner names from different archives do not
  // collide.
  std::string folder = m_folders.Create();
  if (folder.empty()) return TWCRYPN_ERR_NO_PRIVATE_FOLDER;
  std::string path = folder + "/" + unpacker.InnerName();
  status = unpacker.ExtractTo(path, password.Text(), m_nMaxFileSize, 0600, false);
  password.Wipe();
  if (status != TWMPM_RESULT_SUCCESS) {
    // ExtractTo has already removed its partial file, so there is no file of ours left in the
    // folder to delete first.
    m_folders.Discard(folder);
    return status;
  }
  *result = TWCrypnDuplicate(path.c_str());
  if (!*result) {
    // Here the file is complete and in place. Without its path the caller could never delete it,
    // so it goes, and it goes before the folder that holds it.
    unlink(path.c_str());
    m_folders.Discard(folder);
    return TWCRYPN_ERR_NO_MEMORY;
  }
  return TWMPM_RESULT_SUCCESS;
}

// Answers success only for two equal, non-empty entries. The caller owns `password` and wipes it
// after use.
int CTwCrypnModule::AskNewPassword(const std::string& name, CSecretBuffer& password) {
  std::string prompt = "Password for " + name + ":";
  if (!m_pPasswords || !m_pPasswords->Ask(kPasswordCaption, prompt.c_str(), password)) {
    return TWMPM_RESULT_CANCELLED;
  }
  CSecretBuffer again;
  if (!m_pPasswords->Ask(kPasswordCaption, "Type the password again:", again)) {
    return TWMPM_RESULT_CANCELLED;
  }
  // Compared before the empty check: "abc" and then nothing is reported as differing, while two
  // empty entries pass here and are refused as empty below.
  if (!SecretsEqual(password, again)) return TWCRYPN_ERR_PASSWORDS_DIFFER;
  if (password.IsEmpty()) return TWCRYPN_ERR_EMPTY_PASSWORD;
  return TWMPM_RESULT_SUCCESS;
}

int CTwCrypnModule::Pack(const char* sourcePath, char** result, bool bEncrypt) {
  // Same rule as in Unpack: an empty destination is an error and not a request for a private file.
  if (*result && !(*result)[0]) return TWCRYPN_ERR_BAD_CALL;
  // The suffix is added to the whole base name, so a base name of "report.txt" gives
  // "report.txt.ubx" or "report.txt.zip".
  std::string archiveName = BaseNameForEntry(sourcePath) + (bEncrypt ? ".ubx" : ".zip");
  CSecretBuffer password;
  if (bEncrypt) {
    int asked = AskNewPassword(BaseNameForEntry(sourcePath), password);
    if (asked != TWMPM_RESULT_SUCCESS) return asked;
  }
  std::string folder = m_folders.Create();
  if (folder.empty()) return TWCRYPN_ERR_NO_PRIVATE_FOLDER;
  std::string archivePath = folder + "/" + archiveName;
  // A null password is what makes PackFileToZip write a plain archive. The new folder also meets
  // its demand that the archive must not exist yet.
  int status = PackFileToZip(sourcePath, archivePath, bEncrypt ? password.Text() : nullptr);
  password.Wipe();
  if (status == TWMPM_RESULT_SUCCESS && *result) {
    // Built in our folder, then copied so that the destination only ever holds a whole archive.
    status = CopyFileSafely(archivePath, *result);
    // The private archive is deleted whether the copy succeeded or not; the caller only needs the
    // one at its destination.
    unlink(archivePath.c_str());
    m_folders.Discard(folder);
    return status;
  }
  if (status != TWMPM_RESULT_SUCCESS) {
    // PackFileToZip leaves no archive behind when it fails, so only the folder remains.
    m_folders.Discard(folder);
    return status;
  }
  *result = TWCrypnDuplicate(archivePath.c_str());
  if (!*result) {
    unlink(archivePath.c_str());
    m_folders.Discard(folder);
    return TWCRYPN_ERR_NO_MEMORY;
  }
  return TWMPM_RESULT_SUCCESS;
}
