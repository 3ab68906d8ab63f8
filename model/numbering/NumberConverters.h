// Number converters: the text of a list number, a page number or a note number in a number format.
// One class per kind of converter; CreateConverter picks it by format.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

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

}  // namespace zeda
