// Document protection and range editing permissions: the cached records, the undoable property
// objects over them, and who the current user is.
//
// Protection is one record per document; permissions are intervals of a piece table, each naming
// the user or the group it grants editing to through a cached record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/core/ChangeActions.h"
#include "model/formatting/PropertyObjects.h"
#include "model/formatting/UniqueItemsCache.h"

namespace zeda {

class DocumentModel;
class PieceTable;
class RangePermission;

enum class DocumentProtectionType : uint8_t { None = 0, ReadOnly = 1 };

// The algorithm identifiers of the protection settings in stored files.
enum class HashAlgorithmType : uint8_t {
  None = 0,
  MD2 = 1,
  MD4 = 2,
  MD5 = 3,
  SHA1 = 4,
  MAC = 5,
  Ripemd = 6,
  Ripemd160 = 7,
  Reserved1 = 8,
  HMAC = 9,
  Reserved2 = 10,
  Reserved3 = 11,
  SHA256 = 12,
  SHA384 = 13,
  SHA512 = 14,
};

class DocumentProtectionInfo {
 public:
  bool EnforceProtection() const noexcept { return enforceProtection_; }
  void SetEnforceProtection(bool value) noexcept { enforceProtection_ = value; }
  DocumentProtectionType ProtectionType() const noexcept { return protectionType_; }
  void SetProtectionType(DocumentProtectionType value) noexcept { protectionType_ = value; }
  HashAlgorithmType HashAlgorithm() const noexcept { return hashAlgorithmType_; }
  void SetHashAlgorithm(HashAlgorithmType value) noexcept { hashAlgorithmType_ = value; }
  uint32_t HashIterationCount() const noexcept { return hashIterationCount_; }
  void SetHashIterationCount(uint32_t value) noexcept { hashIterationCount_ = value; }
  const std::vector<uint8_t>& PasswordHash() const noexcept { return passwordHash_; }
  void SetPasswordHash(std::vector<uint8_t> value) { passwordHash_ = std::move(value); }
  // The salt.
  const std::vector<uint8_t>& PasswordPrefix() const noexcept { return passwordPrefix_; }
  void SetPasswordPrefix(std::vector<uint8_t> value) { passwordPrefix_ = std::move(value); }
  const std::vector<uint8_t>& Word2003PasswordHash() const noexcept { return word2003PasswordHash_; }
  void SetWord2003PasswordHash(std::vector<uint8_t> value) { word2003PasswordHash_ = std::move(value); }
  const std::vector<uint8_t>& OpenOfficePasswordHash() const noexcept { return openOfficePasswordHash_; }
  void SetOpenOfficePasswordHash(std::vector<uint8_t> value) { openOfficePasswordHash_ = std::move(value); }

  bool operator==(const DocumentProtectionInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  bool enforceProtection_ = false;
  DocumentProtectionType protectionType_ = DocumentProtectionType::None;
  HashAlgorithmType hashAlgorithmType_ = HashAlgorithmType::None;
  uint32_t hashIterationCount_ = 0;
  std::vector<uint8_t> passwordHash_;
  std::vector<uint8_t> passwordPrefix_;
  std::vector<uint8_t> word2003PasswordHash_;
  std::vector<uint8_t> openOfficePasswordHash_;
};

// Whom a range permission grants editing: a user, a group, or both.
class RangePermissionInfo {
 public:
  RangePermissionInfo() = default;
  RangePermissionInfo(std::u16string userName, std::u16string group)
      : userName_(std::move(userName)), group_(std::move(group)) {}
  const std::u16string& UserName() const noexcept { return userName_; }
  void SetUserName(std::u16string value) { userName_ = std::move(value); }
  const std::u16string& Group() const noexcept { return group_; }
  void SetGroup(std::u16string value) { group_ = std::move(value); }

  bool operator==(const RangePermissionInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  std::u16string userName_;
  std::u16string group_;
};

// Item 0: protection off, no hashes.
class DocumentProtectionInfoCache : public UniqueItemsCache<DocumentProtectionInfo> {
 public:
  DocumentProtectionInfoCache() : UniqueItemsCache(DocumentProtectionInfo()) {}
};

// Item 0: nobody.
class RangePermissionInfoCache : public UniqueItemsCache<RangePermissionInfo> {
 public:
  RangePermissionInfoCache() : UniqueItemsCache(RangePermissionInfo()) {}
};

// The group every user belongs to.
inline constexpr std::u16string_view EveryoneGroupName = u"Everyone";

// Who is editing, for the permission checks. All empty by default: only permissions for everyone
// apply then.
struct AuthenticationOptions {
  std::u16string userName;
  std::u16string group;
  std::u16string eMail;
  std::u16string password;
};

enum class RangePermissionVisibility : uint8_t { Auto, Visible, Hidden };

// How the view shows permitted ranges (ARGB colours).
struct RangePermissionOptions {
  RangePermissionVisibility visibility = RangePermissionVisibility::Auto;
  uint32_t color = 0xFF7F7F7F;
  uint32_t highlightColor = 0xFFFFFED5;
  uint32_t bracketsColor = 0xFF7F7F7F;
  uint32_t highlightBracketsColor = 0xFFA4A000;
};

// ---- property objects ----------------------------------------------------------------------------

// The document's protection slot: a change concerns the whole document.
class DocumentProtectionPropertiesOwner final : public IPropertiesOwner {
 public:
  explicit DocumentProtectionPropertiesOwner(DocumentModel* documentModel) noexcept : documentModel_(documentModel) {}
  DocumentModel* GetDocumentModel() const override { return documentModel_; }
  PieceTable* GetPieceTable() const override;
  int32_t GetPropertiesIndex() const override;
  void SetPropertiesIndex(int32_t index) override;
  void ApplyChanges(DocumentModelChangeActions actions) override;
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<DocumentProtectionPropertiesOwner>(documentModel_);
  }

