// Number converters: the text of a list number, a page number or a note number in a number format.
// One class per kind of converter; CreateConverter picks it by format.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/numbering/NumberingFormat.h"

namespace zeda {

class OrdinalBasedNumberConverter {
 public:
  virtual ~OrdinalBasedNumberConverter() = default;
  // The converter of the format; `languageId` (1033 for English) picks the language of the text
  // formats.
  static std::unique_ptr<OrdinalBasedNumberConverter> CreateConverter(NumberingFormat format,
                                                                      int32_t languageId = 1033);
  // The empty string for a value outside the converter's range.
  std::u16string ConvertNumber(int64_t value) const;
  virtual int64_t MinValue() const noexcept { return std::numeric_limits<int64_t>::min(); }
  virtual int64_t MaxValue() const noexcept { return std::numeric_limits<int64_t>::max(); }

 protected:
  virtual std::u16string ConvertNumberCore(int64_t value) const = 0;
};

class DecimalNumberConverter : public OrdinalBasedNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

class BulletNumberConverter final : public OrdinalBasedNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t) const override { return u"\u2022"; }
};

class DecimalEnclosedParenthesesNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

class DecimalZeroNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

class NumberInDashNumberConverter final : public DecimalNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

// The letter A[(n - 1) mod L] repeated (n - 1) div L + 1 times.
class AlphabetBasedNumberConverter : public OrdinalBasedNumberConverter {
 public:
  int64_t MinValue() const noexcept override { return 1; }
  int64_t MaxValue() const noexcept override { return 780; }

 protected:
  explicit AlphabetBasedNumberConverter(std::u16string_view alphabet) : alphabet_(alphabet) {}
  std::u16string ConvertNumberCore(int64_t value) const override;

 private:
  std::u16string_view alphabet_;
};

class UpperLatinLetterNumberConverter final : public AlphabetBasedNumberConverter {
 public:
  UpperLatinLetterNumberConverter();
};
class LowerLatinLetterNumberConverter final : public AlphabetBasedNumberConverter {
 public:
  LowerLatinLetterNumberConverter();
};
class RussianUpperNumberConverter final : public AlphabetBasedNumberConverter {
 public:
  RussianUpperNumberConverter();
};
class RussianLowerNumberConverter final : public AlphabetBasedNumberConverter {
 public:
  RussianLowerNumberConverter();
};

// Greedy over the thirteen value and symbol pairs from M down to I. Thousands repeat M, so the text
// grows with the value: beyond a million (a thousand Ms) a number has no Roman form, rather than
// one that takes the memory and the time of a damaged field's huge value.
class RomanNumberConverter : public OrdinalBasedNumberConverter {
 public:
  int64_t MinValue() const noexcept override { return 1; }
  int64_t MaxValue() const noexcept override { return 1'000'000; }

 protected:
  explicit RomanNumberConverter(bool upper) : upper_(upper) {}
  std::u16string ConvertNumberCore(int64_t value) const override;

 private:
  bool upper_;
};

class UpperRomanNumberConverterClassic final : public RomanNumberConverter {
 public:
  UpperRomanNumberConverterClassic() : RomanNumberConverter(true) {}
};
class LowerRomanNumberConverterClassic final : public RomanNumberConverter {
 public:
  LowerRomanNumberConverterClassic() : RomanNumberConverter(false) {}
};

// The formats offered for editing a list level, in the order they are offered.
std::span<const NumberingFormat> GetSupportNumberingFormat();

// Digits with the English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 21st, 112th. A negative value
// takes the suffix of its magnitude (-1st, -11th): the sign does not change how the number is read.
class OrdinalEnglishNumberConverter final : public OrdinalBasedNumberConverter {
 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
};

enum class DigitInfoKind : uint8_t {
  Single,         // a unit on its own: "one" .. "nine"
  SingleNumeral,  // a unit joined to the tens before it: the "one" of "twenty-one"
  Zero,
  Teens,     // "ten" .. "nineteen"
  Tenths,    // "twenty" .. "ninety"
  Hundreds,  // "one hundred" .. "nine hundred"
  Thousands,
  Million,
  Billion,
  Trillion,
  Quadrillion,
  Quintillion,
  Separator,
};

// One word of a number in words.
struct DigitInfo {
  DigitInfoKind kind = DigitInfoKind::Zero;
  // The digit (1..9) of a unit, tens or hundreds word; the number (10..19) of a teens word; the
  // character of a separator; 0 for the zero and group words.
  int32_t value = 0;
};

// A number in English words, the first letter upper-cased. Words for negative numbers are not
// defined, hence the range 0 .. 2^63 - 1.
class DescriptiveNumberConverterBase : public OrdinalBasedNumberConverter {
 public:
  int64_t MinValue() const noexcept override { return 0; }
  // The words of `value` (>= 0) from the largest group down, separators included.
  static std::vector<DigitInfo> GenerateDigitsInfo(int64_t value);

 protected:
  std::u16string ConvertNumberCore(int64_t value) const override;
  // The word of an item; `last` tells the final word of the number, which an ordinal changes.
  virtual std::u16string_view GetWord(const DigitInfo& item, bool last) const = 0;
  static std::u16string_view GetCardinalWord(const DigitInfo& item);
};

// 1205 gives "One thousand two hundred five".
class DescriptiveCardinalEnglishNumberConverter final : public DescriptiveNumberConverterBase {
 protected:
  std::u16string_view GetWord(const DigitInfo& item, bool last) const override;
};

// 2000 gives "Two thousandth", 21 gives "Twenty-first".
class DescriptiveOrdinalEnglishNumberConverter final : public DescriptiveNumberConverterBase {
 protected:
  std::u16string_view GetWord(const DigitInfo& item, bool last) const override;
};

// The amount of a cheque in words: 123.45 gives "One hundred twenty-three and 45/100".
class NumberToDollarTextConverter {
 public:
  // Empty for an amount that has no such text: negative, NaN, infinite, or with whole dollars beyond
  // the 64-bit range.
  std::u16string ConvertNumber(double value) const;
};

}  // namespace zeda
