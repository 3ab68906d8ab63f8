// The number and date conventions of the user's locale that field results are written with:
// separators, digit grouping, date and time patterns and the month and day names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeda::platform {

// One locale's conventions. The patterns use the letters of the runtime's date formatting ("d",
// "M", "y", "H", "h", "m", "s", "t"), where "/" stands for `dateSeparator` and quoted or
// backslash-escaped text is literal.
struct CultureInfo {
  std::u16string decimalSeparator = u".";
  std::u16string groupSeparator = u",";
  // Digits per group counted from the decimal point; 0 for a locale that does not group.
  int32_t groupSize = 3;
  std::u16string dateSeparator = u"/";
  std::u16string shortDatePattern = u"M/d/yyyy";
  std::u16string shortTimePattern = u"h:mm tt";
  std::u16string amDesignator = u"AM";
  std::u16string pmDesignator = u"PM";
  // January first.
  std::array<std::u16string, 12> monthNames{u"January",   u"February", u"March",    u"April",
                                            u"May",       u"June",     u"July",     u"August",
                                            u"September", u"October",  u"November", u"December"};
  std::array<std::u16string, 12> abbreviatedMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                       u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  // Sunday first, as DateTimeValue::DayOfWeek counts.
  std::array<std::u16string, 7> dayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
  std::array<std::u16string, 7> abbreviatedDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};

  // The English conventions, used for the "C" and POSIX locales and whenever a locale cannot be read.
  static CultureInfo Invariant() { return {}; }
  bool operator==(const CultureInfo&) const = default;
};

// The conventions of the named locale ("de_DE.UTF-8"); the English ones for "C", "POSIX" and
// "C.<codeset>"; nullopt when the system does not have the locale.
std::optional<CultureInfo> CultureFromLocale(const std::string& localeName);

// The process's culture: each category taken from the environment as setlocale(LC_ALL, "") would
// (LC_ALL, then LC_NUMERIC or LC_TIME, then LANG), read on first use and kept until
// RefreshCurrentCulture. None of these functions is thread-safe with RefreshCurrentCulture or a
// ScopedCulture being made or destroyed: the model reads the culture on the thread that owns it.
const CultureInfo& CurrentCulture();
// Reads the environment's locale again, after the user changed their format settings.
void RefreshCurrentCulture();

// Makes CurrentCulture return `culture` for its lifetime (tests, and output that must not depend
// on the machine). Scopes nest; they must end in the reverse order of their start.
class ScopedCulture {
 public:
  explicit ScopedCulture(CultureInfo culture);
  ~ScopedCulture();
  ScopedCulture(const ScopedCulture&) = delete;
  ScopedCulture& operator=(const ScopedCulture&) = delete;

 private:
  CultureInfo culture_;
  const CultureInfo* previous_;
};

// A POSIX date or time format (nl_langinfo's D_FMT or T_FMT, "%d.%m.%Y") as a runtime pattern
// ("dd/MM/yyyy"), the first separator between its parts being the date separator written as "/"
// and returned in `dateSeparator` (left unchanged when the format has none). Conversions without
// an equivalent are dropped; with `dropSeconds` the seconds and the separator before them are too.
std::u16string PatternFromPosixFormat(std::u16string_view format, std::u16string* dateSeparator,
                                      bool dropSeconds);

}  // namespace zeda::platform
