#include "formats/docx/OLECryptoContainer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "formats/Base64.h"
#include "formats/DocumentModelImporter.h"
#include "formats/docx/XmlReader.h"
#include "model/core/Exceptions.h"
#include "platform/CompoundFile.h"
#include "platform/SecureBuffer.h"

namespace zeda::docx {

namespace {

using Bytes = std::vector<uint8_t>;
// Whatever a password leads to: its UTF-16 copy, the spun hash, keys and the values they unlock.
using Secret = platform::SecureBuffer;
using ByteSpan = std::span<const uint8_t>;

const char kDamaged[] = "The encrypted package is damaged";

constexpr uint64_t kMaxPackageBytes = 1ull << 30;
constexpr uint64_t kMaxInfoBytes = 1ull << 20;
constexpr size_t kSegmentBytes = 4096;
// The published limit; a hostile file must not keep the reader hashing for hours.
constexpr int64_t kMaxSpinCount = 10'000'000;
constexpr int32_t kStandardSpinCount = 50'000;

// The block keys that tell apart the keys derived from one password hash.
constexpr uint8_t kVerifierInputBlock[] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
constexpr uint8_t kVerifierHashBlock[] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
constexpr uint8_t kKeyValueBlock[] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
constexpr uint8_t kIntegrityKeyBlock[] = {0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6};
constexpr uint8_t kIntegrityValueBlock[] = {0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33};

[[noreturn]] void Unsupported() { throw EncryptedFileException(EncryptedFileException::Reason::Unsupported); }
// A value past what this reader accepts: the refusal names the value and the limit.
[[noreturn]] void Unsupported(const std::string& why) {
  throw EncryptedFileException(EncryptedFileException::Reason::Unsupported, why);
}
[[noreturn]] void Damaged() { throw EngineException(kDamaged); }

uint64_t ReadLittleEndian(ByteSpan bytes, size_t at, size_t width) {
  if (at > bytes.size() || bytes.size() - at < width) Damaged();
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
  return value;
}
uint32_t ReadU32(ByteSpan bytes, size_t at) { return static_cast<uint32_t>(ReadLittleEndian(bytes, at, 4)); }
uint16_t ReadU16(ByteSpan bytes, size_t at) { return static_cast<uint16_t>(ReadLittleEndian(bytes, at, 2)); }

template <typename Buffer>
void AppendLittleEndian(Buffer& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes LittleEndian32(uint32_t value) {
  Bytes out;
  AppendLittleEndian(out, value, 4);
  return out;
}

template <typename Buffer = Bytes>
Buffer Utf16LittleEndian(std::u16string_view text) {
  Buffer out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) AppendLittleEndian(out, c, 2);
  return out;
}

// Truncated, or padded with `pad`, to `size` bytes.
template <typename Buffer>
Buffer FitTo(Buffer bytes, size_t size, uint8_t pad) {
  bytes.resize(size, pad);
  return bytes;
}

template <typename Buffer = Bytes>
Buffer RandomBytes(size_t count) {
  Buffer out(count);
  if (RAND_bytes(out.data(), static_cast<int>(count)) != 1) throw EngineException("No random numbers for the encryption");
  return out;
}

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};

class Hasher {
 public:
  explicit Hasher(const EVP_MD* digest) : digest_(digest), context_(EVP_MD_CTX_new()) {
    if (!context_) throw std::bad_alloc();
  }
  size_t Size() const { return static_cast<size_t>(EVP_MD_get_size(digest_)); }

  Secret operator()(std::initializer_list<ByteSpan> parts) {
    Secret out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    bool ok = EVP_DigestInit_ex(context_.get(), digest_, nullptr) == 1;
    for (ByteSpan part : parts) ok = ok && EVP_DigestUpdate(context_.get(), part.data(), part.size()) == 1;
    ok = ok && EVP_DigestFinal_ex(context_.get(), out.data(), &length) == 1;
    if (!ok) throw EngineException("The hash of the encryption failed");
    out.resize(length);
    return out;
  }

