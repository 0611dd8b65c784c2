/*
 * Derives keys from a password, then checks and decrypts a ciphertext stream in place. Begin must
 * succeed first: it creates the cipher and MAC contexts that Decrypt and Finish test for. Decrypt
 * may be called for pieces of any size in stream order, as the counter, the unused keystream and
 * the running MAC carry over between calls. Finish closes the MAC and comes last; until it answers
 * true, the decrypted bytes are unauthenticated.
 */
#include "mail/twcrypn/winzip_aes_reader.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace {

constexpr int kIterations = 1000;

}  // namespace

CWinZipAesDecryptor::~CWinZipAesDecryptor() {
  // Both free functions accept null, so an object whose Begin failed or never ran is destroyed the
  // same way.
  EVP_CIPHER_CTX_free(m_pCipher);
  EVP_MAC_CTX_free(m_pMac);
  OPENSSL_cleanse(m_keystream, sizeof m_keystream);
}

size_t CWinZipAesDecryptor::SaltSize(int keyBits) {
  switch (keyBits) {
    case 128:
      return 8;
    case 192:
      return 12;
    case 256:
      return 16;
    default:
      return 0;
  }
}

CWinZipAesDecryptor::Result CWinZipAesDecryptor::Begin(const char* password, int keyBits,
                                                       const uint8_t* salt,
                                                       const uint8_t* verifier) {
  size_t saltSize = SaltSize(keyBits);
  if (saltSize == 0 || !password) return kFailed;
  size_t keySize = static_cast<size_t>(keyBits) / 8;
  // Sized for the longest key. The bytes are laid out as cipher key, MAC key, verifier: for 256
  // bits they are 0-31, 32-63 and 64-65, so derivedSize is 66.
  uint8_t derived[2 * 32 + kVerifierSize];
  size_t derivedSize = 2 * keySize + kVerifierSize;
  size_t passwordSize = 0;
  while (password[passwordSize]) ++passwordSize;
  if (!PKCS5_PBKDF2_HMAC_SHA1(password, static_cast<int>(passwordSize), salt,
                              static_cast<int>(saltSize), kIterations,
                              static_cast<int>(derivedSize), derived)) {
    return kFailed;
  }
  Result result = kOk;
  // Two bytes let about one wrong password in 65,536 through; the MAC key is then wrong as well,
  // so Finish rejects the data.
  if (CRYPTO_memcmp(derived + 2 * keySize, verifier, kVerifierSize) != 0) result = kWrongPassword;

  // ECB is applied to counter blocks only, never to the data: each encrypted counter gives 16
  // bytes of keystream.
  const EVP_CIPHER* cipher = keyBits == 128   ? EVP_aes_128_ecb()
                             : keyBits == 192 ? EVP_aes_192_ecb()
                                              : EVP_aes_256_ecb();
  EVP_MAC* mac = result == kOk ? EVP_MAC_fetch(nullptr, "HMAC", nullptr) : nullptr;
  if (result == kOk) {
    m_pCipher = EVP_CIPHER_CTX_new();
    m_pMac = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    // An array and not a literal, because the parameter constructor takes a non-const pointer. The
    // size 0 makes it measure the string itself.
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    if (!m_pCipher || !m_pMac ||
        EVP_EncryptInit_ex(m_pCipher, cipher, nullptr, derived, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(m_pCipher, 0) != 1 ||
        EVP_MAC_init(m_pMac, derived + keySize, keySize, params) != 1) {
      result = kFailed;
    }
  }
  // The MAC context holds its own reference, so the fetched algorithm can be released here. Null
  // is accepted.
  EVP_MAC_free(mac);
  // Reached on the wrong-password and setup-failure paths too, so the keys do not stay on the
  // stack.
  OPENSSL_cleanse(derived, sizeof derived);
  return result;
}

bool CWinZipAesDecryptor::Decrypt(uint8_t* data, size_t size) {
  if (!m_pCipher || !m_pMac) return false;
  // Must come before the loop: the code covers the ciphertext, which the loop overwrites.
  if (EVP_MAC_update(m_pMac, data, size) != 1) return false;
  for (size_t i = 0; i < size; ++i) {
    // m_nUsed starts at 16, so the first byte already makes a block, from counter 1. A call of 10
    // bytes leaves m_nUsed at 10, and the next call goes on with the 6 bytes left.
    if (m_nUsed == sizeof m_keystream) {
      // The counter is little-endian and starts at 1.
      for (size_t k = 0; k < sizeof m_counter && ++m_counter[k] == 0; ++k) {
      }
      int produced = 0;
      if (EVP_EncryptUpdate(m_pCipher, m_keystream, &produced, m_counter, sizeof m_counter) != 1 ||
          produced != static_cast<int>(sizeof m_keystream)) {
        return false;
      }
      m_nUsed = 0;
    }
    data[i] ^= m_keystream[m_nUsed++];
  }
  return true;
}

bool CWinZipAesDecryptor::Finish(const uint8_t* mac) {
  if (!m_pMac) return false;
  uint8_t full[EVP_MAX_MD_SIZE];
  size_t fullSize = 0;
  if (EVP_MAC_final(m_pMac, full, &fullSize, sizeof full) != 1 || fullSize < kMacSize) return false;
  // HMAC-SHA1 gives 20 bytes, of which the format stores the first 10. The comparison takes the
  // same time wherever the bytes differ.
  return CRYPTO_memcmp(full, mac, kMacSize) == 0;
}
