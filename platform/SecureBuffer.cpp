/*
 * Wipes secret bytes through OpenSSL's cleansing call, skipping null pointers and zero sizes.
 */
#include "platform/SecureBuffer.h"

#include <openssl/crypto.h>

namespace zeda::platform {

void Cleanse(void* data, size_t size) noexcept {
  if (data && size) OPENSSL_cleanse(data, size);
}

}  // namespace zeda::platform
