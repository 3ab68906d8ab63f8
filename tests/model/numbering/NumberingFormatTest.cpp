#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/numbering/NumberConverters.h"
#include "model/numbering/NumberingFormat.h"

namespace zeda {
namespace {

// Files store the format by ordinal, and the names are what the markup formats write;
// a value slipped out of place would shift every later name.
TEST(NumberingFormat, NamesFollowTheOrdinals) {
  struct Case {
    int ordinal;
    std::u16string_view name;
  };
  for (const Case c : {Case{0, u"Decimal"}, Case{17, u"DecimalFullWidth2"}, Case{44, u"LowerRoman"},
                       Case{45, u"None"}, Case{58, u"UpperRoman"}, Case{59, u"VietnameseDescriptive"}}) {
    EXPECT_EQ(NumberingFormatName(static_cast<NumberingFormat>(c.ordinal)), c.name) << c.ordinal;
  }
  EXPECT_TRUE(NumberingFormatName(static_cast<NumberingFormat>(NumberingFormatCount)).empty());
}

TEST(NumberConverters, EachFormatAtItsBoundaries) {
  struct Case {
    NumberingFormat format;
    int64_t value;
    std::u16string expected;
  } cases[] = {
      {NumberingFormat::Decimal, -12, u"-12"},
      {NumberingFormat::DecimalZero, 7, u"07"},
      {NumberingFormat::DecimalZero, 10, u"10"},
      {NumberingFormat::DecimalZero, -3, u"-3"},
      {NumberingFormat::UpperLetter, 1, u"A"},
      {NumberingFormat::UpperLetter, 26, u"Z"},
      {NumberingFormat::UpperLetter, 27, u"AA"},
      {NumberingFormat::LowerLetter, 53, u"aaa"},
      {NumberingFormat::UpperLetter, 780, std::u16string(30, u'Z')},
      {NumberingFormat::UpperLetter, 781, u""},
      {NumberingFormat::LowerLetter, 0, u""},
      {NumberingFormat::UpperRoman, 4, u"IV"},
      {NumberingFormat::LowerRoman, 1999, u"mcmxcix"},
      {NumberingFormat::UpperRoman, 5000, u"MMMMM"},
      {NumberingFormat::UpperRoman, 0, u""},
      {NumberingFormat::UpperRoman, 4'000'000'000'000, u""},
      {NumberingFormat::RussianUpper, 10, u"\u041A"},
      {NumberingFormat::RussianLower, 30, u"\u0430\u0430"},
      {NumberingFormat::NumberInDash, 7, u"- 7 -"},
      {NumberingFormat::DecimalEnclosedParentheses, 7, u"(7)"},
      {NumberingFormat::Bullet, 99, u"\u2022"},
      {NumberingFormat::OrdinalText, 3, u"3"},
      {NumberingFormat::Hebrew1, 3, u"3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrdinalBasedNumberConverter::CreateConverter(c.format)->ConvertNumber(c.value), c.expected)
        << static_cast<int>(c.format) << " " << c.value;
  }
}

// The order is the order of the format list offered for editing.
TEST(NumberConverters, SupportedFormatsInTheirOrder) {
  using F = NumberingFormat;
  const std::vector<F> expected{F::Decimal,      F::UpperRoman,   F::LowerRoman,
                                F::UpperLetter,  F::LowerLetter,  F::Ordinal,
                                F::CardinalText, F::OrdinalText,  F::DecimalZero,
                                F::RussianUpper, F::RussianLower, F::DecimalEnclosedParentheses,
                                F::NumberInDash, F::Chicago};
  const auto formats = GetSupportNumberingFormat();
  EXPECT_EQ(std::vector<F>(formats.begin(), formats.end()), expected);
}

TEST(NumberConverters, OrdinalEnglishSuffixes) {
  struct Case {
    int64_t value;
    std::u16string expected;
  } cases[] = {
      {1, u"1st"},
      {2, u"2nd"},
      {3, u"3rd"},
      {4, u"4th"},
      {0, u"0th"},
      {11, u"11th"},
      {12, u"12th"},
      {13, u"13th"},
      {20, u"20th"},
      {21, u"21st"},
      {22, u"22nd"},
      {23, u"23rd"},
      {30, u"30th"},
      {100, u"100th"},
      {101, u"101st"},
      {111, u"111th"},
      {112, u"112th"},
      {1002, u"1002nd"},
      // A negative number is read as its magnitude with a minus.
      {-1, u"-1st"},
      {-11, u"-11th"},
      {-22, u"-22nd"},
      {std::numeric_limits<int64_t>::min(), u"-9223372036854775808th"},
      {std::numeric_limits<int64_t>::max(), u"9223372036854775807th"},
  };
  const OrdinalEnglishNumberConverter converter;
  for (const Case& c : cases) EXPECT_EQ(converter.ConvertNumber(c.value), c.expected) << c.value;
}

TEST(NumberConverters, DescriptiveEnglishCardinalAndOrdinal) {
  struct Case {
    int64_t value;
    std::u16string cardinal;
    std::u16string ordinal;
  } cases[] = {
      {0, u"Zero", u"Zeroth"},
      {7, u"Seven", u"Seventh"},
      {10, u"Ten", u"Tenth"},
      {12, u"Twelve", u"Twelfth"},
      {19, u"Nineteen", u"Nineteenth"},
      {20, u"Twenty", u"Twentieth"},
      {21, u"Twenty-one", u"Twenty-first"},
      {99, u"Ninety-nine", u"Ninety-ninth"},
      {100, u"One hundred", u"One hundredth"},
      {115, u"One hundred fifteen", u"One hundred fifteenth"},
      {340, u"Three hundred forty", u"Three hundred fortieth"},
      {1000, u"One thousand", u"One thousandth"},
      {1205, u"One thousand two hundred five", u"One thousand two hundred fifth"},
      {2000, u"Two thousand", u"Two thousandth"},
      {21'000, u"Twenty-one thousand", u"Twenty-one thousandth"},
      {999'999, u"Nine hundred ninety-nine thousand nine hundred ninety-nine",
       u"Nine hundred ninety-nine thousand nine hundred ninety-ninth"},
      // A group's multiplier after an earlier group word, and empty groups in between.
      {1'001'000, u"One million one thousand", u"One million one thousandth"},
      {3'000'000'012, u"Three billion twelve", u"Three billion twelfth"},
      {1'000'000'000'000, u"One trillion", u"One trillionth"},
      {500'000'000'000'000'000, u"Five hundred quadrillion", u"Five hundred quadrillionth"},
      {1'000'000'000'000'000'000, u"One quintillion", u"One quintillionth"},
      {std::numeric_limits<int64_t>::max(),
       u"Nine quintillion two hundred twenty-three quadrillion three hundred seventy-two trillion thirty-six "
       u"billion "
       u"eight hundred fifty-four million seven hundred seventy-five thousand eight hundred seven",
       u"Nine quintillion two hundred twenty-three quadrillion three hundred seventy-two trillion thirty-six "
       u"billion "
       u"eight hundred fifty-four million seven hundred seventy-five thousand eight hundred seventh"},
      {-1, u"", u""},
      {std::numeric_limits<int64_t>::min(), u"", u""},
  };
  const DescriptiveCardinalEnglishNumberConverter cardinal;
  const DescriptiveOrdinalEnglishNumberConverter ordinal;
  for (const Case& c : cases) {
    EXPECT_EQ(cardinal.ConvertNumber(c.value), c.cardinal) << c.value;
    EXPECT_EQ(ordinal.ConvertNumber(c.value), c.ordinal) << c.value;
  }
}

TEST(NumberConverters, DollarText) {
  struct Case {
    double value;
    std::u16string expected;
  } cases[] = {
      {0, u"Zero and 00/100"},
      {-0.0, u"Zero and 00/100"},
      {123.45, u"One hundred twenty-three and 45/100"},
      {0.05, u"Zero and 5/100"},
      {21.5, u"Twenty-one and 50/100"},
      // Cents round half to even.
      {0.125, u"Zero and 12/100"},
      {0.375, u"Zero and 38/100"},
      {1.004, u"One and 00/100"},
      // Cents that round up to a whole dollar carry into the dollars.
      {2.999, u"Three and 00/100"},
      {99.996, u"One hundred and 00/100"},
      {9223372036854774784.0,
       u"Nine quintillion two hundred twenty-three quadrillion three hundred seventy-two "
       u"trillion thirty-six billion eight hundred fifty-four million seven hundred "
       u"seventy-four thousand seven hundred eighty-four and 00/100"},
      // No text for what is not an amount of dollars.
      {-0.01, u""},
      {-5, u""},
      {9223372036854775808.0, u""},
      {1e300, u""},
      {std::numeric_limits<double>::infinity(), u""},
      {-std::numeric_limits<double>::infinity(), u""},
      {std::nan(""), u""},
  };
  const NumberToDollarTextConverter converter;
  for (const Case& c : cases) EXPECT_EQ(converter.ConvertNumber(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace zeda
