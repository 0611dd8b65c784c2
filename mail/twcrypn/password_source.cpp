/*
 * Wipes and compares password buffers.
 */
#include "mail/twcrypn/password_source.h"

#include <string.h>

// Unlike memset, explicit_bzero is not optimised away when the buffer is about to die.
void CSecretBuffer::Wipe() { explicit_bzero(m_text, sizeof m_text); }

bool SecretsEqual(const CSecretBuffer& a, const CSecretBuffer& b) {
  size_t length = strnlen(a.Text(), CSecretBuffer::kSize);
  return length == strnlen(b.Text(), CSecretBuffer::kSize) &&
         memcmp(a.Text(), b.Text(), length) == 0;
}
