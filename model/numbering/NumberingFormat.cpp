/*
 * Maps each NumberingFormat value to its own name through a table indexed by the enumeration's
 * ordinal. The table follows the enumeration's order entry for entry, so adding or moving a format
 * means changing both together.
 */
#include "model/numbering/NumberingFormat.h"

#include <array>

namespace zeda {

namespace {

// Entry n names the format with ordinal n: entry 44 is LowerRoman. Having more entries than
// NumberingFormatCount fails to compile, while having fewer leaves empty views at the end.
constexpr std::array<std::u16string_view, NumberingFormatCount> Names{
    u"Decimal",
    u"AIUEOHiragana",
    u"AIUEOFullWidthHiragana",
    u"ArabicAbjad",
    u"ArabicAlpha",
    u"Bullet",
    u"CardinalText",
    u"Chicago",
    u"ChineseCounting",
    u"ChineseCountingThousand",
    u"ChineseLegalSimplified",
    u"Chosung",
    u"DecimalEnclosedCircle",
    u"DecimalEnclosedCircleChinese",
    u"DecimalEnclosedFullstop",
    u"DecimalEnclosedParentheses",
    u"DecimalFullWidth",
    u"DecimalFullWidth2",
    u"DecimalHalfWidth",
    u"DecimalZero",
    u"Ganada",
    u"Hebrew1",
    u"Hebrew2",
    u"Hex",
    u"HindiConsonants",
    u"HindiDescriptive",
    u"HindiNumbers",
    u"HindiVowels",
    u"IdeographDigital",
    u"IdeographEnclosedCircle",
    u"IdeographLegalTraditional",
    u"IdeographTraditional",
    u"IdeographZodiac",
    u"IdeographZodiacTraditional",
    u"Iroha",
    u"IrohaFullWidth",
    u"JapaneseCounting",
    u"JapaneseDigitalTenThousand",
    u"JapaneseLegal",
    u"KoreanCounting",
    u"KoreanDigital",
    u"KoreanDigital2",
    u"KoreanLegal",
    u"LowerLetter",
    u"LowerRoman",
    u"None",
    u"NumberInDash",
    u"Ordinal",
    u"OrdinalText",
    u"RussianLower",
    u"RussianUpper",
    u"TaiwaneseCounting",
    u"TaiwaneseCountingThousand",
    u"TaiwaneseDigital",
    u"ThaiDescriptive",
    u"ThaiLetters",
    u"ThaiNumbers",
    u"UpperLetter",
    u"UpperRoman",
    u"VietnameseDescriptive",
};

}  // namespace

std::u16string_view NumberingFormatName(NumberingFormat format) noexcept {
  const auto ordinal = static_cast<size_t>(format);
  // An ordinal at or beyond the table size, which is reachable only through a cast, gives an empty
  // view.
  return ordinal < Names.size() ? Names[ordinal] : std::u16string_view();
}

}  // namespace zeda
