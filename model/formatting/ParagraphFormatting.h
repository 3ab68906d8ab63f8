// Paragraph formatting: the info record, its use mask, the (info, mask) record and the merged pair.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "model/formatting/Borders.h"
#include "model/core/ChangeActions.h"

namespace zeda {

enum class ParagraphLineSpacing : uint8_t { Single = 0, Sesquialteral = 1, Double = 2, Multiple = 3, Exactly = 4, AtLeast = 5 };
constexpr int32_t ParagraphLineSpacingCount = 6;
enum class ParagraphFirstLineIndent : uint8_t { None = 0, Indented = 1, Hanging = 2 };
constexpr int32_t ParagraphFirstLineIndentCount = 3;
enum class ParagraphAlignment : uint8_t { Left = 0, Right = 1, Center = 2, Justify = 3 };
constexpr int32_t ParagraphAlignmentCount = 4;
constexpr int32_t MaxOutlineLevel = 15;

// Indents and spacings are refused beyond 22 inches (the widest page); indents may be negative
// (text out into the margin), spacings may not.
constexpr int32_t MaxIndent = 31680;
constexpr int32_t MaxSpacing = 31680;
// Line spacing (a factor or twips) must be a finite number from 0 to this.
constexpr float MaxLineSpacing = 31680.0f;

// Whether the line-spacing value means anything for a spacing type.
constexpr bool LineSpacingTypeUsesValue(ParagraphLineSpacing type) noexcept {
  return type == ParagraphLineSpacing::Multiple || type == ParagraphLineSpacing::Exactly ||
         type == ParagraphLineSpacing::AtLeast;
}

enum class ParagraphFormattingOption : uint32_t {
  UseAlignment = 1u << 0,
  UseLeftIndent = 1u << 1,
  UseRightIndent = 1u << 2,
  UseSpacingBefore = 1u << 3,
  UseSpacingAfter = 1u << 4,
  UseLineSpacing = 1u << 5,      // type and value
  UseFirstLineIndent = 1u << 6,  // type and value
  UseSuppressHyphenation = 1u << 7,
  UseSuppressLineNumbers = 1u << 8,
  UseContextualSpacing = 1u << 9,
  UsePageBreakBefore = 1u << 10,
  UseBeforeAutoSpacing = 1u << 11,
  UseAfterAutoSpacing = 1u << 12,
  UseKeepWithNext = 1u << 13,
  UseKeepLinesTogether = 1u << 14,
  UseWidowOrphanControl = 1u << 15,
  UseOutlineLevel = 1u << 16,
  UseBackColor = 1u << 17,
  UseLeftBorder = 1u << 18,
  UseRightBorder = 1u << 19,
  UseTopBorder = 1u << 20,
  UseBottomBorder = 1u << 21,
};

struct ParagraphFormattingOptions {
  static constexpr uint32_t EmptyMask = 0;
  static constexpr uint32_t RootMask = 0x3FFFFF;

  uint32_t value = EmptyMask;

