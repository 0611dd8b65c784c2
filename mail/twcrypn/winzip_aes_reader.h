// WinZip AES decryption (AE-1/AE-2: PBKDF2-HMAC-SHA1 keys, AES in CTR mode with a little-endian
// counter, HMAC-SHA1 over the ciphertext), for the one case this libzip gets wrong: libzip 1.7
// checks the zero CRC of a stored AE-2 entry and fails every such read at its end, and through
// libzip that failure cannot be told apart from a bad authentication code.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

class CWinZipAesDecryptor {
 public:
  static constexpr size_t kVerifierSize = 2;
  static constexpr size_t kMacSize = 10;

  CWinZipAesDecryptor() = default;
  ~CWinZipAesDecryptor();
  CWinZipAesDecryptor(const CWinZipAesDecryptor&) = delete;
  CWinZipAesDecryptor& operator=(const CWinZipAesDecryptor&) = delete;

  // Salt size for a key of `keyBits` (128, 192, 256); 0 for others.
  static size_t SaltSize(int keyBits);

  enum Result { kOk, kWrongPassword, kFailed };
  // Derives the keys from `password` and `salt` and checks the two verifier bytes.
  Result Begin(const char* password, int keyBits, const uint8_t* salt, const uint8_t* verifier);
  // Decrypts in place, in any pieces.
  bool Decrypt(uint8_t* data, size_t size);
  // True when `mac` is the authentication code of everything decrypted.
  bool Finish(const uint8_t* mac);

 private:
  EVP_CIPHER_CTX* m_pCipher = nullptr;
  EVP_MAC_CTX* m_pMac = nullptr;
  uint8_t m_counter[16] = {};
  uint8_t m_keystream[16] = {};
  size_t m_nUsed = 16;  // keystream bytes consumed
};
