// Arbitrary bytes as an encrypted package: the compound file's header, allocation tables and
// directory, the key data of both schemes and the encrypted stream. Seed it with the encrypted
// corpus documents. Every input is one attempt with the writers' default password, so inputs that
// keep a large spin count run slowly; that is the price of reaching the decryption at all.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "formats/docx/OLECryptoContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zeda::docx::OLECryptoContainer::Decrypt({data, size}, 1, {});
  } catch (const std::exception&) {
    // Refusals are the expected outcome; only crashes, leaks and hangs are findings.
  }
  return 0;
}
