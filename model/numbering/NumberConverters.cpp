/*
 * Turns list numbers into text in the supported numbering formats. A factory picks one converter
 * per format, and the public ConvertNumber returns an empty string for values outside the
 * converter's range before calling the format's ConvertNumberCore. The decimal-based formats wrap
 * the plain digits, the alphabet formats repeat one letter, and Roman numerals come from greedy
 * subtraction. The descriptive converters first break a value into a list of DigitInfo items and
 * then map each item to a word; the ordinal one changes only the last word. A dollar-text
 * converter writes whole dollars in cardinal words and the cents as digits over 100.
 */
#include "model/numbering/NumberConverters.h"

#include <array>
#include <cmath>
#include <utility>

namespace zeda {

namespace {

// Widens each char on its own, so it gives the right text only for ASCII input, such as the output
// of std::to_string and the Roman symbols.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

constexpr char16_t kUpperLatin[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char16_t kLowerLatin[] = u"abcdefghijklmnopqrstuvwxyz";
// Without the short I and the hard and soft signs.
constexpr char16_t kUpperRussian[] = u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A\u041B\u041C\u041D"
                                     u"\u041E\u041F\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042B"
                                     u"\u042D\u042E\u042F";
// The same letters in lower case and in the same order, so both alphabets have the same length and
// give the same letter position for a value.
constexpr char16_t kLowerRussian[] = u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D"
                                     u"\u043E\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044B"
                                     u"\u044D\u044E\u044F";

}  // namespace

// The second argument is ignored. Any format without a case here, including the ordinal and text
// formats listed as supported below, gets the plain decimal converter.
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

// Each converter supplies its own MinValue and MaxValue bounds; ConvertNumberCore only ever sees
// values inside them.
std::u16string OrdinalBasedNumberConverter::ConvertNumber(int64_t value) const {
  if (value < MinValue() || value > MaxValue()) return {};
  return ConvertNumberCore(value);
}

std::u16string DecimalNumberConverter::ConvertNumberCore(int64_t value) const { return Ascii(std::to_string(value)); }

std::u16string DecimalEnclosedParenthesesNumberConverter::ConvertNumberCore(int64_t value) const {
  return u"(" + DecimalNumberConverter::ConvertNumberCore(value) + u")";
}

// Only 0 to 9 are padded: 7 gives "07", while 10 and negative values keep their plain digits.
std::u16string DecimalZeroNumberConverter::ConvertNumberCore(int64_t value) const {
  std::u16string digits = DecimalNumberConverter::ConvertNumberCore(value);
  return value >= 0 && value <= 9 ? u"0" + digits : digits;
}

std::u16string NumberInDashNumberConverter::ConvertNumberCore(int64_t value) const {
  return u"- " + DecimalNumberConverter::ConvertNumberCore(value) + u" -";
}

// For values from 1, the letter cycles through the alphabet and the count of letters grows by one
// per full pass. With 26 letters, 26 gives "z" and 28 gives two copies of the letter at index 1,
// "bb".
std::u16string AlphabetBasedNumberConverter::ConvertNumberCore(int64_t value) const {
  const auto length = static_cast<int64_t>(alphabet_.size());
  return std::u16string(static_cast<size_t>((value - 1) / length + 1), alphabet_[static_cast<size_t>((value - 1) % length)]);
}

UpperLatinLetterNumberConverter::UpperLatinLetterNumberConverter() : AlphabetBasedNumberConverter(kUpperLatin) {}
LowerLatinLetterNumberConverter::LowerLatinLetterNumberConverter() : AlphabetBasedNumberConverter(kLowerLatin) {}
RussianUpperNumberConverter::RussianUpperNumberConverter() : AlphabetBasedNumberConverter(kUpperRussian) {}
RussianLowerNumberConverter::RussianLowerNumberConverter() : AlphabetBasedNumberConverter(kLowerRussian) {}

// Greedy subtraction from the largest amount down. The two-letter subtractive pairs keep a symbol
// from repeating four times: 1994 yields M, CM, XC, IV, which is "MCMXCIV". A value below 1 leaves
// the text empty.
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
  // All symbols are upper-case ASCII letters, so shifting each by the case distance lowers them.
  if (!upper_)
    for (char& ch : text) ch = static_cast<char>(ch - 'A' + 'a');
  return Ascii(text);
}

std::span<const NumberingFormat> GetSupportNumberingFormat() {
  // A static array, so the returned span stays valid for the life of the program.
  static constexpr std::array kFormats{
      NumberingFormat::Decimal,      NumberingFormat::UpperRoman,
      NumberingFormat::LowerRoman,   NumberingFormat::UpperLetter,
      NumberingFormat::LowerLetter,  NumberingFormat::Ordinal,
      NumberingFormat::CardinalText, NumberingFormat::OrdinalText,
      NumberingFormat::DecimalZero,  NumberingFormat::RussianUpper,
      NumberingFormat::RussianLower, NumberingFormat::DecimalEnclosedParentheses,
      NumberingFormat::NumberInDash, NumberingFormat::Chicago,
  };
  return kFormats;
}

std::u16string OrdinalEnglishNumberConverter::ConvertNumberCore(int64_t value) const {
  // Unsigned, so that the magnitude of the smallest value does not overflow.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Only the last two digits matter. 11, 112 and 113 keep their rest below 21 and take "th". 21
  // gives (20 % 10) + 1 = 1, so "21st". 30 gives 10, so "th". A rest of 0 also gives "th".
  const uint64_t rest = magnitude % 100;
  // Up to twenty the whole rest decides, so that 11 to 13 are read as teens and take "th".
  const uint64_t unit = rest < 21 ? rest : (magnitude - 1) % 10 + 1;
  const char* suffix = unit == 1 ? "st" : unit == 2 ? "nd" : unit == 3 ? "rd" : "th";
  // The sign is kept in the text, while the suffix is taken from the magnitude: -1 gives "-1st".
  return Ascii(std::to_string(value) + suffix);
}

namespace {

// All these tables are indexed by the digit itself. The empty entries for zero units and for tens
// 0 and 1 are never looked up: tens are only produced for values from 20, and zero units are never
// produced.
constexpr std::array<std::u16string_view, 10> kUnits{u"",     u"one", u"two",   u"three", u"four",
                                                     u"five", u"six", u"seven", u"eight", u"nine"};
constexpr std::array<std::u16string_view, 10> kTeens{u"ten",      u"eleven",  u"twelve",  u"thirteen",
                                                     u"fourteen", u"fifteen", u"sixteen", u"seventeen",
                                                     u"eighteen", u"nineteen"};
constexpr std::array<std::u16string_view, 10> kTens{u"",      u"",      u"twenty",  u"thirty", u"forty",
                                                    u"fifty", u"sixty", u"seventy", u"eighty", u"ninety"};
constexpr std::array<std::u16string_view, 10> kHundreds{u"",
                                                        u"one hundred",
                                                        u"two hundred",
                                                        u"three hundred",
                                                        u"four hundred",
                                                        u"five hundred",
                                                        u"six hundred",
                                                        u"seven hundred",
                                                        u"eight hundred",
                                                        u"nine hundred"};

constexpr std::array<std::u16string_view, 10> kOrdinalUnits{
    u"", u"first", u"second", u"third", u"fourth", u"fifth", u"sixth", u"seventh", u"eighth", u"ninth"};
constexpr std::array<std::u16string_view, 10> kOrdinalTeens{
    u"tenth",     u"eleventh",  u"twelfth",     u"thirteenth", u"fourteenth",
    u"fifteenth", u"sixteenth", u"seventeenth", u"eighteenth", u"nineteenth"};
constexpr std::array<std::u16string_view, 10> kOrdinalTens{
    u"",         u"",         u"twentieth",  u"thirtieth", u"fortieth",
    u"fiftieth", u"sixtieth", u"seventieth", u"eightieth", u"ninetieth"};
constexpr std::array<std::u16string_view, 10> kOrdinalHundreds{u"",
                                                               u"one hundredth",
                                                               u"two hundredth",
                                                               u"three hundredth",
                                                               u"four hundredth",
                                                               u"five hundredth",
                                                               u"six hundredth",
                                                               u"seven hundredth",
                                                               u"eight hundredth",
                                                               u"nine hundredth"};

// One scale word: the value of one unit of the group, its DigitInfo kind, and its cardinal and
// ordinal words.
struct Group {
  uint64_t size;
  DigitInfoKind kind;
  std::u16string_view word;
  std::u16string_view ordinalWord;
};

// Ordered largest first, so AppendDigitsInfo peels the groups off from the top. The quintillion
// multiplier is at most 18 for a 64-bit value.
constexpr std::array<Group, 6> kGroups{{
    {1'000'000'000'000'000'000, DigitInfoKind::Quintillion, u"quintillion", u"quintillionth"},
    {1'000'000'000'000'000, DigitInfoKind::Quadrillion, u"quadrillion", u"quadrillionth"},
    {1'000'000'000'000, DigitInfoKind::Trillion, u"trillion", u"trillionth"},
    {1'000'000'000, DigitInfoKind::Billion, u"billion", u"billionth"},
    {1'000'000, DigitInfoKind::Million, u"million", u"millionth"},
    {1'000, DigitInfoKind::Thousands, u"thousand", u"thousandth"},
}};

// Used by the default branches of the word lookups to find the word for a group kind.
const Group* FindGroup(DigitInfoKind kind) {
  for (const Group& group : kGroups)
    if (group.kind == kind) return &group;
  return nullptr;
}

void AddSeparator(std::vector<DigitInfo>& items) {
  // Adds a space only between items, so the text never starts with one.
  if (!items.empty()) items.push_back({DigitInfoKind::Separator, u' '});
}

// The multiplier of a group is written into the same list as the rest, so that its first word is
// separated from the group word before it ("one million one thousand").
void AppendDigitsInfo(uint64_t value, std::vector<DigitInfo>& items) {
  // Example 1,001,000. The million group recurses on 1, giving [one], then adds a space and the
  // million item. The thousand group's recursion appends to the same list, so its AddSeparator
  // puts a space before "one", giving "one million one thousand".
  for (const Group& group : kGroups) {
    if (value < group.size) continue;
    AppendDigitsInfo(value / group.size, items);
    items.push_back({DigitInfoKind::Separator, u' '});
    items.push_back({group.kind, 0});
    value %= group.size;
  }
  // Example 345: Hundreds 3, then Tenths 4, a '-' separator and SingleNumeral 5, which reads
  // "three hundred forty-five". Round tens such as 40 add no hyphen.
  if (value >= 100) {
    AddSeparator(items);
    items.push_back({DigitInfoKind::Hundreds, static_cast<int32_t>(value / 100)});
    value %= 100;
  }
  if (value >= 20) {
    AddSeparator(items);
    items.push_back({DigitInfoKind::Tenths, static_cast<int32_t>(value / 10)});
    if (value % 10 != 0) {
      items.push_back({DigitInfoKind::Separator, u'-'});
      items.push_back({DigitInfoKind::SingleNumeral, static_cast<int32_t>(value % 10)});
    }
  } else if (value >= 10) {
    AddSeparator(items);
    // Teens carry the whole value from 10 to 19, which is why the word lookups subtract 10.
    items.push_back({DigitInfoKind::Teens, static_cast<int32_t>(value)});
  } else if (value >= 1) {
    AddSeparator(items);
    items.push_back({DigitInfoKind::Single, static_cast<int32_t>(value)});
  }
}

}  // namespace

std::vector<DigitInfo> DescriptiveNumberConverterBase::GenerateDigitsInfo(int64_t value) {
  std::vector<DigitInfo> items;
  // Zero or a negative value adds nothing here, so the list ends up holding only the Zero item.
  if (value > 0) AppendDigitsInfo(static_cast<uint64_t>(value), items);
  // Only the whole number can be zero: a group's multiplier and a group's rest of zero add no words.
  if (items.empty()) items.push_back({DigitInfoKind::Zero, 0});
  return items;
}

std::u16string DescriptiveNumberConverterBase::ConvertNumberCore(int64_t value) const {
  const std::vector<DigitInfo> items = GenerateDigitsInfo(value);
  std::u16string text;
  // The flag on the last item lets the ordinal converter change just the final word. The first
  // ASCII letter is then capitalised: 21 becomes "Twenty-one".
  for (size_t i = 0; i < items.size(); ++i) text += GetWord(items[i], i + 1 == items.size());
  if (!text.empty() && text[0] >= u'a' && text[0] <= u'z')
    text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
  return text;
}

std::u16string_view DescriptiveNumberConverterBase::GetCardinalWord(const DigitInfo& item) {
  // For number items the value is the index into the word table. For separators it is the
  // character itself, which picks between a hyphen and a space.
  const auto index = static_cast<size_t>(item.value);
  switch (item.kind) {
    case DigitInfoKind::Single:
    case DigitInfoKind::SingleNumeral:
      return kUnits.at(index);
    case DigitInfoKind::Zero:
      return u"zero";
    case DigitInfoKind::Teens:
      return kTeens.at(index - 10);
    case DigitInfoKind::Tenths:
      return kTens.at(index);
    case DigitInfoKind::Hundreds:
      return kHundreds.at(index);
    case DigitInfoKind::Separator:
      return item.value == u'-' ? u"-" : u" ";
    default:
      return FindGroup(item.kind)->word;
  }
}

std::u16string_view DescriptiveCardinalEnglishNumberConverter::GetWord(const DigitInfo& item, bool) const {
  return GetCardinalWord(item);
}

std::u16string_view DescriptiveOrdinalEnglishNumberConverter::GetWord(const DigitInfo& item,
                                                                      bool last) const {
  // Only the final word takes the ordinal form. 21 gives "twenty-" plus "first", and 1000 ends on
  // the thousand item, giving "one thousandth". A separator is never last in a generated list, but
  // it falls back to its cardinal text.
  if (!last) return GetCardinalWord(item);
  const auto index = static_cast<size_t>(item.value);
  switch (item.kind) {
    case DigitInfoKind::Single:
    case DigitInfoKind::SingleNumeral:
      return kOrdinalUnits.at(index);
    case DigitInfoKind::Zero:
      return u"zeroth";
    case DigitInfoKind::Teens:
      return kOrdinalTeens.at(index - 10);
    case DigitInfoKind::Tenths:
      return kOrdinalTens.at(index);
    case DigitInfoKind::Hundreds:
      return kOrdinalHundreds.at(index);
    case DigitInfoKind::Separator:
      return GetCardinalWord(item);
    default:
      return FindGroup(item.kind)->ordinalWord;
  }
}

namespace {

// Independent of the floating-point rounding mode, which other code may have changed.
double RoundHalfToEven(double value) {
  // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Anything else rounds to
  // the nearer whole number.
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5) return lower + 1;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2) == 0 ? lower : lower + 1;
}

}  // namespace

std::u16string NumberToDollarTextConverter::ConvertNumber(double value) const {
  // 2^63: the first whole amount that the cardinal words cannot take.
  constexpr double kBeyondRange = 9223372036854775808.0;
  // The negated comparison also sends NaN to the empty result, along with negative amounts and
  // amounts from 2^63 up.
  if (!(value >= 0) || value >= kBeyondRange) return {};
  const double whole = std::trunc(value);
  auto dollars = static_cast<int64_t>(whole);
  // The fraction is scaled to hundredths and rounded half to even, so an exact half cent goes to
  // the even cent.
  auto cents = static_cast<int64_t>(RoundHalfToEven((value - whole) * 100));
  // 2.999 is three dollars, not two dollars and a hundred cents. An amount this close to the next
  // dollar has a fraction only below 2^52, so the carry cannot leave the range.
  if (cents == 100) {
    ++dollars;
    cents = 0;
  }
  // The cardinal converter capitalises its first letter: 12.5 gives "Twelve and 50/100", and 0
  // gives "Zero and 00/100".
  const std::u16string words = DescriptiveCardinalEnglishNumberConverter().ConvertNumber(dollars);
  // Zero cents are written as "00".
  const std::u16string centsText = cents > 0 && cents < 100 ? Ascii(std::to_string(cents)) : u"00";
  return words + u" and " + centsText + u"/100";
}

}  // namespace zeda
