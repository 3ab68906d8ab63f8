#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zeda
