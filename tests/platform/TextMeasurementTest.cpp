// Fonts as documents name them, measured the way documents expect lines and words to come out.
#include "platform/TextMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/SymbolFonts.h"

namespace zeda::platform {
namespace {

// Layout units per inch used unless a test asks for others. At 1440 a point is 20 units, so a 12
// pt em is 240.
constexpr int32_t kTwips = 1440;

class TextMeasurementTest : public ::testing::Test {
 protected:
  // One engine serves the whole suite. Every font in these tests comes from it, so the cache test
  // below compares fonts from the same engine.
  static void SetUpTestSuite() { engine_ = CreateFontEngine(); }
  static void TearDownTestSuite() { engine_.reset(); }
  // The defaults give 11 pt upright regular (22 half points) at 1440 units per inch.
  static std::shared_ptr<const IFont> Get(std::u16string family, int32_t halfPoints = 22, bool bold = false,
                                          bool italic = false, int32_t unitsPerInch = kTwips) {
    return engine_->GetFont({std::move(family), halfPoints, bold, italic}, unitsPerInch);
  }
  static std::shared_ptr<IFontEngine> engine_;
};
std::shared_ptr<IFontEngine> TextMeasurementTest::engine_;

TEST_F(TextMeasurementTest, DocumentFamiliesFindTheirMetricCompatibleSubstitutes) {
  const struct {
    std::u16string asked;
    std::string found;
  } cases[] = {
      {u"Calibri", "Carlito"},
      {u"Cambria", "Caladea"},
      {u"Times New Roman", "Liberation Serif"},
      {u"Arial", "Liberation Sans"},
      {u"Courier New", "Liberation Mono"},
      {u"MS Mincho", "IPAMincho"},
      {u"ＭＳ 明朝", "IPAMincho"},
      {u"ＭＳ Ｐゴシック", "IPAPGothic"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.asked)->ResolvedFamily(), c.found);
  // Mincho sets ideographs a full em wide and Latin letters half an em, as the family it stands for.
  const auto mincho = Get(u"ＭＳ 明朝", 24);
  // 24 half points is 12 pt, an em of 240 twips. Three ideographs make 720, and two half-em Latin
  // letters make 240.
  EXPECT_EQ(mincho->MeasureWidth(u"日本語"), 3 * 240);
  EXPECT_EQ(mincho->MeasureWidth(u"ab"), 240);
}

TEST_F(TextMeasurementTest, LinesAreSpacedByTheWindowsMetrics) {
  // Single lines as documents print them: Calibri 11 pt takes 13.43 pt, Times New Roman 12 pt
  // 13.8 pt, Arial 10 pt 11.5 pt (in twips, each rounded on its own).
  const struct {
    std::u16string family;
    int32_t halfPoints;
    int32_t lineSpacing;
  } cases[] = {{u"Calibri", 22, 269}, {u"Times New Roman", 24, 276}, {u"Arial", 20, 230}};
  for (const auto& c : cases) {
    const FontMetrics& m = Get(c.family, c.halfPoints)->Metrics();
    EXPECT_NEAR(m.lineSpacing, c.lineSpacing, 1) << std::string(c.family.begin(), c.family.end());
    // The spacing must equal its parts exactly, with no unaccounted rounding left over.
    EXPECT_EQ(m.lineSpacing, m.ascent + m.free + m.descent + m.externalLeading);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.underlinePosition, 0);
    EXPECT_GT(m.strikeoutPosition, 0);
    EXPECT_GT(m.superscriptSize, 0);
  }
}

TEST_F(TextMeasurementTest, AMissingFamilyFallsBackAndStillMeasures) {
  // Both an unknown name and an empty name must resolve to some installed family.
  for (std::u16string family : {std::u16string(u"No Such Family 12345"), std::u16string()}) {
    auto font = Get(family);
    EXPECT_FALSE(font->ResolvedFamily().empty());
    EXPECT_GT(font->Metrics().lineSpacing, 0);
    EXPECT_GT(font->MeasureWidth(u"word"), 0);
  }
}

TEST_F(TextMeasurementTest, TheSameDescriptorGivesTheSameFont) {
  // The same descriptor at the same resolution must return the same object. A different size or a
  // different units-per-inch must return another object.
  EXPECT_EQ(Get(u"Calibri").get(), Get(u"Calibri").get());
  EXPECT_NE(Get(u"Calibri").get(), Get(u"Calibri", 24).get());
  EXPECT_NE(Get(u"Calibri").get(), Get(u"Calibri", 22, false, false, 300).get());
}

TEST_F(TextMeasurementTest, BoldAndItalicUseTheFamilysFacesAndSynthesizeOnlyWhatIsMissing) {
  auto regular = Get(u"Calibri");
  auto bold = Get(u"Calibri", 22, true);
  auto italic = Get(u"Calibri", 22, false, true);
  // Distinct files show that real bold and italic faces were found rather than the regular face
  // being reused.
  EXPECT_NE(regular->Face().file, bold->Face().file);
  EXPECT_NE(regular->Face().file, italic->Face().file);
  EXPECT_FALSE(bold->Face().syntheticBold);
  EXPECT_FALSE(italic->Face().syntheticItalic);
  EXPECT_GT(bold->MeasureWidth(u"Bold text"), regular->MeasureWidth(u"Bold text"));
}

TEST_F(TextMeasurementTest, ShapedTextAgreesWithWidthsCaretsAndPrefixes) {
  auto font = Get(u"Calibri");
  for (std::u16string text : {std::u16string(u"Hello, world"), std::u16string(u"fi ffl office"),
                              std::u16string(u"Příliš žluťoučký kůň"), std::u16string(u"e\u0301t\u00e9"),
                              std::u16string(u"a\u2654b"), std::u16string(u"x\U0001D400y")}) {
    const ShapedText shaped = font->Shape(text);
    // There is one caret position per UTF-16 unit, not per glyph, so ligatures, combining marks
    // and surrogate pairs still give one caret per unit.
    ASSERT_EQ(shaped.caretPositions.size(), text.size());
    EXPECT_EQ(shaped.caretPositions.back(), shaped.width);
    EXPECT_EQ(font->MeasureWidth(text), shaped.width);
    for (size_t i = 1; i < text.size(); ++i) EXPECT_LE(shaped.caretPositions[i - 1], shaped.caretPositions[i]);
    // Fitting the full width takes the whole text, and a negative width takes nothing.
    EXPECT_EQ(font->FitPrefix(text, shaped.width), text.size());
    EXPECT_EQ(font->FitPrefix(text, -1), 0u);
    const size_t half = font->FitPrefix(text, shaped.width / 2);
    EXPECT_LT(half, text.size());
    // One unit of slack covers rounding between the shaped width and the prefix's own measurement.
    EXPECT_LE(font->MeasureWidth(text.substr(0, half)), shaped.width / 2 + 1);
  }
  // Without kerning and ligatures the width of a word is the sum of its letters' widths.
  EXPECT_EQ(font->MeasureWidth(u"AVAfi"), font->Shape(u"AVAfi").width);
  int32_t sum = 0;
  // Each letter is shaped alone and the widths summed. The sum may differ by one unit from the
  // pair's width, because each width is rounded on its own.
  for (char16_t c : std::u16string(u"fi")) sum += font->Shape(std::u16string(1, c)).width;
  EXPECT_NEAR(font->MeasureWidth(u"fi"), sum, 1);
}

TEST_F(TextMeasurementTest, APrefixNeverEndsInsideASurrogatePair) {
  auto font = Get(u"Calibri");
  // U+1D400 lies outside the Basic Multilingual Plane, so each copy is two UTF-16 units and the
  // text is 4 units long. Every prefix must then be 0, 2 or 4 units.
  const std::u16string text = u"\U0001D400\U0001D400";
  const ShapedText shaped = font->Shape(text);
  // Every width from 0 to the full width is tried, so no intermediate width can cut a pair.
  for (int32_t w = 0; w <= shaped.width; ++w) EXPECT_EQ(font->FitPrefix(text, w) % 2, 0u) << w;
}

TEST_F(TextMeasurementTest, CharactersTheFontLacksAreSetInAFontThatHasThem) {
  auto font = Get(u"Calibri");
  const ShapedText shaped = font->Shape(u"a\u2654b");
  // Fallback shows as a second run whose face comes from a different file than the first.
  ASSERT_GE(shaped.runs.size(), 2u);
  EXPECT_NE(shaped.runs[0].face->file, shaped.runs[1].face->file);
  for (const auto& run : shaped.runs)
    for (const auto& glyph : run.glyphs) EXPECT_NE(glyph.glyphId, 0u);
}

// Symbol fonts that are not installed: their codes, at U+F0xx as symbol runs store them or as
// plain bytes, are set as the characters they stand for, not as missing glyphs.
TEST_F(TextMeasurementTest, CodesOfAMissingSymbolFontAreSetAsTheirCharacters) {
  struct Case {
    std::u16string family;
    std::u16string codes;
    std::u16string characters;
  };
  // The lowercase "symbol" case shows that lookup ignores case. Its plain bytes (a, B7, p) map to
  // the same characters as the U+F0xx forms.
  const Case cases[] = {
      {u"Symbol", u"\uF0B7\uF061\uF0AE\uF0A3", u"\u2022\u03B1\u2192\u2264"},
      {u"symbol", u"a\u00B7p", u"\u03B1\u2022\u03C0"},
      {u"Wingdings", u"\uF0A7\uF0FC\uF06F\uF0D8", u"\u25AA\u2713\u25A1\u27A2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family.begin(), c.family.end()));
    auto symbolFont = Get(c.family);
    const ShapedText shaped = symbolFont->Shape(c.codes);
    ASSERT_FALSE(shaped.runs.empty());
    for (const auto& run : shaped.runs)
      for (const auto& glyph : run.glyphs) EXPECT_NE(glyph.glyphId, 0u) << "a missing glyph";
    // Mapping must not change the number of carets or the measurements, which still count the
    // original codes.
    EXPECT_EQ(shaped.caretPositions.size(), c.codes.size());
    EXPECT_EQ(symbolFont->MeasureWidth(c.codes), shaped.width);
    EXPECT_EQ(symbolFont->FitPrefix(c.codes, shaped.width), c.codes.size());
    // The expected characters come from the family's mapping table applied to the codes.
    EXPECT_EQ(MapSymbolFontText(SymbolFontCharacters(c.family), c.codes), c.characters);
  }
  // Other fonts keep the private-use codes as they are.
  EXPECT_EQ(SymbolFontCharacters(u"Calibri"), nullptr);
}

TEST_F(TextMeasurementTest, WidthsScaleWithResolutionAndSize) {
  const int32_t at1440 = Get(u"Calibri", 22, false, false, 1440)->MeasureWidth(u"The quick brown fox");
  // Doubling the units per inch, or the size (44 half points), must double the width within one
  // unit of rounding.
  const int32_t at2880 = Get(u"Calibri", 22, false, false, 2880)->MeasureWidth(u"The quick brown fox");
  const int32_t doubled = Get(u"Calibri", 44)->MeasureWidth(u"The quick brown fox");
  EXPECT_NEAR(at2880, 2 * at1440, 1);
  EXPECT_NEAR(doubled, 2 * at1440, 1);
  // Absurd sizes are clamped rather than refused.
  EXPECT_GT(Get(u"Calibri", 0)->Metrics().lineSpacing, 0);
  // Both 0 and 2^30 half points still give a font with positive line spacing.
  EXPECT_GT(Get(u"Calibri", 1 << 30)->Metrics().lineSpacing, 0);
}

}  // namespace
}  // namespace zeda::platform
