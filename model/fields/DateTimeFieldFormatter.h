// The "\@" switch: a date and time written through a picture such as "dddd, d MMMM yyyy".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/fields/FieldFormatter.h"
#include "platform/DateTime.h"

namespace zeda {

// One letter of a date picture. A run of the letter is written in the first accepted length that is
// at least the run's length, or in the longest one.
class DateTimeFormattingItem {
 public:
  virtual ~DateTimeFormattingItem() = default;
  // Ascending.
  virtual std::span<const int32_t> PatternLengths() const noexcept = 0;
  virtual std::u16string Format(const platform::DateTimeValue& value, int32_t patternLength,
                                const platform::CultureInfo& culture) const = 0;
  int32_t GetPatternLength(int32_t runLength) const noexcept;
};

// A number of one or two digits; length 2 pads a single digit with "0".
class NumericDateTimeFormattingItem : public DateTimeFormattingItem {
 public:
  std::span<const int32_t> PatternLengths() const noexcept override;
  std::u16string Format(const platform::DateTimeValue& value, int32_t patternLength,
                        const platform::CultureInfo& culture) const override;

 protected:
  virtual int32_t GetNumber(const platform::DateTimeValue& value) const noexcept = 0;
};

// 1, 2: the day of the month; 3, 4: the abbreviated and full day name.
class DayFormattingItem final : public NumericDateTimeFormattingItem {
 public:
  std::span<const int32_t> PatternLengths() const noexcept override;
  std::u16string Format(const platform::DateTimeValue& value, int32_t patternLength,
                        const platform::CultureInfo& culture) const override;

 protected:
  int32_t GetNumber(const platform::DateTimeValue& value) const noexcept override { return value.day; }
};

// 1, 2: the month number; 3, 4: the abbreviated and full month name.
class MonthFormattingItem final : public NumericDateTimeFormattingItem {
 public:
  std::span<const int32_t> PatternLengths() const noexcept override;
  std::u16string Format(const platform::DateTimeValue& value, int32_t patternLength,
                        const platform::CultureInfo& culture) const override;

 protected:
  int32_t GetNumber(const platform::DateTimeValue& value) const noexcept override { return value.month; }
};

// 2: the last two digits of a year above 99 (a year up to 99 as it is); 4: the whole year.
class YearFormattingItem final : public DateTimeFormattingItem {
 public:
  std::span<const int32_t> PatternLengths() const noexcept override;
  std::u16string Format(const platform::DateTimeValue& value, int32_t patternLength,
                        const platform::CultureInfo& culture) const override;
};

class Hour24FormattingItem final : public NumericDateTimeFormattingItem {
 protected:
  int32_t GetNumber(const platform::DateTimeValue& value) const noexcept override { return value.hour; }
};

// 1 to 12: midnight and noon are both 12.
class Hour12FormattingItem final : public NumericDateTimeFormattingItem {
 protected:
  int32_t GetNumber(const platform::DateTimeValue& value) const noexcept override;
};

class MinuteFormattingItem final : public NumericDateTimeFormattingItem {
 protected:
  int32_t GetNumber(const platform::DateTimeValue& value) const noexcept override { return value.minute; }
};

class SecondFormattingItem final : public NumericDateTimeFormattingItem {
 protected:
  int32_t GetNumber(const platform::DateTimeValue& value) const noexcept override { return value.second; }
};

// Writes a date and time through a field's "\@" picture, or in the default form without one.
class DateTimeFieldFormatter : public FieldFormatter {
 public:
  static constexpr std::u16string_view AMPMKeyword = u"am/pm";
  static constexpr std::u16string_view DefaultFormat = u"M/d/yyyy";

  // A picture that was given but is empty gives empty text. Raises FieldFormatException for a
  // quote that is not closed.
  std::u16string Format(std::u16string_view picture, bool hasPicture, const platform::DateTimeValue& value);

  // Off: the default output is DefaultFormat; on: the culture's short date.
  bool UseCurrentCultureDateTimeFormat() const noexcept { return useCurrentCultureDateTimeFormat_; }
  void SetUseCurrentCultureDateTimeFormat(bool value) noexcept { useCurrentCultureDateTimeFormat_ = value; }

  // The picture and the value of the last Format.
  const std::u16string& FormatString() const noexcept { return formatString_; }
  const platform::DateTimeValue& Value() const noexcept { return value_; }

 protected:
  // The text without a picture.
  virtual std::u16string FormatDefault() const;
  std::u16string FormatPicture(std::u16string_view picture) const;

 private:
  std::u16string formatString_;
  platform::DateTimeValue value_;
  bool useCurrentCultureDateTimeFormat_ = false;
};

// TIME fields: without a picture, the time of day ("h:mm am/pm", or the culture's short time).
class TimeFieldFormatter final : public DateTimeFieldFormatter {
 public:
  static constexpr std::u16string_view DefaultTimeFormat = u"h:mm am/pm";

 protected:
  std::u16string FormatDefault() const override;
};

// A date and time through a pattern of the runtime's date formatting, the form of the culture's
// patterns: "/" is the culture's date separator, "t" and "tt" the AM or PM designator, quoted and
// backslash-escaped characters are literal, and a run of a letter is not cut into items ("yyy" is a
// year of at least three digits).
std::u16string FormatDateTimePattern(std::u16string_view pattern, const platform::DateTimeValue& value,
                                     const platform::CultureInfo& culture);

}  // namespace zeda