  // H(salt + password), then `spinCount` times H(iteration + H).
  Secret PasswordHash(ByteSpan salt, std::u16string_view password, int64_t spinCount) {
    Secret hash = (*this)({salt, Utf16LittleEndian<Secret>(password)});
    // Up to ten million rounds: each hashes into the same buffer instead of a new vector.
    uint8_t iteration[4];
    unsigned length = 0;
    for (int64_t i = 0; i < spinCount; ++i) {
      for (int b = 0; b < 4; ++b) iteration[b] = static_cast<uint8_t>(static_cast<uint32_t>(i) >> (8 * b));
      if (EVP_DigestInit_ex(context_.get(), digest_, nullptr) != 1 ||
          EVP_DigestUpdate(context_.get(), iteration, 4) != 1 ||
          EVP_DigestUpdate(context_.get(), hash.data(), hash.size()) != 1 ||
          EVP_DigestFinal_ex(context_.get(), hash.data(), &length) != 1)
        throw EngineException("The hash of the encryption failed");
    }
    return hash;
  }

 private:
  const EVP_MD* digest_;
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context_;
};

const EVP_CIPHER* Aes(size_t keyBytes, bool chained) {
  switch (keyBytes) {
    case 16:
      return chained ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24:
      return chained ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32:
      return chained ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

// AES over whole blocks (a trailing part block is left out); no padding is added or taken off.
template <typename Buffer = Bytes>
Buffer Crypt(ByteSpan key, ByteSpan iv, ByteSpan data, bool encrypt) {
  const EVP_CIPHER* cipher = Aes(key.size(), !iv.empty());
  if (!cipher) Unsupported();
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  if (!context) throw std::bad_alloc();
  const size_t length = data.size() / 16 * 16;
  Buffer out(length + 16);
  int written = 0;
  int finished = 0;
  const bool ok = EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                                    encrypt ? 1 : 0) == 1 &&
                  EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
                  EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(length)) == 1 &&
                  EVP_CipherFinal_ex(context.get(), out.data() + written, &finished) == 1;
  if (!ok) throw EngineException("The cipher of the encryption failed");
  out.resize(static_cast<size_t>(written + finished));
  return out;
}

// What is encrypted here may be a key: the padded copy is wiped too.
Bytes EncryptPadded(ByteSpan key, ByteSpan iv, ByteSpan data) {
  Secret padded(data.begin(), data.end());
  padded.resize((padded.size() + 15) / 16 * 16, 0);
  return Crypt(key, iv, padded, true);
}

Bytes Hmac(const EVP_MD* digest, ByteSpan key, ByteSpan data) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned length = 0;
  if (!HMAC(digest, key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &length))
    throw EngineException("The integrity check of the encryption failed");
  out.resize(length);
  return out;
}

