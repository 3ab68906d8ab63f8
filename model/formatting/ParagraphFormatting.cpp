#include "model/formatting/ParagraphFormatting.h"

#include <cmath>

#include "model/core/Exceptions.h"
#include "model/core/HashCombine.h"

namespace zeda {

DocumentModelChangeActions ChangeActionsFor(ParagraphFormattingChangeType type) noexcept {
  switch (type) {
    case ParagraphFormattingChangeType::None: return 0;
    case ParagraphFormattingChangeType::Indent: return 0x40001B;
    case ParagraphFormattingChangeType::PageBreakBefore: return 0x4001D;
    case ParagraphFormattingChangeType::Other: return 0x4001B;
    case ParagraphFormattingChangeType::BatchUpdate: return 0x44001F;
  }
  return 0;
}

void ParagraphFormattingInfo::SetLineSpacingType(ParagraphLineSpacing value) {
  if (static_cast<int32_t>(value) >= ParagraphLineSpacingCount) throw ArgumentOutOfRangeException("lineSpacingType");
  SetBits(0, 3, static_cast<uint32_t>(value));
}

void ParagraphFormattingInfo::SetFirstLineIndentType(ParagraphFirstLineIndent value) {
  if (static_cast<int32_t>(value) >= ParagraphFirstLineIndentCount)
    throw ArgumentOutOfRangeException("firstLineIndentType");
  SetBits(3, 2, static_cast<uint32_t>(value));
}

void ParagraphFormattingInfo::SetAlignment(ParagraphAlignment value) {
  if (static_cast<int32_t>(value) >= ParagraphAlignmentCount) throw ArgumentOutOfRangeException("alignment");
  SetBits(5, 2, static_cast<uint32_t>(value));
}

void ParagraphFormattingInfo::SetOutlineLevel(int32_t value) {
  if (value < 0 || value > MaxOutlineLevel) throw ArgumentOutOfRangeException("outlineLevel", "must be 0 to 15");
  SetBits(7, 4, static_cast<uint32_t>(value));
}

namespace {
int32_t CheckIndent(int32_t value, const char* name) {
  if (value < -MaxIndent || value > MaxIndent)
    throw ArgumentOutOfRangeException(name, "indent must be -31680 to 31680 twips");
  return value;
}
int32_t CheckSpacing(int32_t value, const char* name) {
  if (value < 0 || value > MaxSpacing) throw ArgumentOutOfRangeException(name, "spacing must be 0 to 31680 twips");
  return value;
}
}  // namespace

void ParagraphFormattingInfo::SetLeftIndent(int32_t value) { leftIndent_ = CheckIndent(value, "leftIndent"); }
void ParagraphFormattingInfo::SetRightIndent(int32_t value) { rightIndent_ = CheckIndent(value, "rightIndent"); }
void ParagraphFormattingInfo::SetFirstLineIndent(int32_t value) {
  firstLineIndent_ = CheckIndent(value, "firstLineIndent");
}
void ParagraphFormattingInfo::SetSpacingBefore(int32_t value) {
  spacingBefore_ = CheckSpacing(value, "spacingBefore");
}
void ParagraphFormattingInfo::SetSpacingAfter(int32_t value) { spacingAfter_ = CheckSpacing(value, "spacingAfter"); }

void ParagraphFormattingInfo::SetLineSpacing(float value) {
  if (!std::isfinite(value) || value < 0.0f || value > MaxLineSpacing)
    throw ArgumentOutOfRangeException("lineSpacing", "must be a number from 0 to 31680");
  lineSpacing_ = value;
}

ParagraphFormattingInfo ParagraphFormattingInfo::CreateDefault() {
  ParagraphFormattingInfo info;
  info.spacingAfter_ = 200;
  info.SetLineSpacingType(ParagraphLineSpacing::Multiple);
  info.lineSpacing_ = 1.15f;
  info.SetWidowOrphanControl(true);
  return info;
}

ParagraphFormattingInfo ParagraphFormattingInfo::CreateSimpleDefault() {
  ParagraphFormattingInfo info;
  info.SetWidowOrphanControl(true);
  return info;
}

bool ParagraphFormattingInfo::operator==(const ParagraphFormattingInfo& o) const noexcept {
  if (packedValues_ != o.packedValues_ || leftIndent_ != o.leftIndent_ || rightIndent_ != o.rightIndent_ ||
      spacingBefore_ != o.spacingBefore_ || spacingAfter_ != o.spacingAfter_ || backColor_ != o.backColor_)
    return false;
  if (LineSpacingTypeUsesValue(GetLineSpacingType()) &&
      std::bit_cast<uint32_t>(lineSpacing_) != std::bit_cast<uint32_t>(o.lineSpacing_))
    return false;
  if (GetFirstLineIndentType() != ParagraphFirstLineIndent::None && firstLineIndent_ != o.firstLineIndent_)
    return false;
  return leftBorder_ == o.leftBorder_ && rightBorder_ == o.rightBorder_ && topBorder_ == o.topBorder_ &&
         bottomBorder_ == o.bottomBorder_;
}

size_t ParagraphFormattingInfo::Hash() const noexcept {
  size_t h = packedValues_;
  HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(leftIndent_)) << 32) |
                     static_cast<uint32_t>(rightIndent_));
  HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(spacingBefore_)) << 32) |
                     static_cast<uint32_t>(spacingAfter_));
  HashCombine(h, backColor_);
  if (LineSpacingTypeUsesValue(GetLineSpacingType())) HashCombine(h, std::bit_cast<uint32_t>(lineSpacing_));
  if (GetFirstLineIndentType() != ParagraphFirstLineIndent::None) HashCombine(h, static_cast<uint32_t>(firstLineIndent_));
  HashCombine(h, leftBorder_.Hash());
  HashCombine(h, rightBorder_.Hash());
  HashCombine(h, topBorder_.Hash());
  HashCombine(h, bottomBorder_.Hash());
  return h;
}

