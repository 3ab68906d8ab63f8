#include "model/numbering/NumberConverters.h"

#include <array>
#include <utility>

namespace zeda {

namespace {

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

constexpr char16_t kUpperLatin[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char16_t kLowerLatin[] = u"abcdefghijklmnopqrstuvwxyz";
// Without the short I and the hard and soft signs.
constexpr char16_t kUpperRussian[] = u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A\u041B\u041C\u041D"
                                     u"\u041E\u041F\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042B"
                                     u"\u042D\u042E\u042F";
constexpr char16_t kLowerRussian[] = u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D"
                                     u"\u043E\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044B"
                                     u"\u044D\u044E\u044F";

}  // namespace

std::unique_ptr<OrdinalBasedNumberConverter> OrdinalBasedNumberConverter::CreateConverter(NumberingFormat format,
                                                                                          int32_t) {
  switch (format) {
    case NumberingFormat::Bullet: return std::make_unique<BulletNumberConverter>();
    case NumberingFormat::DecimalEnclosedParentheses:
      return std::make_unique<DecimalEnclosedParenthesesNumberConverter>();
    case NumberingFormat::DecimalZero: return std::make_unique<DecimalZeroNumberConverter>();
    case NumberingFormat::LowerLetter: return std::make_unique<LowerLatinLetterNumberConverter>();
    case NumberingFormat::UpperLetter: return std::make_unique<UpperLatinLetterNumberConverter>();
    case NumberingFormat::LowerRoman: return std::make_unique<LowerRomanNumberConverterClassic>();
    case NumberingFormat::UpperRoman: return std::make_unique<UpperRomanNumberConverterClassic>();
    case NumberingFormat::NumberInDash: return std::make_unique<NumberInDashNumberConverter>();
    case NumberingFormat::RussianLower: return std::make_unique<RussianLowerNumberConverter>();
    case NumberingFormat::RussianUpper: return std::make_unique<RussianUpperNumberConverter>();
    // The text formats have the decimal converter in every language.
    default: return std::make_unique<DecimalNumberConverter>();
  }
}

std::u16string OrdinalBasedNumberConverter::ConvertNumber(int64_t value) const {
  if (value < MinValue() || value > MaxValue()) return {};
  return ConvertNumberCore(value);
}

std::u16string DecimalNumberConverter::ConvertNumberCore(int64_t value) const { return Ascii(std::to_string(value)); }

std::u16string DecimalEnclosedParenthesesNumberConverter::ConvertNumberCore(int64_t value) const {
  return u"(" + DecimalNumberConverter::ConvertNumberCore(value) + u")";
}

std::u16string DecimalZeroNumberConverter::ConvertNumberCore(int64_t value) const {
  std::u16string digits = DecimalNumberConverter::ConvertNumberCore(value);
  return value >= 0 && value <= 9 ? u"0" + digits : digits;
}

std::u16string NumberInDashNumberConverter::ConvertNumberCore(int64_t value) const {
  return u"- " + DecimalNumberConverter::ConvertNumberCore(value) + u" -";
}

std::u16string AlphabetBasedNumberConverter::ConvertNumberCore(int64_t value) const {
  const auto length = static_cast<int64_t>(alphabet_.size());
  return std::u16string(static_cast<size_t>((value - 1) / length + 1), alphabet_[static_cast<size_t>((value - 1) % length)]);
}

UpperLatinLetterNumberConverter::UpperLatinLetterNumberConverter() : AlphabetBasedNumberConverter(kUpperLatin) {}
LowerLatinLetterNumberConverter::LowerLatinLetterNumberConverter() : AlphabetBasedNumberConverter(kLowerLatin) {}
RussianUpperNumberConverter::RussianUpperNumberConverter() : AlphabetBasedNumberConverter(kUpperRussian) {}
RussianLowerNumberConverter::RussianLowerNumberConverter() : AlphabetBasedNumberConverter(kLowerRussian) {}

std::u16string RomanNumberConverter::ConvertNumberCore(int64_t value) const {
  static constexpr std::array<std::pair<int64_t, const char*>, 13> kPairs{{{1000, "M"},
                                                                          {900, "CM"},
                                                                          {500, "D"},
                                                                          {400, "CD"},
                                                                          {100, "C"},
                                                                          {90, "XC"},
                                                                          {50, "L"},
                                                                          {40, "XL"},
                                                                          {10, "X"},
                                                                          {9, "IX"},
                                                                          {5, "V"},
                                                                          {4, "IV"},
                                                                          {1, "I"}}};
  std::string text;
  for (const auto& [amount, symbol] : kPairs) {
    while (value >= amount) {
      text += symbol;
      value -= amount;
    }
  }
  if (!upper_)
    for (char& ch : text) ch = static_cast<char>(ch - 'A' + 'a');
  return Ascii(text);
}

}  // namespace zeda
