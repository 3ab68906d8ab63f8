// Character formatting: the info record with the values, the use mask saying which of them a record
// sets, the (info, mask) formatting record, and the merged pair built while resolving a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/core/ChangeActions.h"

namespace zeda {

enum class UnderlineType : uint8_t {
  None = 0,
  Single = 1,
  Dotted = 2,
  Dashed = 3,
  DashDotted = 4,
  DashDotDotted = 5,
  Double = 6,
  HeavyWave = 7,
  LongDashed = 8,
  ThickSingle = 9,
  ThickDotted = 10,
  ThickDashed = 11,
  ThickDashDotted = 12,
  ThickDashDotDotted = 13,
  ThickLongDashed = 14,
  DoubleWave = 15,
  Wave = 16,
  DashSmallGap = 17,
};
constexpr int32_t UnderlineTypeCount = 18;

enum class StrikeoutType : uint8_t { None = 0, Single = 1, Double = 2 };
constexpr int32_t StrikeoutTypeCount = 3;

enum class CharacterFormattingScript : uint8_t { Normal = 0, Subscript = 1, Superscript = 2 };
constexpr int32_t CharacterFormattingScriptCount = 3;

// Double font sizes (half points) a record may hold: 1 pt to 1638 pt.
constexpr int32_t MinDoubleFontSize = 2;
constexpr int32_t MaxDoubleFontSize = 3276;

// Colour 0 is "not set" (automatic).
constexpr uint32_t EmptyColor = 0;
constexpr uint32_t TransparentColor = 0x00FFFFFFu;

// The use mask: bit n set means the record sets that property.
enum class CharacterFormattingOption : uint16_t {
  UseFontName = 1u << 0,
  UseDoubleFontSize = 1u << 1,
  UseFontBold = 1u << 2,
  UseFontItalic = 1u << 3,
  UseFontStrikeoutType = 1u << 4,
  UseFontUnderlineType = 1u << 5,
  UseAllCaps = 1u << 6,
  UseForeColor = 1u << 7,
  UseBackColor = 1u << 8,
  UseUnderlineColor = 1u << 9,
  UseStrikeoutColor = 1u << 10,
  UseUnderlineWordsOnly = 1u << 11,
  UseStrikeoutWordsOnly = 1u << 12,
  UseScript = 1u << 13,
  UseHidden = 1u << 14,
  UseNoProof = 1u << 15,
};

struct CharacterFormattingOptions {
  static constexpr uint16_t EmptyMask = 0;
  static constexpr uint16_t RootMask = 0xFFFF;

  uint16_t value = EmptyMask;

  bool Has(CharacterFormattingOption option) const noexcept { return (value & static_cast<uint16_t>(option)) != 0; }
  void Set(CharacterFormattingOption option, bool on) noexcept {
    if (on)
      value = static_cast<uint16_t>(value | static_cast<uint16_t>(option));
    else
      value = static_cast<uint16_t>(value & ~static_cast<uint16_t>(option));
  }
  bool operator==(const CharacterFormattingOptions&) const = default;
};

// What a change of one property requires; each maps to a fixed action set.
enum class CharacterFormattingChangeType : uint8_t {
  None,
  FontName,
  DoubleFontSize,
  FontBold,
  FontItalic,
  FontUnderlineType,
  FontStrikeoutType,
  AllCaps,
  Script,
  ForeColor,
  UnderlineColor,
  StrikeoutColor,
  BackColor,
  UnderlineWordsOnly,
  StrikeoutWordsOnly,
  Hidden,
  NoProof,
  BatchUpdate,  // several properties at once: the union of the layout-changing sets
};

DocumentModelChangeActions ChangeActionsFor(CharacterFormattingChangeType type) noexcept;

// The property list, once: X(Name, stored type, parameter type, use option, change type).
#define ZEDA_CHARACTER_PROPERTIES(X)                                              \
  X(FontName, std::u16string, const std::u16string&, UseFontName, FontName)        \
  X(DoubleFontSize, int32_t, int32_t, UseDoubleFontSize, DoubleFontSize)           \
  X(FontBold, bool, bool, UseFontBold, FontBold)                                   \
  X(FontItalic, bool, bool, UseFontItalic, FontItalic)                             \
  X(FontStrikeoutType, StrikeoutType, StrikeoutType, UseFontStrikeoutType, FontStrikeoutType) \
  X(FontUnderlineType, UnderlineType, UnderlineType, UseFontUnderlineType, FontUnderlineType) \
  X(AllCaps, bool, bool, UseAllCaps, AllCaps)                                      \
  X(ForeColor, uint32_t, uint32_t, UseForeColor, ForeColor)                        \
  X(BackColor, uint32_t, uint32_t, UseBackColor, BackColor)                        \
  X(UnderlineColor, uint32_t, uint32_t, UseUnderlineColor, UnderlineColor)         \
  X(StrikeoutColor, uint32_t, uint32_t, UseStrikeoutColor, StrikeoutColor)         \
  X(UnderlineWordsOnly, bool, bool, UseUnderlineWordsOnly, UnderlineWordsOnly)     \
  X(StrikeoutWordsOnly, bool, bool, UseStrikeoutWordsOnly, StrikeoutWordsOnly)     \
  X(Script, CharacterFormattingScript, CharacterFormattingScript, UseScript, Script) \
  X(Hidden, bool, bool, UseHidden, Hidden)                                         \
  X(NoProof, bool, bool, UseNoProof, NoProof)

// The values. Flags, enums and the size share one 32-bit word; equality is exact over every field.
class CharacterFormattingInfo {
 public:
  CharacterFormattingInfo() = default;

