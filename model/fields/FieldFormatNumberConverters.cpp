/*
 * Implements ConvertNumberCore for each form declared in the header. A single-character form
 * either adds the value to the start of a Unicode run or indexes a character table, and writes
 * plain digits (Decimal) outside its range. Digit-by-digit forms pass each character of
 * std::to_string through a mapping (MapDecimal). HexNumberConverter builds its digits itself.
 */
#include "model/fields/FieldFormatNumberConverters.h"

#include <array>

namespace zeda {

namespace {

// The stems and branches are indexed by value - 1; the zodiac-traditional form pairs them.
constexpr std::array<char16_t, 10> kHeavenlyStems{u'\u7532', u'\u4E59', u'\u4E19', u'\u4E01', u'\u620A',
                                                  u'\u5DF1', u'\u5E9A', u'\u8F9B', u'\u58EC', u'\u7678'};
constexpr std::array<char16_t, 12> kEarthlyBranches{u'\u5B50', u'\u4E11', u'\u5BC5', u'\u536F',
                                                    u'\u8FB0', u'\u5DF3', u'\u5348', u'\u672A',
                                                    u'\u7533', u'\u9149', u'\u620C', u'\u4EA5'};
// Indexed by the digit's value, so entry 0 is the ideograph for zero.
constexpr std::array<char16_t, 10> kIdeographDigits{u'\u3007', u'\u4E00', u'\u4E8C', u'\u4E09', u'\u56DB',
                                                    u'\u4E94', u'\u516D', u'\u4E03', u'\u516B', u'\u4E5D'};

// Each character of the decimal form through `map` (digits and the minus sign).
template <typename Map>
std::u16string MapDecimal(int64_t value, Map map) {
  // std::to_string yields only an optional '-' and digits, the only characters a map must handle.
  const std::string digits = std::to_string(value);
  std::u16string text;
  for (const char ch : digits) text += map(ch);
  return text;
}

std::u16string Decimal(int64_t value) {
  return MapDecimal(value, [](char ch) { return static_cast<char16_t>(ch); });
}

}  // namespace

std::u16string DecimalEnclosedCircleNumberConverter::ConvertNumberCore(int64_t value) const {
  // Unicode places the circled numbers in three blocks.
  if (value == 0) return u"\u24EA";
  // 1 maps to 0x2460 and 20 to 0x2473; 21 starts the second run at 0x3251 and 36 the third at
  // 0x32B1; negatives and values above 50 fall back to digits.
  if (value >= 1 && value <= 20) return std::u16string(1, static_cast<char16_t>(0x2460 + value - 1));
  if (value >= 21 && value <= 35) return std::u16string(1, static_cast<char16_t>(0x3251 + value - 21));
  if (value >= 36 && value <= 50) return std::u16string(1, static_cast<char16_t>(0x32B1 + value - 36));
  return Decimal(value);
}

std::u16string DecimalEnclosedFullstopNumberConverter::ConvertNumberCore(int64_t value) const {
  // 1 maps to 0x2488 and 20 to 0x249B; zero and negatives fall back to digits.
  if (value >= 1 && value <= 20) return std::u16string(1, static_cast<char16_t>(0x2488 + value - 1));
  return Decimal(value);
}

std::u16string DecimalParenthesizedCharacterNumberConverter::ConvertNumberCore(int64_t value) const {
  // 1 maps to 0x2474 and 20 to 0x2487.
  if (value >= 1 && value <= 20) return std::u16string(1, static_cast<char16_t>(0x2474 + value - 1));
  return Decimal(value);
}

std::u16string IdeographParenthesizedNumberConverter::ConvertNumberCore(int64_t value) const {
  // 1 maps to 0x3220 and 10 to 0x3229.
  if (value >= 1 && value <= 10) return std::u16string(1, static_cast<char16_t>(0x3220 + value - 1));
  return Decimal(value);
}

std::u16string DecimalFullWidthNumberConverter::ConvertNumberCore(int64_t value) const {
  // Each digit shifts to the run starting at 0xFF10, so '7' becomes 0xFF17; the minus sign has its
  // own full-width character.
  return MapDecimal(
      value, [](char ch) { return ch == '-' ? u'\uFF0D' : static_cast<char16_t>(0xFF10 + (ch - '0')); });
}

std::u16string IdeographDigitalNumberConverter::ConvertNumberCore(int64_t value) const {
  // The minus stays ASCII: -105 becomes "-" followed by the entries for 1, 0 and 5.
  return MapDecimal(
      value, [](char ch) { return ch == '-' ? u'-' : kIdeographDigits[static_cast<size_t>(ch - '0')]; });
}

std::u16string IdeographTraditionalNumberConverter::ConvertNumberCore(int64_t value) const {
  if (value >= 1 && value <= 10) return std::u16string(1, kHeavenlyStems[static_cast<size_t>(value - 1)]);
  return Decimal(value);
}

std::u16string IdeographZodiacNumberConverter::ConvertNumberCore(int64_t value) const {
  if (value >= 1 && value <= 12) return std::u16string(1, kEarthlyBranches[static_cast<size_t>(value - 1)]);
  return Decimal(value);
}

std::u16string IdeographZodiacTraditionalNumberConverter::ConvertNumberCore(int64_t value) const {
  if (value < 1 || value > 60) return Decimal(value);
  const auto index = static_cast<size_t>(value - 1);
  // The two indexes advance together, and 60 is the least common multiple of 10 and 12, so 1 to 60
  // give distinct pairs; 11 is index 10, stem 0 with branch 10.
  return {kHeavenlyStems[index % kHeavenlyStems.size()], kEarthlyBranches[index % kEarthlyBranches.size()]};
}

std::u16string HexNumberConverter::ConvertNumberCore(int64_t value) const {
  // Unsigned, so that the magnitude of the smallest value does not overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::u16string text;
  // Digits come least significant first and are inserted at the front; do-while makes 0 give "0".
  do {
    text.insert(text.begin(), u"0123456789ABCDEF"[magnitude % 16]);
    magnitude /= 16;
  } while (magnitude != 0);
  // The sign goes on last: -255 becomes "FF", then "-FF".
  if (value < 0) text.insert(text.begin(), u'-');
  return text;
}

}  // namespace zeda
