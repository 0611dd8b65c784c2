// The nine TWMPM_ entry points of TWCRYPN.DLL. Passwords come from the UI backend's text prompt.
#include <cstdlib>
#include <new>

#include "mail/include/twmpm.h"
#include "mail/twcrypn/password_source.h"
#include "mail/twcrypn/private_folders.h"
#include "mail/twcrypn/twcrypn_errors.h"
#include "mail/twcrypn/twcrypn_module.h"
#include "platform/user/text_prompt.h"

namespace {

// Adapts the text prompt to CPasswordSource, so that the module itself does not depend on the user
// interface.
class CPromptPasswordSource : public CPasswordSource {
 public:
  bool Ask(const char* caption, const char* prompt, CSecretBuffer& secret) override {
    int answer = PromptForText(caption, prompt, TRUE, secret.Data(), CSecretBuffer::kSize);
    if (answer == IDOK) return true;
    // Text may already have been typed when the prompt is dismissed, so the buffer is wiped before
    // the refusal is reported.
    secret.Wipe();
    return false;
  }
};

// The module keeps a bare pointer to this object, which is why it has static lifetime and is not
// made together with the module.
CPromptPasswordSource s_passwords;
CTwCrypnModule* s_pModule = nullptr;

// The module is made on first use, so that a host that calls ProcessFile without initialising
// still gets a working module.
CTwCrypnModule* Module() {
  // With nothrow a failed allocation of the module gives null, which the callers test and turn
  // into a result code. The next call tries again.
  if (!s_pModule) s_pModule = new (std::nothrow) CTwCrypnModule(&s_passwords, TWCrypnTempFolder());
  return s_pModule;
}

// Gives the caller its own malloc'd copy, to be released with TWMPM_FreeResult. Answers 1 only
// when *out holds text; an unknown item (null text) and a failed copy both give 0 with *out null.
int HandOut(const char* text, char** out) {
  if (!out) return 0;
  *out = text ? TWCrypnDuplicate(text) : nullptr;
  return *out ? 1 : 0;
}

}  // namespace

TWMPM_EXPORT int WINAPI TWMPM_InitializeModule(int reserved) {
  CTwCrypnModule* module = Module();
  return module ? module->Initialize() : 0;
}

TWMPM_EXPORT void WINAPI TWMPM_UninitializeModule(int reserved) {
  // Deleting null is harmless, so this may be called without a prior initialisation. Clearing the
  // pointer lets Module() build a fresh object if the host comes back.
  delete s_pModule;
  s_pModule = nullptr;
}

TWMPM_EXPORT int WINAPI TWMPM_GetMenuItemText(int operation, char** text) {
  return HandOut(TWCrypnMenuText(operation), text);
}

TWMPM_EXPORT int WINAPI TWMPM_ProcessText(int operation, const char* text, char** result,
                                          char** extra, int reserved1, int reserved2, int reserved3,
                                          DWORD flags) {
  return TWCRYPN_ERR_TEXT_NOT_SUPPORTED;
}

// Must stay std::free, because the texts handed out come from std::malloc in TWCrypnDuplicate.
TWMPM_EXPORT void WINAPI TWMPM_FreeResult(void* pointer) { std::free(pointer); }

TWMPM_EXPORT int WINAPI TWMPM_FindNextTextBlock(const char* text, int start, int* blockStart,
                                                int* blockLength) {
  // The module recognises no blocks in message text.
  if (blockStart) *blockStart = -1;
  if (blockLength) *blockLength = 0;
  return 0;
}

TWMPM_EXPORT int WINAPI TWMPM_GetErrorText(int code, char** text) {
  // Long enough for the longest generic sentence: 26 characters, up to 11 for the number and a
  // full stop make 38, plus the null. HandOut copies the text before this buffer goes out of
  // scope.
  char scratch[64];
  return HandOut(TWCrypnErrorText(code, scratch, sizeof scratch), text);
}

TWMPM_EXPORT int WINAPI TWMPM_GetModuleInfo(int what, char** text) {
  const char* info = nullptr;
  switch (what) {
    case 0:
      info = "TWCRYPN";
      break;
    case 1:
      info = "Zip and AES-256 encrypted attachments";
      break;
    case 2:
      info = "1.0";
      break;
    default:
      break;
  }
  // Unknown items also clear *text, so that the caller is not left with an old pointer to free.
  if (!info) {
    if (text) *text = nullptr;
    return 0;
  }
  return HandOut(info, text);
}

TWMPM_EXPORT int WINAPI TWMPM_ProcessFile(int operation, const char* sourcePath, char** result,
                                          char** extra, int reserved1, int reserved2, int reserved3,
                                          DWORD flags) {
  CTwCrypnModule* module = Module();
  if (!module) return TWCRYPN_ERR_NO_MEMORY;
  return module->ProcessFile(operation, sourcePath, result, extra, flags);
}
