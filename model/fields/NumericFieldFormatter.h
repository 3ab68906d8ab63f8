// The "\#" switch: a number written through a picture such as "#,##0.00;(#,##0.00);'none'".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/fields/FieldFormatter.h"

namespace zeda {

// Separators of the document's mail merge options that replace the culture's in numeric results.
class MailMergeCustomSeparators {
 public:
  // The decimal separator the number is first written with, before the picture takes its digits.
  const std::optional<std::u16string>& MaskDecimalSeparator() const noexcept { return maskDecimalSeparator_; }
  void SetMaskDecimalSeparator(std::optional<std::u16string> value) {
    maskDecimalSeparator_ = std::move(value);
  }
  // The separators written into the result.
  const std::optional<std::u16string>& FieldResultDecimalSeparator() const noexcept {
    return fieldResultDecimalSeparator_;
  }
  void SetFieldResultDecimalSeparator(std::optional<std::u16string> value) {
    fieldResultDecimalSeparator_ = std::move(value);
  }
  const std::optional<std::u16string>& FieldResultGroupSeparator() const noexcept {
    return fieldResultGroupSeparator_;
  }
  void SetFieldResultGroupSeparator(std::optional<std::u16string> value) {
    fieldResultGroupSeparator_ = std::move(value);
  }
  bool IsEmpty() const noexcept {
    return !maskDecimalSeparator_ && !fieldResultDecimalSeparator_ && !fieldResultGroupSeparator_;
  }
  bool operator==(const MailMergeCustomSeparators&) const = default;

 private:
  std::optional<std::u16string> maskDecimalSeparator_;
  std::optional<std::u16string> fieldResultDecimalSeparator_;
  std::optional<std::u16string> fieldResultGroupSeparator_;
};

enum class NumberPatternType : uint8_t { Positive = 0, Negative = 1, Zero = 2 };

enum class NumberFormatRangeType : uint8_t {
  None = 0,
  Text = 1,
  Sign = 2,
  StartNumberMask = 3,  // the leftmost digit mask: it takes every digit the masks right of it leave
  NumberMask = 4,
  DecimalSeparator = 5,
  GroupSeparator = 6,
  Terminator = 7,  // "x" as the leftmost mask: digits left of it are dropped
};

enum class NumberFormatParserState : uint8_t {
  Start = 0,
  IntegerPart = 1,
  FractionPart = 2,
  EmbedText = 3,
  Finish = 4,
};

// Characters [start, end) of the picture that act as one kind.
struct NumberFormatRange {
  int32_t start = 0;
  int32_t end = 0;
  NumberFormatRangeType type = NumberFormatRangeType::None;
  bool operator==(const NumberFormatRange&) const = default;
};

// One of the up to three ";"-separated sections of a picture.
class NumberPattern {
 public:
  explicit NumberPattern(NumberPatternType type = NumberPatternType::Positive) : type_(type) {}
  NumberPatternType Type() const noexcept { return type_; }
  const std::vector<NumberFormatRange>& Ranges() const noexcept { return ranges_; }

  // Extends the last range when it has the same type and ends at `index`, unless `mergeable` is off
  // or ResetMerging was called since.
  void AddCharacter(int32_t index, NumberFormatRangeType type, bool mergeable = true);
  void ResetMerging() noexcept { mergingReset_ = true; }

  bool IsEmpty() const noexcept { return ranges_.empty(); }
  bool HasSign() const noexcept;
  bool HasGroupSeparator() const noexcept;
  // The index of the DecimalSeparator range, -1 when there is none.
  int32_t SeparatorIndex() const noexcept;
  // Mask characters after the decimal separator.
  int32_t FractionLength() const noexcept;

 private:
  NumberPatternType type_;
  std::vector<NumberFormatRange> ranges_;
  bool mergingReset_ = false;
};

// A parsed "\#" picture. Raises FieldFormatException for an unclosed single quote and for a double
// quote that no backslash escapes.
class NumberFieldFormatInfo {
 public:
  // Longer pictures are cut: the rest never reaches the result.
  static constexpr size_t MaxFormatLength = 64;

  explicit NumberFieldFormatInfo(std::u16string_view formatString);
  const std::u16string& FormatString() const noexcept { return formatString_; }
  const NumberPattern& PositivePattern() const noexcept { return positivePattern_; }
  const NumberPattern& NegativePattern() const noexcept { return negativePattern_; }
  const NumberPattern& ZeroPattern() const noexcept { return zeroPattern_; }
  // The pattern a value is written with.
  const NumberPattern& ChoosePattern(double value) const noexcept;

 private:
  void Parse();

  std::u16string formatString_;
  NumberPattern positivePattern_{NumberPatternType::Positive};
  NumberPattern negativePattern_{NumberPatternType::Negative};
  NumberPattern zeroPattern_{NumberPatternType::Zero};
};

class NumericFieldFormatter : public FieldFormatter {
 public:
  // Without a picture the number in the culture's default form.
  std::u16string Format(std::u16string_view picture, bool hasPicture, double value);

  const MailMergeCustomSeparators& CustomSeparators() const noexcept { return customSeparators_; }
  void SetCustomSeparators(MailMergeCustomSeparators separators) {
    customSeparators_ = std::move(separators);
  }

 private:
  std::u16string FormatCore(const NumberFieldFormatInfo& info, double value) const;

  MailMergeCustomSeparators customSeparators_;
};

// A number in the shortest form that reads back as the same value ("2.5", "1E+21"), with the
// culture's decimal separator: the form of a number without a picture.
std::u16string FormatNumberDefault(double value, const platform::CultureInfo& culture);

}  // namespace zeda
