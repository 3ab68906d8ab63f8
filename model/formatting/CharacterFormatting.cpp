#include "model/formatting/CharacterFormatting.h"

#include "model/core/Exceptions.h"
#include "model/core/HashCombine.h"

namespace zeda {

DocumentModelChangeActions ChangeActionsFor(CharacterFormattingChangeType type) noexcept {
  switch (type) {
    case CharacterFormattingChangeType::None: return 0;
    case CharacterFormattingChangeType::FontName: return 0x2003B;
    case CharacterFormattingChangeType::DoubleFontSize:
    case CharacterFormattingChangeType::FontBold:
    case CharacterFormattingChangeType::FontItalic:
    case CharacterFormattingChangeType::FontUnderlineType:
    case CharacterFormattingChangeType::FontStrikeoutType:
    case CharacterFormattingChangeType::AllCaps:
    case CharacterFormattingChangeType::Script: return 0x3B;
    case CharacterFormattingChangeType::ForeColor:
    case CharacterFormattingChangeType::UnderlineColor:
    case CharacterFormattingChangeType::StrikeoutColor: return 0x21;
    case CharacterFormattingChangeType::BackColor:
    case CharacterFormattingChangeType::UnderlineWordsOnly:
    case CharacterFormattingChangeType::StrikeoutWordsOnly: return 0x29;
    case CharacterFormattingChangeType::Hidden: return 0x803B;
    case CharacterFormattingChangeType::NoProof: return 0x903B;
    case CharacterFormattingChangeType::BatchUpdate: return 0x2B03B;
  }
  return 0;
}

void CharacterFormattingInfo::SetDoubleFontSize(int32_t value) {
  if (value < MinDoubleFontSize || value > MaxDoubleFontSize)
    throw ArgumentOutOfRangeException("doubleFontSize", "font size must be 2 to 3276 half points");
  SetBits(16, 16, static_cast<uint32_t>(value));
}

void CharacterFormattingInfo::SetFontUnderlineType(UnderlineType value) {
  if (static_cast<int32_t>(value) >= UnderlineTypeCount) throw ArgumentOutOfRangeException("underlineType");
  SetBits(0, 5, static_cast<uint32_t>(value));
}

void CharacterFormattingInfo::SetFontStrikeoutType(StrikeoutType value) {
  if (static_cast<int32_t>(value) >= StrikeoutTypeCount) throw ArgumentOutOfRangeException("strikeoutType");
  SetBits(5, 2, static_cast<uint32_t>(value));
}

void CharacterFormattingInfo::SetScript(CharacterFormattingScript value) {
  if (static_cast<int32_t>(value) >= CharacterFormattingScriptCount) throw ArgumentOutOfRangeException("script");
  SetBits(7, 2, static_cast<uint32_t>(value));
}

CharacterFormattingInfo CharacterFormattingInfo::CreateDefault() {
  CharacterFormattingInfo info;
  info.fontName_ = u"Calibri";
  info.SetDoubleFontSize(22);
  return info;
}

size_t CharacterFormattingInfo::Hash() const noexcept {
  size_t h = packedValues_;
  HashCombine(h, (static_cast<uint64_t>(backColor_) << 32) | foreColor_);
  HashCombine(h, (static_cast<uint64_t>(strikeoutColor_) << 32) | underlineColor_);
  for (char16_t ch : fontName_) h = h * 31 + ch;
  HashCombine(h, fontName_.size());
  return h;
}

void MergedCharacterProperties::Merge(const CharacterFormattingInfo& s, CharacterFormattingOptions sourceOptions) {
  // Only what the source sets and the target still lacks.
  const uint16_t take = static_cast<uint16_t>(sourceOptions.value & ~options.value);
  if (take == 0) return;
  auto has = [take](CharacterFormattingOption o) { return (take & static_cast<uint16_t>(o)) != 0; };
  if (has(CharacterFormattingOption::UseFontName)) info.SetFontName(s.GetFontName());
  if (has(CharacterFormattingOption::UseDoubleFontSize)) info.SetDoubleFontSize(s.GetDoubleFontSize());
  if (has(CharacterFormattingOption::UseFontBold)) info.SetFontBold(s.GetFontBold());
  if (has(CharacterFormattingOption::UseFontItalic)) info.SetFontItalic(s.GetFontItalic());
  if (has(CharacterFormattingOption::UseFontStrikeoutType)) info.SetFontStrikeoutType(s.GetFontStrikeoutType());
  if (has(CharacterFormattingOption::UseFontUnderlineType)) info.SetFontUnderlineType(s.GetFontUnderlineType());
  if (has(CharacterFormattingOption::UseAllCaps)) info.SetAllCaps(s.GetAllCaps());
  if (has(CharacterFormattingOption::UseForeColor)) info.SetForeColor(s.GetForeColor());
  if (has(CharacterFormattingOption::UseBackColor)) info.SetBackColor(s.GetBackColor());
  if (has(CharacterFormattingOption::UseUnderlineColor)) info.SetUnderlineColor(s.GetUnderlineColor());
  if (has(CharacterFormattingOption::UseStrikeoutColor)) info.SetStrikeoutColor(s.GetStrikeoutColor());
  if (has(CharacterFormattingOption::UseUnderlineWordsOnly)) info.SetUnderlineWordsOnly(s.GetUnderlineWordsOnly());
  if (has(CharacterFormattingOption::UseStrikeoutWordsOnly)) info.SetStrikeoutWordsOnly(s.GetStrikeoutWordsOnly());
  if (has(CharacterFormattingOption::UseScript)) info.SetScript(s.GetScript());
  if (has(CharacterFormattingOption::UseHidden)) info.SetHidden(s.GetHidden());
  if (has(CharacterFormattingOption::UseNoProof)) info.SetNoProof(s.GetNoProof());
  options.value = static_cast<uint16_t>(options.value | take);
}

}  // namespace zeda
