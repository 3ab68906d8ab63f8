/*
 * Tests the field result formatters on their own: date-time pictures and runtime date patterns,
 * numeric pictures and the ranges they parse into, the formula evaluator, the \\* keywords for
 * numbers and text, and PAGE and NUMPAGES result formatting. The fixture runs every test under the
 * invariant culture. A hand-built culture with German-style separators and names is swapped in
 * with ScopedCulture where separators or names matter. Errors are checked by the exact text of the
 * FieldFormatException they raise, which ErrorOf captures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/fields/FieldFormatters.h"
#include "platform/TextEncoding.h"

namespace zeda {
namespace {

using platform::CultureInfo;
using platform::DateTimeValue;
using platform::ScopedCulture;

// Converts to UTF-8 so that gtest prints readable text when an assertion fails.
std::string Utf8(std::u16string_view text) {
  return platform::Utf16ToUtf8(text);
}

// The error text a call raises, "" when it raises none.
std::string ErrorOf(const std::function<void()>& call) {
  // Only FieldFormatException is caught, so any other exception still escapes and fails the test.
  try {
    call();
  } catch (const FieldFormatException& e) {
    return e.what();
  }
  return {};
}

// Only the members set here differ from a default CultureInfo. Day and month names are replaced at
// index 2 alone, which the tests below show as Tuesday and March.
CultureInfo GermanCulture() {
  CultureInfo culture;
  culture.decimalSeparator = u",";
  culture.groupSeparator = u".";
  culture.dateSeparator = u".";
  culture.shortDatePattern = u"dd/MM/yyyy";
  culture.shortTimePattern = u"HH:mm";
  culture.dayNames[2] = u"Dienstag";
  culture.monthNames[2] = u"M\u00E4rz";
  return culture;
}

// Every test runs in the English conventions, whatever the machine's locale.
class FieldFormatters : public ::testing::Test {
 protected:
  // Built for each test and held until the fixture is torn down, so a test that swaps in another
  // culture affects only itself.
  ScopedCulture culture_{CultureInfo::Invariant()};
};

// Tuesday, 5 March 2024, 08:07:09.
constexpr DateTimeValue kMorning{2024, 3, 5, 8, 7, 9, 0};

TEST_F(FieldFormatters, DatePictures) {
  struct Case {
    std::u16string picture;
    DateTimeValue value;
    std::u16string expected;
  } cases[] = {
      {u"dddd, d MMMM yyyy", kMorning, u"Tuesday, 5 March 2024"},
      {u"dd.MM.yy", kMorning, u"05.03.24"},
      {u"ddd d MMM", kMorning, u"Tue 5 Mar"},
      {u"DD/M/YYYY", kMorning, u"05/3/2024"},
      // A run is cut at the longest length its item has; the rest starts a new item.
      {u"ddddd", kMorning, u"Tuesday5"},
      {u"yyy", kMorning, u"2024"},
      {u"y", kMorning, u"24"},
      {u"yy", {2005, 1, 1}, u"05"},
      {u"yy", {99, 1, 1}, u"99"},
      // Each run is of one exact character.
      {u"dD", kMorning, u"55"},
      {u"HH:mm", kMorning, u"08:07"},
      {u"H:m:s", kMorning, u"8:7:9"},
      {u"hh:mm:SS", {2024, 3, 5, 13, 4, 9}, u"01:04:09"},
      {u"h:mm am/pm", {2024, 3, 5, 0, 5, 0}, u"12:05 AM"},
      {u"h:mm am/pm", {2024, 3, 5, 13, 0, 0}, u"1:00 PM"},
      {u"h AM/PM", {2024, 3, 5, 12, 0, 0}, u"12 PM"},
      {u"'Day' d", kMorning, u"Day 5"},
      // The character after an opening quote is text, even a quote.
      {u"'''", kMorning, u"'"},
      // A quote at the last or next-to-last place encloses nothing and is dropped.
      {u"d'", kMorning, u"5"},
      {u"d 'x", kMorning, u"5 x"},
      {u"at: d", kMorning, u"at: 5"},
      // A value outside the calendar has no names rather than reading past the tables.
      {u"MMMM|MMM", {2024, 13, 1}, u"|"},
  };
  // A fresh formatter for each case keeps any state from one case out of the next. true states
  // that a picture is present.
  for (const Case& c : cases) {
    DateTimeFieldFormatter formatter;
    EXPECT_EQ(Utf8(formatter.Format(c.picture, true, c.value)), Utf8(c.expected)) << Utf8(c.picture);
  }
}

TEST_F(FieldFormatters, DatePictureErrorsAndEmptyPicture) {
  // An unclosed quote with text after it raises an error, while an empty picture formats to empty
  // text even when marked present.
  DateTimeFieldFormatter formatter;
  EXPECT_EQ(ErrorOf([&] { formatter.Format(u"d 'text", true, kMorning); }),
            "Error: pattern string contains unmatched quotes.");
  EXPECT_EQ(formatter.Format(u"", true, kMorning), u"");
}

TEST_F(FieldFormatters, DefaultDateAndTimeFollowTheCultureOption) {
  DateTimeFieldFormatter date;
  TimeFieldFormatter time;
  // Without a picture the fixed defaults are month/day/year and hour:minute with AM/PM. Passing a
  // picture makes TIME format exactly as DATE does.
  EXPECT_EQ(date.Format(u"", false, kMorning), u"3/5/2024");
  EXPECT_EQ(time.Format(u"", false, kMorning), u"8:07 AM");
  // With a picture the TIME formatter is the date formatter.
  EXPECT_EQ(time.Format(u"yyyy", true, kMorning), u"2024");

  // The German-style culture stays active for the rest of this test and is undone when this scope
  // ends.
  ScopedCulture german(GermanCulture());
  // The fixed default still writes the culture's date separator for "/".
  EXPECT_EQ(date.Format(u"", false, kMorning), u"3.5.2024");
  // With the culture option on, the culture's short patterns (dd/MM/yyyy and HH:mm) are used
  // instead of the fixed defaults, with "/" again written as the culture's date separator:
  // "05.03.2024".
  date.SetUseCurrentCultureDateTimeFormat(true);
  time.SetUseCurrentCultureDateTimeFormat(true);
  EXPECT_EQ(date.Format(u"", false, kMorning), u"05.03.2024");
  EXPECT_EQ(time.Format(u"", false, kMorning), u"08:07");
  EXPECT_EQ(Utf8(date.Format(u"dddd, d. MMMM", true, kMorning)), "Dienstag, 5. M\u00E4rz");
}

TEST_F(FieldFormatters, RuntimePatterns) {
  struct Case {
    std::u16string pattern;
    std::u16string expected;
  } cases[] = {
      {u"M/d/yyyy", u"3/5/2024"},
      {u"h:mm tt", u"8:07 AM"},
      {u"h:mm t", u"8:07 A"},
      {u"HH\\hmm", u"08h07"},
      {u"'at' H", u"at 8"},
      {u"\"y\" yy", u"y 24"},
      {u"dddd d MMMM", u"Tuesday 5 March"},
  };
  // These patterns follow the runtime pattern language, not field pictures. "tt" is the whole
  // AM/PM designator and "t" its first letter; a backslash makes the next character literal, and
  // either kind of quote encloses literal text.
  for (const Case& c : cases)
    EXPECT_EQ(Utf8(FormatDateTimePattern(c.pattern, kMorning, CultureInfo::Invariant())), Utf8(c.expected))
        << Utf8(c.pattern);
}

TEST_F(FieldFormatters, NumericPictures) {
  // The expected strings show that a "#" with no digit to show becomes a space ("##0" with 5 gives
  // "  5"), and a picture of "#" alone gives nothing for zero. A leading "+" or "-" shows a space
  // where no sign is written. A minus sign goes after the leading text, as in "$-1,234.57".
  struct Case {
    std::u16string picture;
    double value;
    std::u16string expected;
  } cases[] = {
      {u"0.00", 3.14159, u"3.14"},
      // Just under a half is added before truncation, away from zero.
      {u"0", 2.5, u"2"},
      {u"0", 2.6, u"3"},
      {u"0", -2.5, u"-2"},
      {u"0", -2.6, u"-3"},
      {u"#,##0", 1234567, u"1,234,567"},
      {u"#,##0.00", 1234.5, u"1,234.50"},
      {u"$#,##0.00", -1234.567, u"$-1,234.57"},
      {u"00000", 42, u"00042"},
      // Zeros reached after the digits ran out are grouped too.
      {u"0,000,000", 42, u"0,000,042"},
      {u"##0", 5, u"  5"},
      {u"#", 0, u""},
      {u"0.##", 2.5, u"2.5"},
      {u"0.0x", 1.2, u"1.2"},
      {u"0.0x", 1.23456, u"1.23"},
      {u"0.000", 0.5, u"0.500"},
      // "x" as the first mask drops the digits left of it.
      {u"x##", 12345, u"345"},
      {u"0;(0)", -5, u"(5)"},
      {u"0;(0)", 5, u"5"},
      {u"0;(0);'zero'", 0, u"zero"},
      {u"0;(0);nil", 0, u"nil"},
      // An empty negative pattern falls back to the positive one, which adds the minus.
      {u"0;;'zero'", -7, u"-7"},
      {u"+0", 5, u"+5"},
      {u"+0", -5, u"-5"},
      {u"+0", 0, u" 0"},
      {u"-0", 5, u" 5"},
      {u"0 'units'", 3, u"3 units"},
      {u"'a;b' 0", 3, u"a;b 3"},
      {u"\\\"0\\\"", 3, u"\"3\""},
      {u"\\\\0", 3, u"\\3"},
      // Only the first 64 characters are read: the unclosed quote here is beyond them.
      {u"0" + std::u16string(63, u' ') + u"'", 3, u"3"},
      {u"0", 1e20, u"100000000000000000000"},
      {u"0.00", 1e300, std::u16string(u"1") + std::u16string(300, u'0') + u".00"},
  };
  // The value is streamed with the picture so that a failure names both.
  for (const Case& c : cases) {
    NumericFieldFormatter formatter;
    EXPECT_EQ(Utf8(formatter.Format(c.picture, true, c.value)), Utf8(c.expected))
        << Utf8(c.picture) << " " << c.value;
  }
}

TEST_F(FieldFormatters, NumericPictureErrors) {
  NumericFieldFormatter formatter;
  // A double quote in a numeric picture is a syntax error unless a backslash escapes it.
  EXPECT_EQ(ErrorOf([&] { formatter.Format(u"0 'units", true, 3); }),
            "Error: pattern string contains unmatched quotes.");
  EXPECT_EQ(ErrorOf([&] { formatter.Format(u"\"0\"", true, 3); }), "Syntax Error, \".");
  // The second backslash of a pair is text, so it does not escape the quote.
  EXPECT_EQ(ErrorOf([&] { formatter.Format(u"\\\\\"0", true, 3); }), "Syntax Error, \".");
}

TEST_F(FieldFormatters, NumericPicturesUseCultureAndCustomSeparators) {
  ScopedCulture german(GermanCulture());
  NumericFieldFormatter formatter;
  // Pictures are still written with "." and ",", but the output uses the culture's separators:
  // 3.14159 with "0.00" gives "3,14". Without a picture, 2.5 also takes the culture's decimal
  // separator.
  EXPECT_EQ(formatter.Format(u"0.00", true, 3.14159), u"3,14");
  EXPECT_EQ(formatter.Format(u"#,##0", true, 1234567), u"1.234.567");
  EXPECT_EQ(formatter.Format(u"", false, 2.5), u"2,5");

  MailMergeCustomSeparators separators;
  separators.SetFieldResultDecimalSeparator(u"\u00B7");
  separators.SetFieldResultGroupSeparator(u"'");
  separators.SetMaskDecimalSeparator(u",");
  // The custom separators replace the culture's in the result, with an apostrophe between groups
  // and the middle dot before the fraction. 1234567.891 keeps two fraction digits, ".89".
  formatter.SetCustomSeparators(separators);
  EXPECT_EQ(Utf8(formatter.Format(u"#,##0.00", true, 1234567.891)), "1'234'567\u00B789");
}

TEST_F(FieldFormatters, PictureParsesIntoPatternsOfRanges) {
  using T = NumberFormatRangeType;
  // Ranges are [start, end) offsets into the positive section "#,##0.00 'x'". "#" at 0 starts the
  // mask, "," at 1 is the group separator, "##0" spans 2-5, "." is at 5 and "00" spans 6-8. The
  // space at 8 and "x" at 10 are text, and the quotes at 9 and 11 get no range.
  const NumberFieldFormatInfo info(u"#,##0.00 'x';-0;;more");
  const auto& positive = info.PositivePattern().Ranges();
  const std::vector<NumberFormatRange> expected{{0, 1, T::StartNumberMask}, {1, 2, T::GroupSeparator},
                                                {2, 5, T::NumberMask},      {5, 6, T::DecimalSeparator},
                                                {6, 8, T::NumberMask},      {8, 9, T::Text},
                                                {10, 11, T::Text}};
  EXPECT_EQ(positive, expected);
  EXPECT_TRUE(info.PositivePattern().HasGroupSeparator());
  // SeparatorIndex is the position in the range list, not in the text: entry 3 is the decimal
  // separator {5, 6}. The negative pattern "-0" has none, so -1.
  EXPECT_EQ(info.PositivePattern().SeparatorIndex(), 3);
  EXPECT_EQ(info.PositivePattern().FractionLength(), 2);
  EXPECT_TRUE(info.NegativePattern().HasSign());
  EXPECT_EQ(info.NegativePattern().SeparatorIndex(), -1);
  // The third ";" ends the picture.
  EXPECT_TRUE(info.ZeroPattern().IsEmpty());
  // Zero takes the positive pattern because the zero section is empty, and NaN takes the negative
  // one.
  EXPECT_EQ(&info.ChoosePattern(0), &info.PositivePattern());
  EXPECT_EQ(&info.ChoosePattern(std::nan("")), &info.NegativePattern());
}

TEST_F(FieldFormatters, Evaluator) {
  struct Case {
    std::u16string text;
    double expected;
  } cases[] = {
      {u"2+3*4", 14},
      {u"(2+3)*4", 20},
      {u"10-4-3", 3},
      {u"8/4/2", 1},
      {u"2^3^2", 512},
      {u"50%", 0.5},
      {u"200*10%", 20},
      {u"(20+30)%", 0.5},
      // Negation binds tighter than a power.
      {u"-3^2", 9},
      {u"2^-1", 0.5},
      {u"--4", 4},
      {u"2*-3", -6},
      {u" 7 \t", 7},
      {u"1.5*2", 3},
      {u".5+5.", 5.5},
      // Operands without an operation between them are added.
      {u"(2)(3)", 5},
  };
  // 10-4-3 = 3 and 8/4/2 = 1 show that - and / group to the left. % divides the operand before it
  // by 100, so 200*10% = 20 and (20+30)% = 0.5.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(MathematicalCalculator::Calculate(c.text, CultureInfo::Invariant()), c.expected)
        << Utf8(c.text);
  // Under a culture whose decimal separator is ",", the evaluator reads "1,5" as 1.5. Under the
  // invariant culture the same text is a syntax error (see EvaluatorErrors).
  EXPECT_DOUBLE_EQ(MathematicalCalculator::Calculate(u"1,5*2", GermanCulture()), 3);
}

TEST_F(FieldFormatters, EvaluatorErrors) {
  struct Case {
    std::u16string text;
    std::string error;
  } cases[] = {
      {u"1/0", "!Zero divide."},
      {u"1/(2-2)", "!Zero divide."},
      {u"2 3", "!Missing operator."},
      {u"(2)3", "!Missing operator."},
      {u"2+", "!Unexpected end of formula."},
      {u"*3", "!Unexpected end of formula."},
      {u"", "!Unexpected end of formula."},
      {u"(2", "!Unexpected end of formula."},
      {u"2)", "Syntax Error, )."},
      {u"2a", "Syntax Error, a."},
      {u"2\u20AC", "Syntax Error, \u20AC."},
      {u"1+\U0001F600", "Syntax Error, \U0001F600."},
      {u"5%%", "Syntax Error, %."},
      {u"%5", "Syntax Error, %."},
      {u"1.2.3", "Syntax Error, .."},
      {u"1,5", "Syntax Error, ,."},
  };
  // Syntax errors name the offending character. A character outside the basic plane is named
  // whole, and the second "." of "1.2.3" is the one reported.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { MathematicalCalculator::Calculate(c.text, CultureInfo::Invariant()); }), c.error)
        << Utf8(c.text);
  }
}

// Field codes come from documents; nesting must cost memory, not the call stack.
TEST_F(FieldFormatters, EvaluatorSurvivesDeepNesting) {
  // A million balanced parentheses around 1 evaluate to 1, and a million unclosed ones give the
  // end-of-formula error. A million minus signs, an even count, negate 2 back to 2.
  constexpr size_t kDepth = 1'000'000;
  const std::u16string nested = std::u16string(kDepth, u'(') + u"1" + std::u16string(kDepth, u')');
  EXPECT_DOUBLE_EQ(MathematicalCalculator::Calculate(nested, CultureInfo::Invariant()), 1);
  EXPECT_EQ(ErrorOf([&] {
              MathematicalCalculator::Calculate(std::u16string(kDepth, u'('), CultureInfo::Invariant());
            }),
            "!Unexpected end of formula.");
  std::u16string negations(kDepth, u'-');
  EXPECT_DOUBLE_EQ(MathematicalCalculator::Calculate(negations + u"2", CultureInfo::Invariant()), 2);
}

TEST_F(FieldFormatters, NumberKeywords) {
  struct Case {
    double value;
    std::u16string keyword;
    std::u16string expected;
  } cases[] = {
      {14, u"Roman", u"XIV"},
      {14, u"ROMAN", u"XIV"},
      {14, u"roman", u"xiv"},
      {14, u"rOMAN", u"xiv"},
      {28, u"ALPHABETIC", u"BB"},
      {28, u"Alphabetic", u"BB"},
      {28, u"alphabetic", u"bb"},
      {0, u"alphabetic", u""},
      // Halves round to even.
      {2.5, u"arabic", u"2"},
      {3.5, u"Arabic", u"4"},
      {-12, u"arabic", u"-12"},
      {7, u"arabicdash", u"- 7 -"},
      {999999, u"cardtext", u"nine hundred ninety-nine thousand nine hundred ninety-nine"},
      {0, u"cardtext", u"zero"},
      {21, u"ordtext", u"twenty-first"},
      {2, u"ordinal", u"2nd"},
      {123.45, u"dollartext", u"one hundred twenty-three and 45/100"},
      {255, u"hex", u"FF"},
      {-255, u"hex", u"-FF"},
      {3, u"circlenum", u"\u2462"},
      {0, u"circlenum", u"\u24EA"},
      {50, u"circlenum", u"\u32BF"},
      {51, u"circlenum", u"51"},
      {1, u"gb1", u"\u2488"},
      {21, u"gb1", u"21"},
      {1, u"gb2", u"\u2474"},
      {10, u"gb3", u"\u2469"},
      {11, u"gb3", u"11"},
      {1, u"gb4", u"\u3220"},
      {12, u"dbchar", u"\uFF11\uFF12"},
      {-3, u"dbchar", u"\uFF0D\uFF13"},
      {105, u"dbnum1", u"\u4E00\u3007\u4E94"},
      {105, u"kanjinum1", u"\u4E00\u3007\u4E94"},
      {1, u"zodiac1", u"\u7532"},
      {11, u"zodiac1", u"11"},
      {12, u"zodiac2", u"\u4EA5"},
      {1, u"zodiac3", u"\u7532\u5B50"},
      {60, u"zodiac3", u"\u7678\u4EA5"},
      {0, u"zodiac3", u"0"},
      {2.5, u"sbchar", u"2.5"},
      {3, u"sbchar", u"3"},
      {1.0 / 3, u"sbchar", u"0.33333333333333"},
  };
  // The letter case of the keyword sets the case of roman and alphabetic output: all upper or an
  // initial capital gives upper case, anything else lower ("rOMAN" gives "xiv"). Alphabetic 28
  // passes the alphabet once and repeats its second letter: "BB". The text argument is not used
  // when a number is given.
  const GeneralFieldFormatter formatter;
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(formatter.Format(c.value, u"ignored", c.keyword)), Utf8(c.expected))
        << Utf8(c.keyword) << " " << c.value;
  }
}

TEST_F(FieldFormatters, NumberKeywordsOutOfRange) {
  struct Case {
    double value;
    std::u16string keyword;
  } cases[] = {
      {1000000, u"cardtext"},
      {-1, u"cardtext"},
      {999999.5, u"ordtext"},
      {1000000, u"dollartext"},
      {-0.01, u"dollartext"},
      {781, u"ALPHABETIC"},
      {-1, u"circlenum"},
      {-1, u"zodiac3"},
      {0, u"roman"},
      {2e6, u"ROMAN"},
      {std::nan(""), u"arabic"},
      {1e300, u"arabic"},
      {std::numeric_limits<double>::infinity(), u"hex"},
  };
  // Each value lies outside what its keyword can write. Cardtext stops below 1,000,000 and refuses
  // negatives, dollartext refuses -0.01, roman refuses 0 and 2e6, and NaN, 1e300 and infinity fail
  // for every keyword that writes whole numbers.
  const GeneralFieldFormatter formatter;
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { formatter.Format(c.value, u"", c.keyword); }),
              "Error: number cannot be represented in the specified format.")
        << Utf8(c.keyword) << " " << c.value;
  }
}

TEST_F(FieldFormatters, NumberKeywordsOnText) {
  const GeneralFieldFormatter formatter;
  // With no number value, a number keyword first evaluates the text as a formula, so "2+3*4" is
  // formatted as 14.
  EXPECT_EQ(formatter.Format(std::nullopt, u"2+3*4", u"arabic"), u"14");
  EXPECT_EQ(formatter.Format(std::nullopt, u"2+3*4", u"Roman"), u"XIV");
  // Text that is no expression stays as it is, whatever the evaluator's complaint.
  for (const std::u16string text : {u"abc", u"1/0", u"", u"2 3"})
    EXPECT_EQ(formatter.Format(std::nullopt, text, u"roman"), text) << Utf8(text);
}

TEST_F(FieldFormatters, StringKeywords) {
  struct Case {
    std::u16string text;
    std::u16string keyword;
    std::u16string expected;
  } cases[] = {
      {u"hello WORLD", u"caps", u"Hello World"},
      {u"hello WORLD", u"Caps", u"Hello World"},
      {u"hello WORLD", u"firstcap", u"Hello WORLD"},
      {u"hello WORLD", u"upper", u"HELLO WORLD"},
      {u"hello WORLD", u"Upper", u"HELLO WORLD"},
      {u"hello WORLD", u"UPPER", u"HELLO WORLD"},
      {u"hello WORLD", u"lower", u"hello world"},
      // Words are runs of letters and digits.
      {u"o'neil mc-donald 3RD", u"caps", u"O'Neil Mc-Donald 3rd"},
      {u"\u00E9lan \u00C9T\u00C9", u"caps", u"\u00C9lan \u00C9t\u00E9"},
      {u" lead", u"firstcap", u" lead"},
      {u"", u"caps", u""},
  };
  // Caps capitalises each word and lowers the rest of it. Firstcap changes only the text's first
  // character, so a leading space leaves " lead" unchanged.
  const GeneralFieldFormatter formatter;
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(formatter.Format(std::nullopt, c.text, c.keyword)), Utf8(c.expected))
        << Utf8(c.text) << " " << Utf8(c.keyword);
  }
  // A number value does not make a case keyword a number keyword.
  EXPECT_EQ(formatter.Format(5, u"five", u"upper"), u"FIVE");
  // An unknown keyword and an empty keyword raise the same error.
  EXPECT_EQ(ErrorOf([&] { formatter.Format(5, u"5", u"bogus"); }), "Error! Unknown switch argument.");
  EXPECT_EQ(ErrorOf([&] { formatter.Format(5, u"5", u""); }), "Error! Unknown switch argument.");
}

TEST_F(FieldFormatters, CaseKeywordsOverRunsKeepRunLengths) {
  const GeneralDocumentModelStringFormatter formatter;
  std::vector<std::u16string> runs{u"hel", u"lo WO", u"", u"RLD", u" x"};
  // The runs are treated as one text: "WO" and "RLD" form one word, so they become "Wo" and "rld".
  // Every run keeps its length, empty runs included.
  formatter.FormatRuns(u"Caps", runs);
  EXPECT_EQ(runs, (std::vector<std::u16string>{u"Hel", u"lo Wo", u"", u"rld", u" X"}));
  std::vector<std::u16string> first{u"", u"abc", u"def"};
  // Firstcap skips the empty leading run and capitalises the first letter of the whole text only.
  // A number keyword is rejected when formatting runs.
  formatter.FormatRuns(u"firstcap", first);
  EXPECT_EQ(first, (std::vector<std::u16string>{u"", u"Abc", u"def"}));
  EXPECT_EQ(ErrorOf([&] { formatter.FormatRuns(u"roman", first); }), "Error! Unknown switch argument.");

  // Case keywords are the string formatter's own, while MERGEFORMAT, MERGEFORMATINET and
  // CHARFORMAT are result options, matched in any letter case.
  EXPECT_TRUE(GeneralFieldFormatter::IsGeneralDocumentModelStringFormatter(u"Upper"));
  EXPECT_FALSE(GeneralFieldFormatter::IsGeneralDocumentModelStringFormatter(u"roman"));
  EXPECT_FALSE(GeneralFieldFormatter::IsGeneralDocumentModelStringFormatter(u"MERGEFORMAT"));
  EXPECT_TRUE(GeneralFieldFormatter::IsResultOptionKeyword(u"MergeFormat"));
  EXPECT_TRUE(GeneralFieldFormatter::IsResultOptionKeyword(u"mergeformatinet"));
  EXPECT_TRUE(GeneralFieldFormatter::IsResultOptionKeyword(u"CHARFORMAT"));
  EXPECT_FALSE(GeneralFieldFormatter::IsResultOptionKeyword(u"caps"));
}

TEST_F(FieldFormatters, PageAndPageCountResults) {
  using F = NumberingFormat;
  struct Case {
    bool page;
    std::optional<std::u16string> picture;
    std::vector<std::u16string> keywords;
    int32_t number;
    NumberingFormat format;
    std::u16string expected;
  } cases[] = {
      // Without switches PAGE takes the section's page number format.
      {true, std::nullopt, {}, 1, F::LowerRoman, u"i"},
      {true, std::nullopt, {}, 2, F::LowerRoman, u"ii"},
      {true, std::nullopt, {u"MERGEFORMAT"}, 4, F::UpperLetter, u"D"},
      {true, u"00", {}, 4, F::LowerRoman, u"04"},
      {true, std::nullopt, {u"arabic"}, 4, F::LowerRoman, u"4"},
      {true, std::nullopt, {u"Roman", u"CHARFORMAT"}, 4, F::Decimal, u"IV"},
      {true, u"00", {u"roman"}, 4, F::Decimal, u"iv"},
      {false, std::nullopt, {}, 4, F::LowerRoman, u"4"},
      {false, std::nullopt, {u"cardtext", u"caps"}, 21, F::Decimal, u"Twenty-One"},
  };
  // Without switches, PAGE uses the numbering format passed in, while a picture or a number
  // keyword overrides it; result-option keywords such as MERGEFORMAT do not. A keyword is applied
  // after the picture ("00" then roman gives "iv"). NUMPAGES ignores the section format, and its
  // keywords are applied in order.
  for (const Case& c : cases) {
    std::unique_ptr<FieldResultFormatting> formatting;
    if (c.page)
      formatting = std::make_unique<PageFieldResultFormatting>(c.picture, c.keywords);
    else
      formatting = std::make_unique<NumPagesFieldResultFormatting>(c.picture, c.keywords);
    // The result is taken from a Clone, so a copy must format exactly as the original would.
    EXPECT_EQ(formatting->Clone()->GetValue(c.number, c.format), c.expected) << c.page << " " << c.number;
  }
  // Of the two, only NUMPAGES asks to be recalculated on secondary formatting.
  EXPECT_FALSE(PageFieldResultFormatting(std::nullopt, {}).GetRecalculateOnSecondaryFormatting());
  EXPECT_TRUE(NumPagesFieldResultFormatting(std::nullopt, {}).GetRecalculateOnSecondaryFormatting());
}

TEST_F(FieldFormatters, PageResultErrorsFollowTheFieldOption) {
  const PageFieldResultFormatting unknown(std::nullopt, {u"bogus"});
  // The third argument decides whether errors are raised. With true the unknown keyword raises its
  // error; with false the plain decimal number is written, as it is for a NUMPAGES picture with an
  // unclosed quote.
  EXPECT_EQ(ErrorOf([&] { unknown.GetValue(4, NumberingFormat::LowerRoman, true); }),
            "Error! Unknown switch argument.");
  EXPECT_EQ(unknown.GetValue(4, NumberingFormat::LowerRoman, false), u"4");
  const NumPagesFieldResultFormatting badPicture(u"'0", {});
  EXPECT_EQ(badPicture.GetValue(12, NumberingFormat::Decimal, false), u"12");
}

}  // namespace
}  // namespace zeda
