// The numbering properties of one list level: how its number is counted and written. Shared through
// a cache like every formatting record; levels refer to it by index.
#pragma once

#include <cstdint>
#include <string>

#include "model/formatting/UniqueItemsCache.h"
#include "model/numbering/NumberingFormat.h"

namespace zeda {

enum class ListNumberAlignment : uint8_t { Left, Center, Right };

class ListLevelInfo {
 public:
  static ListLevelInfo CreateDefault() { return ListLevelInfo(); }

  int32_t Start() const noexcept { return start_; }
  // A negative start raises the validation message naming "Start".
  void SetStart(int32_t value);
  NumberingFormat Format() const noexcept { return format_; }
  void SetFormat(NumberingFormat value) noexcept { format_ = value; }
  ListNumberAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(ListNumberAlignment value) noexcept { alignment_ = value; }
  // Legal numbering: the numbers of every level written in decimal.
  bool ConvertPreviousLevelNumberingToDecimal() const noexcept { return convertPreviousLevelNumberingToDecimal_; }
  void SetConvertPreviousLevelNumberingToDecimal(bool value) noexcept { convertPreviousLevelNumberingToDecimal_ = value; }
  // The character after the number; 0 for none.
  char16_t Separator() const noexcept { return separator_; }
  void SetSeparator(char16_t value) noexcept { separator_ = value; }
  bool SuppressRestart() const noexcept { return suppressRestart_; }
  void SetSuppressRestart(bool value) noexcept { suppressRestart_ = value; }
  bool SuppressBulletResize() const noexcept { return suppressBulletResize_; }
  void SetSuppressBulletResize(bool value) noexcept { suppressBulletResize_ = value; }
  // "%0:s." and the like: level i's number text stands for "%i:s".
  const std::u16string& DisplayFormatString() const noexcept { return displayFormatString_; }
  void SetDisplayFormatString(std::u16string value) { displayFormatString_ = std::move(value); }
  // Level k restarts when level k - RelativeRestartLevel - 1 advances. A negative value raises the
  // validation message naming "RestartLevel".
  int32_t RelativeRestartLevel() const noexcept { return relativeRestartLevel_; }
  void SetRelativeRestartLevel(int32_t value);
  int32_t TemplateCode() const noexcept { return templateCode_; }
  bool HasTemplateCode() const noexcept { return templateCode_ != 0; }
  void SetTemplateCode(int32_t value) noexcept { templateCode_ = value; }
  int32_t OriginalLeftIndent() const noexcept { return originalLeftIndent_; }
  void SetOriginalLeftIndent(int32_t value) noexcept { originalLeftIndent_ = value; }
  bool Legacy() const noexcept { return legacy_; }
  void SetLegacy(bool value) noexcept { legacy_ = value; }
  int32_t LegacySpace() const noexcept { return legacySpace_; }
  void SetLegacySpace(int32_t value) noexcept { legacySpace_ = value; }
  int32_t LegacyIndent() const noexcept { return legacyIndent_; }
  void SetLegacyIndent(int32_t value) noexcept { legacyIndent_ = value; }

  bool operator==(const ListLevelInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  int32_t start_ = 1;
  NumberingFormat format_ = NumberingFormat::Decimal;
  ListNumberAlignment alignment_ = ListNumberAlignment::Left;
  bool convertPreviousLevelNumberingToDecimal_ = false;
  char16_t separator_ = u'\t';
  bool suppressRestart_ = false;
  bool suppressBulletResize_ = false;
  std::u16string displayFormatString_ = u"%0:s.";
  int32_t relativeRestartLevel_ = 0;
  int32_t templateCode_ = 0;
  int32_t originalLeftIndent_ = 0;
  bool legacy_ = false;
  int32_t legacySpace_ = 0;
  int32_t legacyIndent_ = 0;
};

class ListLevelInfoCache : public UniqueItemsCache<ListLevelInfo> {
 public:
  ListLevelInfoCache() : UniqueItemsCache(ListLevelInfo::CreateDefault()) {}
};

}  // namespace zeda
