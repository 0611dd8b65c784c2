// Hostile archives through the message processor module's unpacking, in the three forms the
// opener uses: the inner name only, into the module's private folder, and to a chosen path. The
// module may refuse anything, but never crash, overrun or leave a partial file behind.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mail/include/twmpm.h"
#include "mail/twcrypn/twcrypn_module.h"

namespace {

// Answers every password question with the same word, or cancels.
class CFixedPasswords : public CPasswordSource {
 public:
  bool Ask(const char*, const char*, CSecretBuffer& secret) override {
    if (m_bCancel) return false;
    std::strcpy(secret.Data(), "secret");
    return true;
  }
  bool m_bCancel = false;
};

const std::string& Scratch() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/twcrypn-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  return folder;
}

void RemoveTree(const std::string& path) {
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") RemoveTree(path + "/" + name);
    }
    closedir(dir);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void RemoveScratch() { rmdir(Scratch().c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The folder is made before the handler is registered, so it is removed while it still exists.
  static const bool registered = (Scratch(), std::atexit(RemoveScratch) == 0);
  (void)registered;
  if (size == 0) return 0;
  std::string work = Scratch() + "/run";
  RemoveTree(work);
  std::string temp = work + "/temp";
  if (mkdir(work.c_str(), 0700) != 0 || mkdir(temp.c_str(), 0700) != 0) return 0;
  std::string archive = work + "/in.ubx";
  if (FILE* file = std::fopen(archive.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
  }
  CFixedPasswords passwords;
  passwords.m_bCancel = data[0] & 1;
  {
    CTwCrypnModule module(&passwords, temp);
    module.SetMaxFileSize(1 << 20);
    module.Initialize();

    char* name = nullptr;
    char* extra = nullptr;
    module.ProcessFile(TWMPM_OP_UNPACK, archive.c_str(), &name, &extra, TWMPM_FLAG_NAME_ONLY);
    std::free(extra);
    std::free(name);

    char* opened = nullptr;
    if (module.ProcessFile(TWMPM_OP_UNPACK, archive.c_str(), &opened, nullptr, TWMPM_FLAG_WRITE) ==
            TWMPM_RESULT_SUCCESS &&
        opened) {
      unlink(opened);
    }
    std::free(opened);

    std::string chosen = work + "/extracted";
    char* target = chosen.data();
    module.ProcessFile(TWMPM_OP_UNPACK, archive.c_str(), &target, nullptr, TWMPM_FLAG_WRITE);
    module.Uninitialize();
  }
  RemoveTree(work);
  return 0;
}