bool SameBytes(ByteSpan a, ByteSpan b) { return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

// The package size the stream declares, checked against what it holds.
uint64_t DeclaredSize(ByteSpan stream) {
  const uint64_t size = ReadLittleEndian(stream, 0, 8);
  if (size > stream.size() - 8) Damaged();
  return size;
}

bool IsAesKeySize(int64_t bits) {
  return bits == 128 || bits == 192 || bits == 256;
}

std::string KeySizeOutOfBounds(int64_t bits) {
  return "a key of " + std::to_string(bits) + " bits (AES keys have 128, 192 or 256)";
}

// One way of turning a password into the package key and the key into the package.
class KeyScheme {
 public:
  virtual ~KeyScheme() = default;
  // The package key, or none when the password does not fit.
  virtual std::optional<Secret> KeyFor(std::u16string_view password) const = 0;
  virtual Bytes DecryptPackage(ByteSpan stream, ByteSpan key) const = 0;
};

// The older scheme: SHA-1 spun 50000 times, AES in electronic-codebook mode over the whole package.
class StandardScheme final : public KeyScheme {
 public:
  explicit StandardScheme(ByteSpan info) {
    const uint32_t flags = ReadU32(info, 4);
    const uint32_t headerSize = ReadU32(info, 8);
    constexpr uint32_t fCryptoApi = 0x04, fExternal = 0x10, fAes = 0x20;
    if ((flags & fExternal) || !(flags & fCryptoApi) || !(flags & fAes)) Unsupported();
    const size_t header = 12;
    const uint32_t algorithm = ReadU32(info, header + 8);
    const uint32_t hashAlgorithm = ReadU32(info, header + 12);
    const uint32_t keyBits = ReadU32(info, header + 16);
    if ((algorithm != 0 && algorithm != 0x660E && algorithm != 0x660F && algorithm != 0x6610) ||
        (hashAlgorithm != 0 && hashAlgorithm != 0x8004))
      Unsupported();
    if (!IsAesKeySize(keyBits)) Unsupported(KeySizeOutOfBounds(keyBits));
    keyBytes_ = keyBits / 8;
    if (headerSize > info.size()) Damaged();
    const size_t verifier = header + headerSize;
    const uint32_t saltSize = ReadU32(info, verifier);
    if (saltSize != 16) Damaged();
    ReadLittleEndian(info, verifier + 4 + 16 + 16 + 4 + 32 - 1, 1);  // the whole verifier is there
    salt_.assign(info.begin() + verifier + 4, info.begin() + verifier + 20);
    encryptedVerifier_.assign(info.begin() + verifier + 20, info.begin() + verifier + 36);
    encryptedVerifierHash_.assign(info.begin() + verifier + 40, info.begin() + verifier + 72);
  }

  std::optional<Secret> KeyFor(std::u16string_view password) const override {
    Hasher sha1(EVP_sha1());
    const Secret hash = sha1.PasswordHash(salt_, password, kStandardSpinCount);
    const Secret final = sha1({hash, LittleEndian32(0)});
    Secret inner(64, 0x36), outer(64, 0x5c);
    for (size_t i = 0; i < final.size(); ++i) {
      inner[i] ^= final[i];
      outer[i] ^= final[i];
    }
    Secret key = sha1({inner});
    const Secret second = sha1({outer});
    key.insert(key.end(), second.begin(), second.end());
    key.resize(keyBytes_);
    const Secret verifier = Crypt<Secret>(key, {}, encryptedVerifier_, false);
    Secret verifierHash = Crypt<Secret>(key, {}, encryptedVerifierHash_, false);
    verifierHash.resize(20);
    if (!SameBytes(sha1({verifier}), verifierHash)) return std::nullopt;
    return key;
  }

  Bytes DecryptPackage(ByteSpan stream, ByteSpan key) const override {
    const uint64_t size = DeclaredSize(stream);
    Bytes package = Crypt(key, {}, stream.subspan(8), false);
    if (package.size() < size) Damaged();
    package.resize(size);
    return package;
  }

 private:
  size_t keyBytes_ = 16;
  Bytes salt_, encryptedVerifier_, encryptedVerifierHash_;
};

// Cipher and hash of one key level as the XML describes them.
struct AgileParameters {
  const EVP_MD* digest = nullptr;
  size_t keyBytes = 0;
  size_t blockBytes = 0;
  Bytes salt;
};

const EVP_MD* DigestNamed(std::string_view name) {
  if (name == "SHA1" || name == "SHA-1") return EVP_sha1();
  if (name == "SHA256") return EVP_sha256();
  if (name == "SHA384") return EVP_sha384();
  if (name == "SHA512") return EVP_sha512();
  if (name == "MD5") return EVP_md5();
  return nullptr;
}

int64_t NumberAttribute(const XmlReader& reader, std::string_view name) {
  auto text = reader.Attribute(name, XmlNamespace::None);
  if (!text || text->empty() || text->size() > 12) Damaged();
  int64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') Damaged();
    value = value * 10 + (c - '0');
  }
  return value;
}

