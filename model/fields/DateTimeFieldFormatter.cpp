/*
 * Turns a date and time value into field text in one of two ways. When a picture is given, it is
 * read as picture letters, an AM/PM keyword and quoted text; otherwise a culture pattern is used.
 * Each picture letter maps to one shared formatting item, which picks a supported length for the
 * run of that letter and renders it. Culture patterns go through FormatDateTimePattern instead,
 * whose letter set and quoting rules differ. Format stores the picture and the value on the
 * formatter before dispatching, and FormatDefault and FormatPicture read that state. An unmatched
 * quote throws FieldFormatException on either path.
 */
#include "model/fields/DateTimeFieldFormatter.h"

#include <algorithm>
#include <array>

namespace zeda {

using platform::CultureInfo;
using platform::DateTimeValue;

namespace {

// std::to_string yields ASCII digits and '-', and each char widens to one UTF-16 unit.
std::u16string Decimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Only non-negative values get leading zeros, and a longer text is left as it is. For example, (7,
// 2) gives "07", (-7, 2) gives "-7" and (123, 2) gives "123".
std::u16string Padded(int64_t value, size_t width) {
  std::u16string text = Decimal(value);
  if (value >= 0 && text.size() < width) text.insert(0, width - text.size(), u'0');
  return text;
}

// Values come from documents and fields; a month or day outside the calendar has no name rather
// than reading past the table.
template <size_t N>
std::u16string NameAt(const std::array<std::u16string, N>& names, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < N ? names[static_cast<size_t>(index)] : std::u16string();
}

// Adding 12 before the second modulo keeps negative hours in 0..11. For example, 0 gives 12, 13
// gives 1 and -1 gives 11.
int32_t Hour12(int32_t hour) {
  const int32_t rest = (hour % 12 + 12) % 12;
  return rest == 0 ? 12 : rest;
}

const std::u16string& Designator(const DateTimeValue& value, const CultureInfo& culture) {
  return value.hour < 12 ? culture.amDesignator : culture.pmDesignator;
}

// The items are function-local statics, built once and shared. Case matters for two letters: 'M'
// is month while 'm' is minute, and 'H' is the 24-hour clock while 'h' is the 12-hour one. Any
// other letter gets null and is copied as text.
const DateTimeFormattingItem* FindFormattingItem(char16_t letter) {
  static const DayFormattingItem kDay;
  static const MonthFormattingItem kMonth;
  static const YearFormattingItem kYear;
  static const Hour24FormattingItem kHour24;
  static const Hour12FormattingItem kHour12;
  static const MinuteFormattingItem kMinute;
  static const SecondFormattingItem kSecond;
  switch (letter) {
    case u'd':
    case u'D':
      return &kDay;
    case u'M':
      return &kMonth;
    case u'y':
    case u'Y':
      return &kYear;
    case u'H':
      return &kHour24;
    case u'h':
      return &kHour12;
    case u'm':
      return &kMinute;
    case u's':
    case u'S':
      return &kSecond;
    default:
      return nullptr;
  }
}

// Counts the identical characters from start, and the result is always at least 1. For example,
// "ddd," from 0 gives 3.
size_t RunLength(std::u16string_view text, size_t start) {
  size_t end = start + 1;
  while (end < text.size() && text[end] == text[start]) ++end;
  return end - start;
}

// Only the text is lowered, and only for ASCII letters, so the prefix must already be lower-case.
bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t ch = text[i];
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
    if (ch != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// Picks the first supported length that is at least the run, or the largest one when none is. The
// lengths must be ascending and non-empty. For a year {2,4}, a run of 1 gives 2, a run of 3 gives
// 4 and a run of 6 gives 4.
int32_t DateTimeFormattingItem::GetPatternLength(int32_t runLength) const noexcept {
  const std::span<const int32_t> lengths = PatternLengths();
  for (const int32_t length : lengths)
    if (length >= runLength) return length;
  return lengths.back();
}

std::span<const int32_t> NumericDateTimeFormattingItem::PatternLengths() const noexcept {
  static constexpr std::array<int32_t, 2> kLengths{1, 2};
  return kLengths;
}

std::u16string NumericDateTimeFormattingItem::Format(const DateTimeValue& value, int32_t patternLength,
                                                     const CultureInfo&) const {
  // A length of 2 or more pads to two digits, and a length of 1 writes the number unpadded.
  return Padded(GetNumber(value), patternLength >= 2 ? 2 : 1);
}

std::span<const int32_t> DayFormattingItem::PatternLengths() const noexcept {
  static constexpr std::array<int32_t, 4> kLengths{1, 2, 3, 4};
  return kLengths;
}

std::u16string DayFormattingItem::Format(const DateTimeValue& value, int32_t patternLength,
                                         const CultureInfo& culture) const {
  if (patternLength == 3) return NameAt(culture.abbreviatedDayNames, value.DayOfWeek());
  if (patternLength >= 4) return NameAt(culture.dayNames, value.DayOfWeek());
  return NumericDateTimeFormattingItem::Format(value, patternLength, culture);
}

std::span<const int32_t> MonthFormattingItem::PatternLengths() const noexcept {
  static constexpr std::array<int32_t, 4> kLengths{1, 2, 3, 4};
  return kLengths;
}

std::u16string MonthFormattingItem::Format(const DateTimeValue& value, int32_t patternLength,
                                           const CultureInfo& culture) const {
  // The month is 1-based while the name tables are 0-based. A month of 0 or 13 falls outside the
  // table and yields an empty name.
  if (patternLength == 3) return NameAt(culture.abbreviatedMonthNames, value.month - 1);
  if (patternLength >= 4) return NameAt(culture.monthNames, value.month - 1);
  return NumericDateTimeFormattingItem::Format(value, patternLength, culture);
}

std::span<const int32_t> YearFormattingItem::PatternLengths() const noexcept {
  static constexpr std::array<int32_t, 2> kLengths{2, 4};
  return kLengths;
}

std::u16string YearFormattingItem::Format(const DateTimeValue& value, int32_t patternLength,
                                          const CultureInfo&) const {
  // For example, "yy" with 2024 gives "24", but "yy" with 5 gives "5", because years up to 99 are
  // written unpadded. A length of 4 writes the whole year.
  if (patternLength == 2 && value.year > 99) return Padded(value.year % 100, 2);
  return Decimal(value.year);
}

int32_t Hour12FormattingItem::GetNumber(const DateTimeValue& value) const noexcept {
  return Hour12(value.hour);
}

std::u16string DateTimeFieldFormatter::Format(std::u16string_view picture, bool hasPicture,
                                              const DateTimeValue& value) {
  // Kept on the object because FormatDefault and FormatPicture take no value argument.
  formatString_ = picture;
  value_ = value;
  if (!hasPicture) return FormatDefault();
  return FormatPicture(formatString_);
}

std::u16string DateTimeFieldFormatter::FormatDefault() const {
  const CultureInfo& culture = Culture();
  // Both branches render through the culture-pattern path, never through the picture rules.
  return FormatDateTimePattern(
      useCurrentCultureDateTimeFormat_ ? std::u16string_view(culture.shortDatePattern) : DefaultFormat,
      value_, culture);
}

std::u16string DateTimeFieldFormatter::FormatPicture(std::u16string_view picture) const {
  const CultureInfo& culture = Culture();
  std::u16string result;
  size_t i = 0;
  while (i < picture.size()) {
    const char16_t ch = picture[i];
    if (const DateTimeFormattingItem* item = FindFormattingItem(ch)) {
      const size_t run = RunLength(picture, i);
      // A run longer than any length fits in int32_t for the comparison; pictures are field text.
      const int32_t length = item->GetPatternLength(static_cast<int32_t>(std::min<size_t>(run, 1000)));
      result += item->Format(value_, length, culture);
      // Consumes at most the chosen length, so an overlong run splits. For example, "dddddd"
      // writes the full day name for four characters, then the remaining "dd" writes the day
      // number. "yyy" takes length 4 but consumes only 3.
      i += std::min(run, static_cast<size_t>(length));
      continue;
    }
    if (StartsWithIgnoringAsciiCase(picture.substr(i), AMPMKeyword)) {
      // Writes the fixed "AM" or "PM", not the culture's designators.
      result += value_.hour < 12 ? u"AM" : u"PM";
      i += AMPMKeyword.size();
      continue;
    }
    if (ch == u'\'') {
      // A quote too near the end to enclose anything is dropped.
      if (i + 2 >= picture.size()) {
        ++i;
        continue;
      }
      // The character after the opening quote is text even when it is a quote.
      const size_t close = picture.find(u'\'', i + 2);
      if (close == std::u16string_view::npos) throw FieldFormatException(FieldFormatError::UnmatchedQuotes);
      result += picture.substr(i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    result += ch;
    ++i;
  }
  return result;
}

std::u16string TimeFieldFormatter::FormatDefault() const {
  const CultureInfo& culture = Culture();
  if (UseCurrentCultureDateTimeFormat())
    return FormatDateTimePattern(culture.shortTimePattern, Value(), culture);
  // Without the culture flag, the default time text goes through the picture rules rather than the
  // culture-pattern rules.
  return FormatPicture(DefaultTimeFormat);
}

// Renders a culture pattern. Unlike a picture, it accepts only lower-case 'd', treats 't' as the
// designator and '/' as the culture's date separator, honours both quote kinds and allows a
// backslash escape.
std::u16string FormatDateTimePattern(std::u16string_view pattern, const DateTimeValue& value,
                                     const CultureInfo& culture) {
  std::u16string result;
  size_t i = 0;
  while (i < pattern.size()) {
    const char16_t ch = pattern[i];
    const size_t run = RunLength(pattern, i);
    bool letter = true;
    switch (ch) {
      case u'd':
        result += run >= 4   ? NameAt(culture.dayNames, value.DayOfWeek())
                  : run == 3 ? NameAt(culture.abbreviatedDayNames, value.DayOfWeek())
                             : Padded(value.day, run);
        break;
      case u'M':
        result += run >= 4   ? NameAt(culture.monthNames, value.month - 1)
                  : run == 3 ? NameAt(culture.abbreviatedMonthNames, value.month - 1)
                             : Padded(value.month, run);
        break;
      // "y" and "yy" are the year in the century; longer runs pad the whole year to their length.
      case u'y':
        // For example, with the year 2024, "y" and "yy" give "24", "yyyy" gives "2024" and "yyyyy"
        // gives "02024". The width is capped at 10.
        result += Padded(run <= 2 ? value.year % 100 : value.year, std::min<size_t>(run, 10));
        break;
      case u'H':
        result += Padded(value.hour, std::min<size_t>(run, 2));
        break;
      case u'h':
        result += Padded(Hour12(value.hour), std::min<size_t>(run, 2));
        break;
      case u'm':
        result += Padded(value.minute, std::min<size_t>(run, 2));
        break;
      case u's':
        result += Padded(value.second, std::min<size_t>(run, 2));
        break;
      case u't': {
        const std::u16string& designator = Designator(value, culture);
        // A single 't' writes the first character of the designator. An empty designator yields
        // empty text.
        result += run == 1 ? designator.substr(0, 1) : designator;
        break;
      }
      default:
        letter = false;
        break;
    }
    if (letter) {
      i += run;
      continue;
    }
    if (ch == u'/') {
      result += culture.dateSeparator;
      ++i;
      continue;
    }
    if (ch == u'\'' || ch == u'"') {
      // A quote is closed only by the same quote character, so "'it\"s'" keeps the double quote as
      // text.
      const size_t close = pattern.find(ch, i + 1);
      if (close == std::u16string_view::npos) throw FieldFormatException(FieldFormatError::UnmatchedQuotes);
      result += pattern.substr(i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    // A trailing backslash with nothing after it falls through and is copied as it is.
    if (ch == u'\\' && i + 1 < pattern.size()) {
      result += pattern[i + 1];
      i += 2;
      continue;
    }
    result += ch;
    ++i;
  }
  return result;
}

}  // namespace zeda
