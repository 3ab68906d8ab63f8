// Password-encrypted packages: a compound file holding the key data ("EncryptionInfo") and the
// package encrypted with it ("EncryptedPackage"), as office writers store a document saved with a
// password. Both published key schemes are read: the older one with a fixed hash and AES in
// electronic-codebook mode, and the XML-described one with a chosen hash, spin count and AES in
// cipher-block chaining over 4096-byte segments. Files are written with the second.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeda::docx {

struct DecryptedPackage {
  std::vector<uint8_t> package;
  // The password that opened it: the writers' default read password when none was asked for.
  std::u16string password;
};

// Asked for a password, `attempt` counting from 1; none when the user gives up.
using PasswordQuery = std::function<std::optional<std::u16string>(int32_t attempt)>;

class OLECryptoContainer {
 public:
  // The password writers encrypt with when the user gave none: such a file opens without asking.
  static constexpr std::u16string_view DefaultPassword = u"VelvetSweatshop";

  // A compound file with an "EncryptionInfo" stream.
  static bool IsEncryptedPackage(std::span<const uint8_t> bytes) noexcept;

  // None when the bytes are not an encrypted package. Tries the default password, then asks
  // `query` up to `tryCount` times. Raises EncryptedFileException when no password fits (or none
  // was given) or the encryption is of a kind not read here, and EngineException when the
  // container is damaged.
  static std::optional<DecryptedPackage> Decrypt(std::span<const uint8_t> bytes, int32_t tryCount,
                                                 const PasswordQuery& query);

  // The package encrypted with the password (AES-256, SHA-512, 100000 spins, with the integrity
  // check), as a compound file.
  static std::vector<uint8_t> Encrypt(std::span<const uint8_t> package, std::u16string_view password);
};

}  // namespace zeda::docx