 private:
  DocumentModel* documentModel_;
};

// One kind of change: every protection change redoes the same work.
enum class DocumentProtectionChangeType : uint8_t { Protection };
DocumentModelChangeActions ChangeActionsFor(DocumentProtectionChangeType) noexcept;

struct DocumentProtectionPropertiesTraits {
  using Formatting = DocumentProtectionInfo;
  using ChangeType = DocumentProtectionChangeType;
  static constexpr ChangeType BatchChange = ChangeType::Protection;
  static Formatting GetItem(DocumentModel& model, int32_t index);
  static int32_t GetItemIndex(DocumentModel& model, const Formatting& formatting);
  static bool Allowed(const DocumentModel&) { return true; }
};

class DocumentProtectionProperties : public IndexBasedProperties<DocumentProtectionPropertiesTraits> {
 public:
  using IndexBasedProperties::IndexBasedProperties;

  // The record in the cache, or the pending one inside an update.
  const DocumentProtectionInfo& Info() const;

  bool GetEnforceProtection() const { return Info().EnforceProtection(); }
  void SetEnforceProtection(bool value);
  DocumentProtectionType GetProtectionType() const { return Info().ProtectionType(); }
  void SetProtectionType(DocumentProtectionType value);
  HashAlgorithmType GetHashAlgorithmType() const { return Info().HashAlgorithm(); }
  void SetHashAlgorithmType(HashAlgorithmType value);
  uint32_t GetHashIterationCount() const { return Info().HashIterationCount(); }
  void SetHashIterationCount(uint32_t value);
  const std::vector<uint8_t>& GetPasswordHash() const { return Info().PasswordHash(); }
  void SetPasswordHash(std::vector<uint8_t> value);
  const std::vector<uint8_t>& GetPasswordPrefix() const { return Info().PasswordPrefix(); }
  void SetPasswordPrefix(std::vector<uint8_t> value);
  const std::vector<uint8_t>& GetWord2003PasswordHash() const { return Info().Word2003PasswordHash(); }
  void SetWord2003PasswordHash(std::vector<uint8_t> value);
  const std::vector<uint8_t>& GetOpenOfficePasswordHash() const { return Info().OpenOfficePasswordHash(); }
  void SetOpenOfficePasswordHash(std::vector<uint8_t> value);
};

// A permission's slot, found through its piece table, as an undo finds it: the history items that
// replace permissions keep the same objects across undo and redo.
class RangePermissionPropertiesOwner final : public IPropertiesOwner {
 public:
  RangePermissionPropertiesOwner(PieceTable* pieceTable, RangePermission* permission) noexcept
      : pieceTable_(pieceTable), permission_(permission) {}
  DocumentModel* GetDocumentModel() const override;
  PieceTable* GetPieceTable() const override { return pieceTable_; }
  int32_t GetPropertiesIndex() const override;
  void SetPropertiesIndex(int32_t index) override;
  void ApplyChanges(DocumentModelChangeActions actions) override;
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<RangePermissionPropertiesOwner>(pieceTable_, permission_);
  }

 private:
  PieceTable* pieceTable_;
  RangePermission* permission_;
};

enum class RangePermissionChangeType : uint8_t { Permission };
DocumentModelChangeActions ChangeActionsFor(RangePermissionChangeType) noexcept;

struct RangePermissionPropertiesTraits {
  using Formatting = RangePermissionInfo;
  using ChangeType = RangePermissionChangeType;
  static constexpr ChangeType BatchChange = ChangeType::Permission;
  static Formatting GetItem(DocumentModel& model, int32_t index);
  static int32_t GetItemIndex(DocumentModel& model, const Formatting& formatting);
  static bool Allowed(const DocumentModel&) { return true; }
};

class RangePermissionProperties : public IndexBasedProperties<RangePermissionPropertiesTraits> {
 public:
  using IndexBasedProperties::IndexBasedProperties;
  RangePermissionProperties(PieceTable* pieceTable, RangePermission* permission)
      : IndexBasedProperties(std::make_unique<RangePermissionPropertiesOwner>(pieceTable, permission)) {}

  const RangePermissionInfo& Info() const;
  const std::u16string& GetUserName() const { return Info().UserName(); }
  void SetUserName(std::u16string value);
  const std::u16string& GetGroup() const { return Info().Group(); }
  void SetGroup(std::u16string value);
};

// Case-insensitive comparison of user and group names (simple case folding of each code unit).
bool NamesEqualIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept;

// Whether a permission's record grants editing to the user the options describe: the user name or
// the e-mail is the permission's user, or the permission is for everyone, or for the user's group.
bool IsPermissionGranted(const RangePermissionInfo& permission, const AuthenticationOptions& user) noexcept;

// The password a writer that can encrypt protects the saved file with; empty when the file is
// saved in the clear. Setting it is not an edit: no history, no modified state.
class DocumentEncryptionProperties {
 public:
  const std::u16string& Password() const noexcept { return password_; }
  void SetPassword(std::u16string value) { password_ = std::move(value); }
  bool IsEncrypted() const noexcept { return !password_.empty(); }
  // How often an encrypted file being opened asks for its password before giving up.
  int32_t TryCount() const noexcept { return tryCount_; }
  void SetTryCount(int32_t value) noexcept { tryCount_ = value < 1 ? 1 : value; }

 private:
  std::u16string password_;
  int32_t tryCount_ = 1;
};

// Asked while an encrypted file is opened: the handler sets `password` and clears `cancel`.
struct EncryptionPasswordQueryEventArgs {
  int32_t attempt = 1;  // 1 for the first question; more after a wrong password
  std::u16string password;
  bool cancel = true;
};

}  // namespace zeda