Bytes Base64Attribute(const XmlReader& reader, std::string_view name) {
  auto text = reader.Attribute(name, XmlNamespace::None);
  auto bytes = text ? DecodeBase64(*text) : std::nullopt;
  if (!bytes || bytes->empty()) Damaged();
  return *bytes;
}

AgileParameters ReadParameters(const XmlReader& reader) {
  AgileParameters parameters;
  auto cipher = reader.Attribute("cipherAlgorithm", XmlNamespace::None);
  auto chaining = reader.Attribute("cipherChaining", XmlNamespace::None);
  auto hash = reader.Attribute("hashAlgorithm", XmlNamespace::None);
  if (!cipher || *cipher != "AES" || !chaining || *chaining != "ChainingModeCBC" || !hash) Unsupported();
  parameters.digest = DigestNamed(*hash);
  if (!parameters.digest) Unsupported();
  const int64_t keyBits = NumberAttribute(reader, "keyBits");
  if (!IsAesKeySize(keyBits)) Unsupported(KeySizeOutOfBounds(keyBits));
  parameters.keyBytes = static_cast<size_t>(keyBits / 8);
  const int64_t blockBytes = NumberAttribute(reader, "blockSize");
  if (blockBytes != 16)
    Unsupported("a block of " + std::to_string(blockBytes) + " bytes (AES blocks have 16)");
  parameters.blockBytes = static_cast<size_t>(blockBytes);
  if (NumberAttribute(reader, "hashSize") != EVP_MD_get_size(parameters.digest)) Damaged();
  parameters.salt = Base64Attribute(reader, "saltValue");
  return parameters;
}

// The XML-described scheme: a password key encryptor guards a random package key; the package is
// AES-CBC in 4096-byte segments, each with its own initialisation vector, and an HMAC of the
// encrypted stream proves it unchanged.
class AgileScheme final : public KeyScheme {
 public:
  explicit AgileScheme(ByteSpan xml) {
    XmlReader reader(xml);
    bool keyData = false, passwordKey = false, inPasswordEncryptor = false;
    while (reader.Read()) {
      if (reader.NodeType() != XmlNodeType::Element) continue;
      const std::string_view name = reader.LocalName();
      if (name == "keyData") {
        data_ = ReadParameters(reader);
        keyData = true;
      } else if (name == "dataIntegrity") {
        encryptedHmacKey_ = Base64Attribute(reader, "encryptedHmacKey");
        encryptedHmacValue_ = Base64Attribute(reader, "encryptedHmacValue");
      } else if (name == "keyEncryptor") {
        auto uri = reader.Attribute("uri", XmlNamespace::None);
        inPasswordEncryptor = uri && uri->ends_with("/keyEncryptor/password");
      } else if (name == "encryptedKey" && inPasswordEncryptor && !passwordKey) {
        password_ = ReadParameters(reader);
        spinCount_ = NumberAttribute(reader, "spinCount");
        if (spinCount_ > kMaxSpinCount)
          Unsupported("a spin count of " + std::to_string(spinCount_) + " (at most " +
                      std::to_string(kMaxSpinCount) + " are allowed)");
        encryptedVerifierInput_ = Base64Attribute(reader, "encryptedVerifierHashInput");
        encryptedVerifierHash_ = Base64Attribute(reader, "encryptedVerifierHashValue");
        encryptedKeyValue_ = Base64Attribute(reader, "encryptedKeyValue");
        passwordKey = true;
      }
    }
    if (!keyData) Damaged();
    // Without the HMAC nothing proves the encrypted data unchanged, and CBC lets whoever holds the
    // file alter blocks of it without the password.
    if (encryptedHmacKey_.empty()) Damaged();
    // Encrypted for certificates only: no password can open it.
    if (!passwordKey) Unsupported();
  }