void MergedParagraphProperties::Merge(const ParagraphFormattingInfo& s, ParagraphFormattingOptions sourceOptions) {
  const uint32_t take = sourceOptions.value & ~options.value;
  if (take == 0) return;
  auto has = [take](ParagraphFormattingOption o) { return (take & static_cast<uint32_t>(o)) != 0; };
  using O = ParagraphFormattingOption;
  if (has(O::UseAlignment)) info.SetAlignment(s.GetAlignment());
  if (has(O::UseLeftIndent)) info.SetLeftIndent(s.GetLeftIndent());
  if (has(O::UseRightIndent)) info.SetRightIndent(s.GetRightIndent());
  if (has(O::UseSpacingBefore)) info.SetSpacingBefore(s.GetSpacingBefore());
  if (has(O::UseSpacingAfter)) info.SetSpacingAfter(s.GetSpacingAfter());
  if (has(O::UseLineSpacing)) {
    info.SetLineSpacingType(s.GetLineSpacingType());
    info.SetLineSpacing(s.GetLineSpacing());
  }
  if (has(O::UseFirstLineIndent)) {
    info.SetFirstLineIndentType(s.GetFirstLineIndentType());
    info.SetFirstLineIndent(s.GetFirstLineIndent());
  }
  if (has(O::UseSuppressHyphenation)) info.SetSuppressHyphenation(s.GetSuppressHyphenation());
  if (has(O::UseSuppressLineNumbers)) info.SetSuppressLineNumbers(s.GetSuppressLineNumbers());
  if (has(O::UseContextualSpacing)) info.SetContextualSpacing(s.GetContextualSpacing());
  if (has(O::UsePageBreakBefore)) info.SetPageBreakBefore(s.GetPageBreakBefore());
  if (has(O::UseBeforeAutoSpacing)) info.SetBeforeAutoSpacing(s.GetBeforeAutoSpacing());
  if (has(O::UseAfterAutoSpacing)) info.SetAfterAutoSpacing(s.GetAfterAutoSpacing());
  if (has(O::UseKeepWithNext)) info.SetKeepWithNext(s.GetKeepWithNext());
  if (has(O::UseKeepLinesTogether)) info.SetKeepLinesTogether(s.GetKeepLinesTogether());
  if (has(O::UseWidowOrphanControl)) info.SetWidowOrphanControl(s.GetWidowOrphanControl());
  if (has(O::UseOutlineLevel)) info.SetOutlineLevel(s.GetOutlineLevel());
  if (has(O::UseBackColor)) info.SetBackColor(s.GetBackColor());
  if (has(O::UseLeftBorder)) info.SetLeftBorder(s.GetLeftBorder());
  if (has(O::UseRightBorder)) info.SetRightBorder(s.GetRightBorder());
  if (has(O::UseTopBorder)) info.SetTopBorder(s.GetTopBorder());
  if (has(O::UseBottomBorder)) info.SetBottomBorder(s.GetBottomBorder());
  options.value |= take;
}

}  // namespace zeda