  const std::u16string& GetFontName() const noexcept { return fontName_; }
  void SetFontName(const std::u16string& value) { fontName_ = value; }
  int32_t GetDoubleFontSize() const noexcept { return static_cast<int32_t>(Bits(16, 16)); }
  // 2 .. 3276 half points; anything else is an argument error naming "doubleFontSize".
  void SetDoubleFontSize(int32_t value);
  UnderlineType GetFontUnderlineType() const noexcept { return static_cast<UnderlineType>(Bits(0, 5)); }
  void SetFontUnderlineType(UnderlineType value);
  StrikeoutType GetFontStrikeoutType() const noexcept { return static_cast<StrikeoutType>(Bits(5, 2)); }
  void SetFontStrikeoutType(StrikeoutType value);
  CharacterFormattingScript GetScript() const noexcept { return static_cast<CharacterFormattingScript>(Bits(7, 2)); }
  void SetScript(CharacterFormattingScript value);
  bool GetFontBold() const noexcept { return Bits(9, 1); }
  void SetFontBold(bool value) noexcept { SetBits(9, 1, value); }
  bool GetFontItalic() const noexcept { return Bits(10, 1); }
  void SetFontItalic(bool value) noexcept { SetBits(10, 1, value); }
  bool GetAllCaps() const noexcept { return Bits(11, 1); }
  void SetAllCaps(bool value) noexcept { SetBits(11, 1, value); }
  bool GetUnderlineWordsOnly() const noexcept { return Bits(12, 1); }
  void SetUnderlineWordsOnly(bool value) noexcept { SetBits(12, 1, value); }
  bool GetStrikeoutWordsOnly() const noexcept { return Bits(13, 1); }
  void SetStrikeoutWordsOnly(bool value) noexcept { SetBits(13, 1, value); }
  bool GetHidden() const noexcept { return Bits(14, 1); }
  void SetHidden(bool value) noexcept { SetBits(14, 1, value); }
  bool GetNoProof() const noexcept { return Bits(15, 1); }
  void SetNoProof(bool value) noexcept { SetBits(15, 1, value); }
  uint32_t GetForeColor() const noexcept { return foreColor_; }
  void SetForeColor(uint32_t value) noexcept { foreColor_ = value; }
  uint32_t GetBackColor() const noexcept { return backColor_; }
  void SetBackColor(uint32_t value) noexcept { backColor_ = value; }
  uint32_t GetUnderlineColor() const noexcept { return underlineColor_; }
  void SetUnderlineColor(uint32_t value) noexcept { underlineColor_ = value; }
  uint32_t GetStrikeoutColor() const noexcept { return strikeoutColor_; }
  void SetStrikeoutColor(uint32_t value) noexcept { strikeoutColor_ = value; }

  uint32_t PackedValues() const noexcept { return packedValues_; }

  // The info cache's item 0: the new-info defaults plus Calibri 11 pt.
  static CharacterFormattingInfo CreateDefault();

  bool operator==(const CharacterFormattingInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  uint32_t Bits(int offset, int width) const noexcept { return (packedValues_ >> offset) & ((1u << width) - 1u); }
  void SetBits(int offset, int width, uint32_t value) noexcept {
    const uint32_t mask = ((1u << width) - 1u) << offset;
    packedValues_ = (packedValues_ & ~mask) | ((value << offset) & mask);
  }

  uint32_t packedValues_ = 0;
  uint32_t backColor_ = TransparentColor;
  uint32_t foreColor_ = EmptyColor;
  uint32_t strikeoutColor_ = EmptyColor;
  uint32_t underlineColor_ = EmptyColor;
  std::u16string fontName_;
};

// A detached formatting record: values and use mask. Property objects change a clone of their
// record and look it up in the formatting cache; the cache keeps (info index, mask).
class CharacterFormattingBase {
 public:
  CharacterFormattingBase() = default;
  CharacterFormattingBase(CharacterFormattingInfo info, CharacterFormattingOptions options)
      : info_(std::move(info)), options_(options) {}

  const CharacterFormattingInfo& Info() const noexcept { return info_; }
  CharacterFormattingInfo& Info() noexcept { return info_; }
  CharacterFormattingOptions Options() const noexcept { return options_; }
  void SetOptions(CharacterFormattingOptions options) noexcept { options_ = options; }

  // Each setter validates, then returns false when the value is already there with its use bit on
  // (nothing to record), else stores it, turns the bit on and returns true.
#define ZEDA_DECLARE(Name, Type, Param, Use, Change)                                             \
  decltype(auto) Get##Name() const { return info_.Get##Name(); }                                         \
  bool Set##Name(Param value) {                                                                  \
    if (options_.Has(CharacterFormattingOption::Use) && info_.Get##Name() == value) return false; \
    info_.Set##Name(value);                                                                      \
    options_.Set(CharacterFormattingOption::Use, true);                                          \
    return true;                                                                                 \
  }                                                                                              \
  bool GetUse##Name() const noexcept { return options_.Has(CharacterFormattingOption::Use); }
  ZEDA_CHARACTER_PROPERTIES(ZEDA_DECLARE)
#undef ZEDA_DECLARE

  CharacterFormattingBase Clone() const { return *this; }
  void CopyFrom(const CharacterFormattingBase& other) { *this = other; }
  bool Equals(const CharacterFormattingBase& other) const { return *this == other; }
  bool operator==(const CharacterFormattingBase&) const = default;

 private:
  CharacterFormattingInfo info_;
  CharacterFormattingOptions options_;
};

// The pair built while resolving: each step fills only what is still unset.
struct MergedCharacterProperties {
  CharacterFormattingInfo info;
  CharacterFormattingOptions options;

  void Merge(const CharacterFormattingInfo& sourceInfo, CharacterFormattingOptions sourceOptions);
  void Merge(const CharacterFormattingBase& source) { Merge(source.Info(), source.Options()); }
};

}  // namespace zeda