  std::optional<Secret> KeyFor(std::u16string_view password) const override {
    Hasher hasher(password_.digest);
    const Secret hash = hasher.PasswordHash(password_.salt, password, spinCount_);
    auto keyFor = [&](ByteSpan block) { return FitTo(hasher({hash, block}), password_.keyBytes, 0x36); };
    const Bytes iv = FitTo(password_.salt, password_.blockBytes, 0x36);
    Secret input = Crypt<Secret>(keyFor(kVerifierInputBlock), iv, encryptedVerifierInput_, false);
    input.resize(std::min(input.size(), password_.salt.size()));
    Secret expected = Crypt<Secret>(keyFor(kVerifierHashBlock), iv, encryptedVerifierHash_, false);
    if (expected.size() < hasher.Size()) return std::nullopt;
    expected.resize(hasher.Size());
    if (!SameBytes(hasher({input}), expected)) return std::nullopt;
    Secret key = Crypt<Secret>(keyFor(kKeyValueBlock), iv, encryptedKeyValue_, false);
    if (key.size() < data_.keyBytes) Damaged();
    key.resize(data_.keyBytes);
    return key;
  }

  Bytes DecryptPackage(ByteSpan stream, ByteSpan key) const override {
    const uint64_t size = DeclaredSize(stream);
    Hasher hasher(data_.digest);
    auto secret = [&](ByteSpan block, const Bytes& encrypted) {
      Secret value =
          Crypt<Secret>(key, FitTo(hasher({data_.salt, block}), data_.blockBytes, 0x36), encrypted, false);
      if (value.size() < hasher.Size()) Damaged();
      value.resize(hasher.Size());
      return value;
    };
    const Secret hmacKey = secret(kIntegrityKeyBlock, encryptedHmacKey_);
    const Secret hmacValue = secret(kIntegrityValueBlock, encryptedHmacValue_);
    if (!SameBytes(Hmac(data_.digest, hmacKey, stream), hmacValue)) Damaged();
    Bytes package;
    package.reserve(size + kSegmentBytes);
    ByteSpan rest = stream.subspan(8);
    for (uint32_t segment = 0; package.size() < size && !rest.empty(); ++segment) {
      const ByteSpan piece = rest.first(std::min(rest.size(), kSegmentBytes));
      const Secret iv = FitTo(hasher({data_.salt, LittleEndian32(segment)}), data_.blockBytes, 0x36);
      const Bytes plain = Crypt(key, iv, piece, false);
      package.insert(package.end(), plain.begin(), plain.end());
      rest = rest.subspan(piece.size());
    }
    if (package.size() < size) Damaged();
    package.resize(size);
    return package;
  }

 private:
  AgileParameters data_, password_;
  int64_t spinCount_ = 0;
  Bytes encryptedVerifierInput_, encryptedVerifierHash_, encryptedKeyValue_;
  Bytes encryptedHmacKey_, encryptedHmacValue_;
};

// Directory entries name their streams in UTF-16LE.
bool NamesKeyData(ByteSpan bytes) {
  static const Bytes name = Utf16LittleEndian(u"EncryptionInfo");
  return std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) != bytes.end();
}

std::unique_ptr<KeyScheme> ReadScheme(ByteSpan info) {
  const uint16_t major = ReadU16(info, 0);
  const uint16_t minor = ReadU16(info, 2);
  if (major == 4 && minor == 4) {
    if (ReadU32(info, 4) != 0x40) Unsupported();
    return std::make_unique<AgileScheme>(info.subspan(8));
  }
  if ((major == 2 || major == 3 || major == 4) && minor == 2) return std::make_unique<StandardScheme>(info);
  Unsupported();
}

// A length-prefixed UTF-16 string padded to four bytes, as the data-space streams store names.
void AppendPaddedName(Bytes& out, std::u16string_view name) {
  const Bytes text = Utf16LittleEndian(name);
  AppendLittleEndian(out, text.size(), 4);
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() % 4) out.push_back(0);
}

void AppendVersions(Bytes& out) {
  for (int i = 0; i < 3; ++i) AppendLittleEndian(out, 1, 4);  // reader, updater, writer 1.0
}

