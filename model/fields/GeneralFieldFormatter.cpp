/*
 * Implements the "\*" switch keywords. A fixed table maps each number keyword to a conversion that
 * rounds the value half to even into a 64-bit integer, checks it against that keyword's range and
 * hands it to a number converter; four case keywords instead drive a CaseConverter one character
 * at a time. FindKeyword resolves a spelling against a table through LookupKeyword, and each
 * Format then dispatches on that exact spelling. GeneralFieldFormatter::Format tries the number
 * table first, evaluating the text as an expression when no number is given, then the case table,
 * and raises UnknownSwitchArgument when neither knows the keyword. The rich-text formatter shares
 * one CaseConverter across all runs, so its state carries from one run into the next.
 */
#include "model/fields/GeneralFieldFormatter.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "model/fields/FieldFormatCalculator.h"
#include "model/fields/FieldFormatNumberConverters.h"
#include "model/fields/NumericFieldFormatter.h"
#include "model/history/HistoryItems.h"

namespace zeda {

using platform::CultureInfo;

namespace {

// Every rounding and range failure ends here, so all number keywords report the same
// NumberCannotBeRepresented error.
[[noreturn]] void ThrowNotRepresentable() {
  throw FieldFormatException(FieldFormatError::NumberCannotBeRepresented);
}

// Halves to even, independent of the floating-point rounding mode other code may have set.
// A value with no 64-bit integer form cannot be written by any integer keyword.
int64_t ToInteger(double value) {
  // NaN has to be caught here, because every comparison with NaN is false and it would slip
  // through the range check below into the cast.
  if (!std::isfinite(value)) ThrowNotRepresentable();
  const double lower = std::floor(value);
  const double fraction = value - lower;
  double rounded = lower;
  // Worked cases: 2.5 has lower 2, which is even, so it stays 2; 3.5 has lower 3, which is odd, so
  // it becomes 4; -2.5 has lower -3 and fmod gives -1, so it rounds up to -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2) != 0)) rounded = lower + 1;
  // -2^63 and 2^63 are exact doubles; everything in [-2^63, 2^63) converts.
  if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) ThrowNotRepresentable();
  return static_cast<int64_t>(rounded);
}

// The range is checked after rounding, so with min 0 a value of -0.4 rounds to 0 and is accepted,
// while -0.6 rounds to -1 and throws.
int64_t ToIntegerIn(double value, int64_t min, int64_t max) {
  const int64_t integer = ToInteger(value);
  if (integer < min || integer > max) ThrowNotRepresentable();
  return integer;
}

// Used as an upper bound meaning no limit beyond what ToInteger already enforces.
constexpr int64_t kAny = std::numeric_limits<int64_t>::max();

// Only ASCII A to Z change; every other character, accented letters included, passes through
// unchanged.
std::u16string AsciiLower(std::u16string text) {
  for (char16_t& ch : text)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
  return text;
}

// By default only representability is checked; each table entry narrows the bounds, for example
// (v, 0) for keywords that have no form for negative numbers.
template <typename Converter>
std::u16string Convert(double value, int64_t min = std::numeric_limits<int64_t>::min(), int64_t max = kAny) {
  return Converter().ConvertNumber(ToIntegerIn(value, min, max));
}

// Roman numerals stop at a million (the converter's bound keeps a huge value from taking the
// memory of a thousand Ms per million); zero and negative numbers have none.
template <typename Converter>
std::u16string ConvertRoman(double value) {
  // The full int64 range is passed, so the range check comes from the converter itself: an empty
  // result is reported as an error rather than written out as empty text.
  std::u16string text = Convert<Converter>(value);
  if (text.empty()) ThrowNotRepresentable();
  return text;
}

// Up to 14 decimals, no trailing zeros: the picture "0.##############" of the runtime.
std::u16string SingleByteNumber(double value, const CultureInfo& culture) {
  // Infinities and NaN do not throw here; they go to the default number format instead.
  if (!std::isfinite(value)) return FormatNumberDefault(value, culture);
  char buffer[512];
  // The buffer holds the widest fixed double, about 309 integer digits plus sign, point and 14
  // decimals. Example: 2.0 is written "2.00000000000000", which is then trimmed to "2."; 3.5 is
  // trimmed to "3.5".
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 14).ptr;
  std::string text(buffer, end);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A tiny negative value such as -1e-15 prints as "-0.00000000000000" and trims to "-0", as
  // negative zero does; both become "0".
  if (text == "-0") text = "0";
  std::u16string result;
  for (const char ch : text) {
    // Only the decimal separator follows the culture; no group separators are inserted.
    if (ch == '.') {
      result += culture.decimalSeparator;
    } else {
      result += static_cast<char16_t>(ch);
    }
  }
  return result;
}