  bool Has(ParagraphFormattingOption option) const noexcept { return (value & static_cast<uint32_t>(option)) != 0; }
  void Set(ParagraphFormattingOption option, bool on) noexcept {
    if (on)
      value |= static_cast<uint32_t>(option);
    else
      value &= ~static_cast<uint32_t>(option);
  }
  bool operator==(const ParagraphFormattingOptions&) const = default;
};

enum class ParagraphFormattingChangeType : uint8_t {
  None,
  Indent,           // left, right, first-line type and value
  PageBreakBefore,
  Other,            // every other paragraph property
  BatchUpdate,
};

DocumentModelChangeActions ChangeActionsFor(ParagraphFormattingChangeType type) noexcept;

// X(Name, stored type, parameter type, use option, change type).
#define ZEDA_PARAGRAPH_PROPERTIES(X)                                                          \
  X(Alignment, ParagraphAlignment, ParagraphAlignment, UseAlignment, Other)                    \
  X(LeftIndent, int32_t, int32_t, UseLeftIndent, Indent)                                       \
  X(RightIndent, int32_t, int32_t, UseRightIndent, Indent)                                     \
  X(SpacingBefore, int32_t, int32_t, UseSpacingBefore, Other)                                  \
  X(SpacingAfter, int32_t, int32_t, UseSpacingAfter, Other)                                    \
  X(LineSpacingType, ParagraphLineSpacing, ParagraphLineSpacing, UseLineSpacing, Other)        \
  X(LineSpacing, float, float, UseLineSpacing, Other)                                          \
  X(FirstLineIndentType, ParagraphFirstLineIndent, ParagraphFirstLineIndent, UseFirstLineIndent, Indent) \
  X(FirstLineIndent, int32_t, int32_t, UseFirstLineIndent, Indent)                             \
  X(SuppressHyphenation, bool, bool, UseSuppressHyphenation, Other)                            \
  X(SuppressLineNumbers, bool, bool, UseSuppressLineNumbers, Other)                            \
  X(ContextualSpacing, bool, bool, UseContextualSpacing, Other)                                \
  X(PageBreakBefore, bool, bool, UsePageBreakBefore, PageBreakBefore)                          \
  X(BeforeAutoSpacing, bool, bool, UseBeforeAutoSpacing, Other)                                \
  X(AfterAutoSpacing, bool, bool, UseAfterAutoSpacing, Other)                                  \
  X(KeepWithNext, bool, bool, UseKeepWithNext, Other)                                          \
  X(KeepLinesTogether, bool, bool, UseKeepLinesTogether, Other)                                \
  X(WidowOrphanControl, bool, bool, UseWidowOrphanControl, Other)                              \
  X(OutlineLevel, int32_t, int32_t, UseOutlineLevel, Other)                                    \
  X(BackColor, uint32_t, uint32_t, UseBackColor, Other)                                        \
  X(LeftBorder, BorderInfo, const BorderInfo&, UseLeftBorder, Other)                           \
  X(RightBorder, BorderInfo, const BorderInfo&, UseRightBorder, Other)                         \
  X(TopBorder, BorderInfo, const BorderInfo&, UseTopBorder, Other)                             \
  X(BottomBorder, BorderInfo, const BorderInfo&, UseBottomBorder, Other)

class ParagraphFormattingInfo {
 public:
  ParagraphFormattingInfo() = default;

  ParagraphLineSpacing GetLineSpacingType() const noexcept { return static_cast<ParagraphLineSpacing>(Bits(0, 3)); }
  void SetLineSpacingType(ParagraphLineSpacing value);
  ParagraphFirstLineIndent GetFirstLineIndentType() const noexcept {
    return static_cast<ParagraphFirstLineIndent>(Bits(3, 2));
  }
  void SetFirstLineIndentType(ParagraphFirstLineIndent value);
  ParagraphAlignment GetAlignment() const noexcept { return static_cast<ParagraphAlignment>(Bits(5, 2)); }
  void SetAlignment(ParagraphAlignment value);
  int32_t GetOutlineLevel() const noexcept { return static_cast<int32_t>(Bits(7, 4)); }
  void SetOutlineLevel(int32_t value);
#define ZEDA_FLAG(Name, bit)                                      \
  bool Get##Name() const noexcept { return Bits(bit, 1) != 0; } \
  void Set##Name(bool value) noexcept { SetBits(bit, 1, value); }
  ZEDA_FLAG(SuppressHyphenation, 11)
  ZEDA_FLAG(SuppressLineNumbers, 12)
  ZEDA_FLAG(ContextualSpacing, 13)
  ZEDA_FLAG(PageBreakBefore, 14)
  ZEDA_FLAG(BeforeAutoSpacing, 15)
  ZEDA_FLAG(AfterAutoSpacing, 16)
  ZEDA_FLAG(KeepWithNext, 17)
  ZEDA_FLAG(KeepLinesTogether, 18)
  ZEDA_FLAG(WidowOrphanControl, 19)
#undef ZEDA_FLAG

  int32_t GetLeftIndent() const noexcept { return leftIndent_; }
  void SetLeftIndent(int32_t value);
  int32_t GetRightIndent() const noexcept { return rightIndent_; }
  void SetRightIndent(int32_t value);
  int32_t GetSpacingBefore() const noexcept { return spacingBefore_; }
  void SetSpacingBefore(int32_t value);
  int32_t GetSpacingAfter() const noexcept { return spacingAfter_; }
  void SetSpacingAfter(int32_t value);
  int32_t GetFirstLineIndent() const noexcept { return firstLineIndent_; }
  void SetFirstLineIndent(int32_t value);
  // A factor for Multiple, twips for Exactly and AtLeast.
  float GetLineSpacing() const noexcept { return lineSpacing_; }
  void SetLineSpacing(float value);
  uint32_t GetBackColor() const noexcept { return backColor_; }
  void SetBackColor(uint32_t value) noexcept { backColor_ = value; }
  const BorderInfo& GetLeftBorder() const noexcept { return leftBorder_; }
  void SetLeftBorder(const BorderInfo& value) noexcept { leftBorder_ = value; }
  const BorderInfo& GetRightBorder() const noexcept { return rightBorder_; }
  void SetRightBorder(const BorderInfo& value) noexcept { rightBorder_ = value; }
  const BorderInfo& GetTopBorder() const noexcept { return topBorder_; }
  void SetTopBorder(const BorderInfo& value) noexcept { topBorder_ = value; }
  const BorderInfo& GetBottomBorder() const noexcept { return bottomBorder_; }
  void SetBottomBorder(const BorderInfo& value) noexcept { bottomBorder_ = value; }