// The streams that tell readers the package is behind the encryption transform.
void AddDataSpaces(platform::CompoundFileWriter& file) {
  Bytes version;
  AppendPaddedName(version, u"Microsoft.Container.DataSpaces");
  AppendVersions(version);
  file.AddStream("\x06" "DataSpaces/Version", version);

  Bytes entry;
  AppendLittleEndian(entry, 1, 4);  // one reference component
  AppendLittleEndian(entry, 0, 4);  // a stream
  AppendPaddedName(entry, u"EncryptedPackage");
  AppendPaddedName(entry, u"StrongEncryptionDataSpace");
  Bytes map = {8, 0, 0, 0, 1, 0, 0, 0};
  AppendLittleEndian(map, entry.size() + 4, 4);
  map.insert(map.end(), entry.begin(), entry.end());
  file.AddStream("\x06" "DataSpaces/DataSpaceMap", map);

  Bytes definition = {8, 0, 0, 0, 1, 0, 0, 0};
  AppendPaddedName(definition, u"StrongEncryptionTransform");
  file.AddStream("\x06" "DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace", definition);

  Bytes transform;
  AppendLittleEndian(transform, 0, 4);  // header length, filled in below
  AppendLittleEndian(transform, 1, 4);  // a transform of the package
  AppendPaddedName(transform, u"{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
  const size_t headerLength = transform.size();
  for (size_t i = 0; i < 4; ++i) transform[i] = static_cast<uint8_t>(headerLength >> (8 * i));
  AppendPaddedName(transform, u"Microsoft.Container.EncryptionTransform");
  AppendVersions(transform);
  AppendLittleEndian(transform, 0, 4);  // no encryption name
  AppendLittleEndian(transform, 0, 4);  // block size
  AppendLittleEndian(transform, 0, 4);  // cipher mode
  AppendLittleEndian(transform, 4, 4);  // reserved
  file.AddStream("\x06" "DataSpaces/TransformInfo/StrongEncryptionTransform/\x06" "Primary", transform);
}

std::string ParametersXml(size_t saltBytes, const Bytes& salt) {
  return "saltSize=\"" + std::to_string(saltBytes) +
         "\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
         "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" saltValue=\"" +
         EncodeBase64(salt) + "\"";
}

}  // namespace

bool OLECryptoContainer::IsEncryptedPackage(std::span<const uint8_t> bytes) noexcept {
  if (!platform::HasCompoundFileSignature(bytes)) return false;
  try {
    return platform::CompoundFileReader(bytes).HasStream("EncryptionInfo");
  } catch (...) {
    return false;
  }
}

std::optional<DecryptedPackage> OLECryptoContainer::Decrypt(std::span<const uint8_t> bytes, int32_t tryCount,
                                                            const PasswordQuery& query) {
  if (!platform::HasCompoundFileSignature(bytes)) return std::nullopt;
  std::unique_ptr<platform::CompoundFileReader> file;
  try {
    file = std::make_unique<platform::CompoundFileReader>(bytes);
  } catch (const platform::CompoundFileError&) {
  }
  std::optional<Bytes> info, stream;
  try {
    if (file) info = file->ReadStream("EncryptionInfo", kMaxInfoBytes);
    if (info) stream = file->ReadStream("EncryptedPackage", kMaxPackageBytes);
  } catch (const platform::CompoundFileError&) {
    Damaged();
  }
  if (!info) {
    // A directory too damaged to read may still name the key data: then the file is an encrypted
    // package cut short, not some other file.
    if (NamesKeyData(bytes)) Damaged();
    return std::nullopt;
  }
  if (!stream) Damaged();
  const std::unique_ptr<KeyScheme> scheme = ReadScheme(*info);
  auto open = [&](std::u16string_view password) -> std::optional<DecryptedPackage> {
    const std::optional<Secret> key = scheme->KeyFor(password);
    if (!key) return std::nullopt;
    return DecryptedPackage{scheme->DecryptPackage(*stream, *key), std::u16string(password)};
  };
  if (auto opened = open(DefaultPassword)) return opened;
  bool asked = false;
  for (int32_t attempt = 1; query && attempt <= std::max(tryCount, 1); ++attempt) {
    std::optional<std::u16string> password = query(attempt);
    if (!password) break;
    // The answer is wiped once tried, whether it opened the package (which keeps its own copy) or not.
    struct WipeAnswer {
      std::u16string& text;
      ~WipeAnswer() { platform::Cleanse(text.data(), text.size() * sizeof(char16_t)); }
    } wipe{*password};
    asked = true;
    if (auto opened = open(*password)) return opened;
  }
  throw EncryptedFileException(asked ? EncryptedFileException::Reason::WrongPassword
                                     : EncryptedFileException::Reason::PasswordRequired);
}

