/*
 * Checks the culture helpers: turning POSIX strftime-style formats into runtime date and time
 * patterns while reporting the date separator found, mapping locale names to cultures, and nesting
 * ScopedCulture overrides of the current culture.
 */
#include <gtest/gtest.h>

#include "platform/Culture.h"
#include "platform/TextEncoding.h"

namespace zeda::platform {
namespace {

TEST(Culture, PosixFormatsBecomeRuntimePatterns) {
  struct Case {
    std::u16string format;
    bool dropSeconds;
    std::u16string pattern;
    // Date parts always come out joined by "/" in the pattern, and the separator that was really
    // used is reported apart, as with %F giving "yyyy/MM/dd" and "-".
    std::u16string separator;  // "?" when the format has none
  } cases[] = {
      {u"%d.%m.%Y", false, u"dd/MM/yyyy", u"."},
      {u"%m/%d/%y", false, u"MM/dd/yy", u"/"},
      {u"%D", false, u"MM/dd/yy", u"/"},
      {u"%F", false, u"yyyy/MM/dd", u"-"},
      {u"%-d. %B %Y", false, u"d. MMMM yyyy", u"?"},
      {u"%A %e %b", false, u"dddd d MMM", u"?"},
      {u"%r", true, u"hh:mm tt", u"?"},
      {u"%T", true, u"HH:mm", u"?"},
      {u"%H:%M:%S", false, u"HH:mm:ss", u"?"},
      {u"%Hh%M", true, u"HH\\hmm", u"?"},
      // Conversions without an equivalent, and a lone "%" at the end, write nothing.
      {u"%j %Z%", false, u" ", u"?"},
  };
  for (const Case& c : cases) {
    // Starting at "?" shows which formats leave the separator untouched.
    std::u16string separator = u"?";
    // dropSeconds removes the seconds from a time conversion, so %T becomes "HH:mm". A literal
    // letter such as the "h" in %Hh%M is escaped with a backslash.
    EXPECT_EQ(PatternFromPosixFormat(c.format, &separator, c.dropSeconds), c.pattern)
        << Utf16ToUtf8(c.format);
    EXPECT_EQ(separator, c.separator) << Utf16ToUtf8(c.format);
  }
}

// "C", "POSIX", "C.UTF-8" and the empty name all give the invariant culture. An unknown name gives
// no culture at all.
TEST(Culture, CLocalesAreEnglishAndUnknownLocalesAreNone) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", ""})
    EXPECT_EQ(CultureFromLocale(name), CultureInfo::Invariant()) << name;
  EXPECT_FALSE(CultureFromLocale("xx_NOWHERE.UTF-8").has_value());
}

// Each scope restores whatever was current when it began, so the inner scope's exit brings back
// the comma and the outer one brings back the culture captured at the start.
TEST(Culture, ScopesNestAndRestore) {
  const CultureInfo system = CurrentCulture();
  CultureInfo comma;
  comma.decimalSeparator = u",";
  {
    ScopedCulture outer(comma);
    EXPECT_EQ(CurrentCulture().decimalSeparator, u",");
    {
      ScopedCulture inner(CultureInfo::Invariant());
      EXPECT_EQ(CurrentCulture().decimalSeparator, u".");
    }
    EXPECT_EQ(CurrentCulture().decimalSeparator, u",");
  }
  EXPECT_EQ(CurrentCulture(), system);
}

}  // namespace
}  // namespace zeda::platform