using NumberConversion = std::u16string (*)(double value, const CultureInfo& culture);

struct NumberKeyword {
  std::u16string_view keyword;
  NumberConversion conversion;
};

// Capture-free lambdas convert to function pointers, which lets this table be constexpr. It is
// searched by exact spelling, and the ALPHABETIC/alphabetic and ROMAN/roman pairs differ only in
// case, which is why FindKeyword tries the upper-cased spelling first.
constexpr std::array<NumberKeyword, 23> kNumberKeywords{{
    {u"ALPHABETIC",
     [](double v, const CultureInfo&) { return Convert<UpperLatinLetterNumberConverter>(v, 0, 780); }},
    {u"alphabetic",
     [](double v, const CultureInfo&) { return Convert<LowerLatinLetterNumberConverter>(v, 0, 780); }},
    {u"arabic", [](double v, const CultureInfo&) { return Convert<DecimalNumberConverter>(v); }},
    {u"arabicdash", [](double v, const CultureInfo&) { return Convert<NumberInDashNumberConverter>(v); }},
    {u"cardtext",
     [](double v, const CultureInfo&) {
       // Only 0 to 999,999 can be written as words; the converter's output is then lower-cased.
       return AsciiLower(Convert<DescriptiveCardinalEnglishNumberConverter>(v, 0, 999'999));
     }},
    {u"circlenum",
     [](double v, const CultureInfo&) { return Convert<DecimalEnclosedCircleNumberConverter>(v, 0); }},
    {u"dbchar", [](double v, const CultureInfo&) { return Convert<DecimalFullWidthNumberConverter>(v); }},
    {u"dbnum1", [](double v, const CultureInfo&) { return Convert<IdeographDigitalNumberConverter>(v); }},
    {u"kanjinum1", [](double v, const CultureInfo&) { return Convert<IdeographDigitalNumberConverter>(v); }},
    {u"dollartext",
     [](double v, const CultureInfo&) {
       // The negated test also rejects NaN. Unlike the other keywords, the unrounded double itself
       // goes to the converter.
       if (!(v >= 0 && v < 1'000'000)) ThrowNotRepresentable();
       return AsciiLower(NumberToDollarTextConverter().ConvertNumber(v));
     }},
    {u"gb1",
     [](double v, const CultureInfo&) { return Convert<DecimalEnclosedFullstopNumberConverter>(v, 0); }},
    {u"gb2", [](double v,
                const CultureInfo&) { return Convert<DecimalParenthesizedCharacterNumberConverter>(v, 0); }},
    {u"gb3",
     [](double v, const CultureInfo&) {
       // Circled forms are used up to 10 and plain decimal digits from 11 on, so 7 is written
       // circled and 11 is written "11".
       const int64_t n = ToIntegerIn(v, 0, kAny);
       return n <= 10 ? DecimalEnclosedCircleNumberConverter().ConvertNumber(n)
                      : DecimalNumberConverter().ConvertNumber(n);
     }},
    {u"gb4",
     [](double v, const CultureInfo&) { return Convert<IdeographParenthesizedNumberConverter>(v, 0); }},
    {u"hex", [](double v, const CultureInfo&) { return Convert<HexNumberConverter>(v); }},
    {u"ordinal", [](double v, const CultureInfo&) { return Convert<OrdinalEnglishNumberConverter>(v); }},
    {u"ordtext",
     [](double v, const CultureInfo&) {
       // Same bounds and lower-casing as cardtext.
       return AsciiLower(Convert<DescriptiveOrdinalEnglishNumberConverter>(v, 0, 999'999));
     }},
    {u"ROMAN",
     [](double v, const CultureInfo&) { return ConvertRoman<UpperRomanNumberConverterClassic>(v); }},
    {u"roman",
     [](double v, const CultureInfo&) { return ConvertRoman<LowerRomanNumberConverterClassic>(v); }},
    {u"sbchar", [](double v, const CultureInfo& culture) { return SingleByteNumber(v, culture); }},
    {u"zodiac1",
     [](double v, const CultureInfo&) { return Convert<IdeographTraditionalNumberConverter>(v, 0); }},
    {u"zodiac2", [](double v, const CultureInfo&) { return Convert<IdeographZodiacNumberConverter>(v, 0); }},
    {u"zodiac3",
     [](double v, const CultureInfo&) { return Convert<IdeographZodiacTraditionalNumberConverter>(v, 0); }},
}};

constexpr std::array<std::pair<std::u16string_view, GeneralStringConversion>, 4> kStringKeywords{{
    {u"caps", GeneralStringConversion::Caps},
    {u"firstcap", GeneralStringConversion::FirstCap},
    {u"lower", GeneralStringConversion::Lower},
    {u"upper", GeneralStringConversion::Upper},
}};

// The locale is created once; a null result, when the system has no C.UTF-8, is cached as well and
// makes IsWordCharacter fall back to ASCII.
locale_t UnicodeLocale() {
  // C.UTF-8 carries the full Unicode character classes; without it only ASCII letters and digits
  // make words.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

bool IsWordCharacter(char16_t ch) {
  // A surrogate half is never a word character, so for "caps" a character outside the BMP acts as
  // a word break.
  if (ch >= 0xD800 && ch <= 0xDFFF) return false;
  if (const locale_t locale = UnicodeLocale()) return iswalnum_l(ch, locale) != 0;
  // Without the Unicode locale, only ASCII letters and digits count as word characters.
  return ch < 0x80 && iswalnum(ch) != 0;
}

// Converts a text handed over in pieces as if it were one: "caps" needs to know whether the
// character before a piece ended a word.
class CaseConverter {
 public:
  explicit CaseConverter(GeneralStringConversion conversion) : conversion_(conversion) {}

  char16_t Next(char16_t ch) {
    char16_t result = ch;
    switch (conversion_) {
      case GeneralStringConversion::Upper:
        result = ConvertCase(ch, CaseConversion::Upper, false);
        break;
      case GeneralStringConversion::Lower:
        result = ConvertCase(ch, CaseConversion::Lower, false);
        break;
      case GeneralStringConversion::FirstCap:
        // Only the very first character of the whole text is upper-cased and the rest is left as
        // it was: "hello wORLD" becomes "Hello wORLD".
        if (first_) result = ConvertCase(ch, CaseConversion::Upper, false);
        break;
      case GeneralStringConversion::Caps:
        // A character is upper-cased after a non-word character and lower-cased after a word
        // character: "hELLO wORLD" becomes "Hello World", and "o'neil" becomes "O'Neil".
        result = ConvertCase(ch, previousIsWord_ ? CaseConversion::Lower : CaseConversion::Upper, false);
        break;
    }
    first_ = false;
    // The word test looks at the original character, not the converted one, and runs for every
    // conversion so that the state is always current.
    previousIsWord_ = IsWordCharacter(ch);
    return result;
  }

 private:
  GeneralStringConversion conversion_;
  bool first_ = true;
  bool previousIsWord_ = false;
};

}  // namespace

// Example: "Roman" upper-cases to "ROMAN" and is found; "Upper" gives "UPPER", which the case
// table lacks, so the lower-cased "upper" is found; "rOMAN" starts lower-case and resolves only as
// "roman". An empty result means not found.
std::u16string_view GeneralKeywordFormatter::FindKeyword(std::u16string_view keyword) const {
  if (keyword.empty()) return {};
  if (keyword[0] >= u'A' && keyword[0] <= u'Z') {
    if (const std::u16string_view found = LookupKeyword(AsciiUpper(keyword)); !found.empty()) return found;
  }
  return LookupKeyword(AsciiLower(std::u16string(keyword)));
}

// The table's spelling is returned rather than the argument, so the result points at a string
// literal and outlives the caller's buffer.
std::u16string_view GeneralNumberFormatter::LookupKeyword(std::u16string_view exactKeyword) const {
  for (const NumberKeyword& entry : kNumberKeywords)
    if (entry.keyword == exactKeyword) return entry.keyword;
  return {};
}

std::u16string GeneralNumberFormatter::Format(std::u16string_view keyword, double value,
                                              const CultureInfo& culture) const {
  // The keyword must already be the exact table spelling; no case folding is done here.
  for (const NumberKeyword& entry : kNumberKeywords)
    if (entry.keyword == keyword) return entry.conversion(value, culture);
  throw FieldFormatException(FieldFormatError::UnknownSwitchArgument);
}

std::optional<GeneralStringConversion> GeneralStringFormatter::GetConversion(
    std::u16string_view exactKeyword) {
  for (const auto& [name, conversion] : kStringKeywords)
    if (name == exactKeyword) return conversion;
  return std::nullopt;
}

std::u16string_view GeneralStringFormatter::LookupKeyword(std::u16string_view exactKeyword) const {
  for (const auto& entry : kStringKeywords)
    if (entry.first == exactKeyword) return entry.first;
  return {};
}

std::u16string GeneralStringFormatter::Format(std::u16string_view keyword, std::u16string_view text) const {
  // Unlike FormatRuns, this does not call FindKeyword, so the keyword must match the table's
  // spelling exactly.
  const auto conversion = GetConversion(keyword);
  if (!conversion) throw FieldFormatException(FieldFormatError::UnknownSwitchArgument);
  CaseConverter converter(*conversion);
  std::u16string result;
  // Each character maps to exactly one character, so the result has the same length as the input.
  result.reserve(text.size());
  for (const char16_t ch : text) result += converter.Next(ch);
  return result;
}

void GeneralDocumentModelStringFormatter::FormatRuns(std::u16string_view keyword,
                                                     std::vector<std::u16string>& runTexts) const {
  // An unknown keyword makes FindKeyword return empty, and GetConversion returns nullopt for that
  // empty spelling, which leads to the throw.
  const auto conversion = GetConversion(FindKeyword(keyword));
  if (!conversion) throw FieldFormatException(FieldFormatError::UnknownSwitchArgument);
  // One converter serves all runs: "caps" over the runs "hel" and "lo world" yields "Hel" and "lo
  // World", because the word state carries across the run boundary.
  CaseConverter converter(*conversion);
  for (std::u16string& text : runTexts)
    for (char16_t& ch : text) ch = converter.Next(ch);
}

std::u16string GeneralFieldFormatter::Format(std::optional<double> numericValue, std::u16string_view text,
                                             std::u16string_view keyword) const {
  const CultureInfo& culture = Culture();
  if (const std::u16string_view numberKeyword = numberFormatter_.FindKeyword(keyword);
      !numberKeyword.empty()) {
    // A number passed in by the caller wins over the text; the text is parsed only when there is
    // none.
    if (!numericValue) {
      try {
        numericValue = MathematicalCalculator::Calculate(text, culture);
      } catch (const FieldFormatException&) {
        // Text that is not a valid expression comes back unchanged, but a range error raised by
        // the Format call below still propagates.
        return std::u16string(text);
      }
    }
    return numberFormatter_.Format(numberKeyword, *numericValue, culture);
  }
  if (const std::u16string_view stringKeyword = stringFormatter_.FindKeyword(keyword); !stringKeyword.empty())
    return stringFormatter_.Format(stringKeyword, text);
  throw FieldFormatException(FieldFormatError::UnknownSwitchArgument);
}

bool GeneralFieldFormatter::IsGeneralDocumentModelStringFormatter(std::u16string_view keyword) {
  // A temporary formatter is built only for the lookup; the result is true for the four case
  // keywords in any spelling that FindKeyword accepts.
  return !GeneralDocumentModelStringFormatter().FindKeyword(keyword).empty();
}

bool GeneralFieldFormatter::IsResultOptionKeyword(std::u16string_view keyword) {
  // Upper-casing both sides makes the comparison ASCII case-insensitive, so "MergeFormat" matches.
  const std::u16string upper = AsciiUpper(keyword);
  return upper == u"MERGEFORMAT" || upper == u"MERGEFORMATINET" || upper == u"CHARFORMAT";
}

}  // namespace zeda
