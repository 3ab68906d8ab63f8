#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zeda