  uint32_t PackedValues() const noexcept { return packedValues_; }

  // The info cache's item 0: spacing after 10 pt, multiple 1.15, widow/orphan control on.
  static ParagraphFormattingInfo CreateDefault();
  // Older-style defaults: only widow/orphan control on.
  static ParagraphFormattingInfo CreateSimpleDefault();

  // The line-spacing value counts only when its type uses it, the first-line indent only when its
  // type is not None; the float is compared bit for bit.
  bool operator==(const ParagraphFormattingInfo& other) const noexcept;
  size_t Hash() const noexcept;

 private:
  uint32_t Bits(int offset, int width) const noexcept { return (packedValues_ >> offset) & ((1u << width) - 1u); }
  void SetBits(int offset, int width, uint32_t value) noexcept {
    const uint32_t mask = ((1u << width) - 1u) << offset;
    packedValues_ = (packedValues_ & ~mask) | ((value << offset) & mask);
  }

  uint32_t packedValues_ = 0;
  int32_t leftIndent_ = 0;
  int32_t rightIndent_ = 0;
  int32_t spacingBefore_ = 0;
  int32_t spacingAfter_ = 0;
  int32_t firstLineIndent_ = 0;
  float lineSpacing_ = 0;
  uint32_t backColor_ = 0;
  BorderInfo leftBorder_;
  BorderInfo rightBorder_;
  BorderInfo topBorder_;
  BorderInfo bottomBorder_;
};

class ParagraphFormattingBase {
 public:
  ParagraphFormattingBase() = default;
  ParagraphFormattingBase(ParagraphFormattingInfo info, ParagraphFormattingOptions options)
      : info_(std::move(info)), options_(options) {}

  const ParagraphFormattingInfo& Info() const noexcept { return info_; }
  ParagraphFormattingInfo& Info() noexcept { return info_; }
  ParagraphFormattingOptions Options() const noexcept { return options_; }
  void SetOptions(ParagraphFormattingOptions options) noexcept { options_ = options; }

#define ZEDA_DECLARE(Name, Type, Param, Use, Change)                                             \
  decltype(auto) Get##Name() const { return info_.Get##Name(); }                                 \
  bool Set##Name(Param value) {                                                                  \
    if (options_.Has(ParagraphFormattingOption::Use) && Same(info_.Get##Name(), value)) return false; \
    info_.Set##Name(value);                                                                      \
    options_.Set(ParagraphFormattingOption::Use, true);                                          \
    return true;                                                                                 \
  }                                                                                              \
  bool GetUse##Name() const noexcept { return options_.Has(ParagraphFormattingOption::Use); }
  ZEDA_PARAGRAPH_PROPERTIES(ZEDA_DECLARE)
#undef ZEDA_DECLARE

  ParagraphFormattingBase Clone() const { return *this; }
  void CopyFrom(const ParagraphFormattingBase& other) { *this = other; }
  bool Equals(const ParagraphFormattingBase& other) const { return *this == other; }
  bool operator==(const ParagraphFormattingBase&) const = default;

 private:
  template <typename T>
  static bool Same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>)
      return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    else
      return a == b;
  }
  ParagraphFormattingInfo info_;
  ParagraphFormattingOptions options_;
};

struct MergedParagraphProperties {
  ParagraphFormattingInfo info;
  ParagraphFormattingOptions options;

  void Merge(const ParagraphFormattingInfo& sourceInfo, ParagraphFormattingOptions sourceOptions);
  void Merge(const ParagraphFormattingBase& source) { Merge(source.Info(), source.Options()); }
};

}  // namespace zeda