std::vector<uint8_t> OLECryptoContainer::Encrypt(std::span<const uint8_t> package, std::u16string_view password) {
  constexpr int64_t spinCount = 100'000;
  const Bytes dataSalt = RandomBytes(16), passwordSalt = RandomBytes(16);
  const Secret key = RandomBytes<Secret>(32);
  const Secret verifierInput = RandomBytes<Secret>(16);
  const Secret hmacKey = RandomBytes<Secret>(64);
  Hasher sha512(EVP_sha512());

  Bytes stream;
  stream.reserve(package.size() + 8 + 16);
  AppendLittleEndian(stream, package.size(), 8);
  for (uint32_t segment = 0; static_cast<size_t>(segment) * kSegmentBytes < package.size(); ++segment) {
    const ByteSpan piece = package.subspan(segment * kSegmentBytes, std::min(kSegmentBytes, package.size() - segment * kSegmentBytes));
    const Bytes encrypted = EncryptPadded(key, FitTo(sha512({dataSalt, LittleEndian32(segment)}), 16, 0x36), piece);
    stream.insert(stream.end(), encrypted.begin(), encrypted.end());
  }

  const Secret hash = sha512.PasswordHash(passwordSalt, password, spinCount);
  auto keyFor = [&](ByteSpan block) { return FitTo(sha512({hash, block}), 32, 0x36); };
  const Bytes encryptedVerifierInput = EncryptPadded(keyFor(kVerifierInputBlock), passwordSalt, verifierInput);
  const Bytes encryptedVerifierHash = EncryptPadded(keyFor(kVerifierHashBlock), passwordSalt, sha512({verifierInput}));
  const Bytes encryptedKey = EncryptPadded(keyFor(kKeyValueBlock), passwordSalt, key);
  const Bytes encryptedHmacKey = EncryptPadded(key, FitTo(sha512({dataSalt, kIntegrityKeyBlock}), 16, 0x36), hmacKey);
  const Bytes encryptedHmacValue = EncryptPadded(
      key, FitTo(sha512({dataSalt, kIntegrityValueBlock}), 16, 0x36), Hmac(EVP_sha512(), hmacKey, stream));

  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
      "<keyData " + ParametersXml(16, dataSalt) + "/>"
      "<dataIntegrity encryptedHmacKey=\"" + EncodeBase64(encryptedHmacKey) + "\" encryptedHmacValue=\"" +
      EncodeBase64(encryptedHmacValue) + "\"/>"
      "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
      "<p:encryptedKey spinCount=\"" + std::to_string(spinCount) + "\" " + ParametersXml(16, passwordSalt) +
      " encryptedVerifierHashInput=\"" + EncodeBase64(encryptedVerifierInput) +
      "\" encryptedVerifierHashValue=\"" + EncodeBase64(encryptedVerifierHash) +
      "\" encryptedKeyValue=\"" + EncodeBase64(encryptedKey) + "\"/>"
      "</keyEncryptor></keyEncryptors></encryption>";
  Bytes info = {4, 0, 4, 0, 0x40, 0, 0, 0};
  info.insert(info.end(), xml.begin(), xml.end());

  platform::CompoundFileWriter file;
  AddDataSpaces(file);
  file.AddStream("EncryptionInfo", info);
  file.AddStream("EncryptedPackage", stream);
  return file.Finish();
}

}  // namespace zeda::docx
