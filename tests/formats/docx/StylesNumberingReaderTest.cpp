// The styles and numbering parts of the DOCX reader, read from small packages made here.
#include <gtest/gtest.h>

#include <string>

#include "formats/docx/OpenXmlDestinations.h"
#include "model/formatting/DocumentCache.h"
#include "model/numbering/NumberingLists.h"
#include "model/styles/Styles.h"
#include "model/tables/TableStyles.h"
#include "model/text/Paragraph.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"
#include "tests/formats/docx/DocxFixture.h"
#include "tests/formats/docx/StylesNumberingMarkup.h"

namespace zeda::docx::testing {
namespace {


class StylesNumberingReaderTest : public ::testing::Test {
 protected:
  void Load(const std::string& body, const std::map<std::string, std::string>& parts) {
    const LoadResult result = LoadDocx(model_, MakeDocx(body, parts));
    ASSERT_TRUE(result.ok) << result.error;
  }
  PieceTable& Main() { return *model_.MainPieceTable(); }
  zeda::Paragraph& ParagraphAt(int index) { return *Main().Paragraphs()[index]; }
  const CharacterFormattingInfo& MergedRun(RunIndex index) { return Main().Runs()[index]->GetMergedCharacterFormatting(); }
  // The run holding `text`; -1 when none does.
  RunIndex RunWithText(const std::u16string& text) {
    for (RunIndex i = 0; i < Main().Runs().Count(); ++i)
      if (Main().GetRunText(i) == text) return i;
    return -1;
  }
  ParagraphStyle* ParagraphStyleNamed(const std::u16string& name) { return model_.ParagraphStyles().GetStyleByName(name); }

  DocumentModel model_;
};

// --- Styles -------------------------------------------------------------------------------------

TEST_F(StylesNumberingReaderTest, DocumentDefaultsStartFromTimesNewRomanTenPointAndSingleSpacing) {
  Load(Paragraph(""), {{"styles.xml", Styles("<w:docDefaults>"
                                             "<w:rPrDefault><w:rPr><w:b/></w:rPr></w:rPrDefault>"
                                             "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault>"
                                             "</w:docDefaults>")}});
  const CharacterProperties& character = model_.DefaultCharacterProperties();
  EXPECT_EQ(character.GetFontName(), u"Times New Roman");
  EXPECT_EQ(character.GetDoubleFontSize(), 20);
  EXPECT_TRUE(character.GetFontBold());
  const ParagraphProperties& paragraph = model_.DefaultParagraphProperties();
  EXPECT_EQ(paragraph.GetLineSpacingType(), ParagraphLineSpacing::Single);
  EXPECT_EQ(paragraph.GetSpacingBefore(), 0);
  EXPECT_EQ(paragraph.GetSpacingAfter(), 160);
  // The defaults still set every property, so resolution never runs out of values.
  EXPECT_EQ(character.Options().value, CharacterFormattingOptions::RootMask);
}

// Without document defaults, or without a styles part at all, the text still has the format's
// defaults rather than the model's (11-point Calibri, 1.15 lines, 10 points after).
TEST_F(StylesNumberingReaderTest, MissingDocumentDefaultsAreTheFormats) {
  const std::map<std::string, std::string> cases[] = {
      {},
      {{"styles.xml",
        Styles("<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>")}}};
  for (const auto& parts : cases) {
    DocumentModel model;
    const LoadResult result = LoadDocx(model, MakeDocx(Paragraph("", "text"), parts));
    ASSERT_TRUE(result.ok) << result.error;
    PieceTable& main = *model.MainPieceTable();
    const CharacterFormattingInfo& run =
        main.Runs()[main.Paragraphs()[0]->GetFirstRunIndex()]->GetMergedCharacterFormatting();
    EXPECT_EQ(run.GetFontName(), u"Times New Roman") << parts.size();
    EXPECT_EQ(run.GetDoubleFontSize(), 20) << parts.size();
    const ParagraphFormattingInfo& paragraph = main.Paragraphs()[0]->GetMergedParagraphFormatting();
    EXPECT_EQ(paragraph.GetLineSpacingType(), ParagraphLineSpacing::Single) << parts.size();
    EXPECT_EQ(paragraph.GetSpacingAfter(), 0) << parts.size();
  }
}

TEST_F(StylesNumberingReaderTest, ParagraphAndCharacterStylesResolveOnTheText) {
  const std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:sz w:val=\"22\"/></w:rPr>"
      "</w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:qFormat/><w:rPr><w:color w:val=\"FF0000\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:next w:val=\"Normal\"/><w:link w:val=\"Heading1Char\"/>"
      "<w:pPr><w:keepNext/><w:spacing w:before=\"240\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
      "<w:name w:val=\"Default Paragraph Font\"/><w:semiHidden/></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Heading1Char\"><w:name w:val=\"Heading 1 Char\"/>"
      "<w:link w:val=\"Heading1\"/><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Emphasis\"><w:name w:val=\"Emphasis\"/>"
      "<w:basedOn w:val=\"DefaultParagraphFont\"/><w:rPr><w:i/></w:rPr></w:style>";
  Load("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r>"
       "<w:r><w:rPr><w:rStyle w:val=\"Emphasis\"/></w:rPr><w:t>stressed</w:t></w:r></w:p>" +
           Paragraph("", "body"),
       {{"styles.xml", Styles(styles)}});

  ParagraphStyle* heading = ParagraphStyleNamed(u"heading 1");
  ASSERT_NE(heading, nullptr);
  ParagraphStyle* normal = model_.ParagraphStyles().GetDefaultItem();
  EXPECT_EQ(heading->Parent(), normal);
  EXPECT_EQ(heading->NextParagraphStyle(), normal);
  EXPECT_TRUE(normal->Primary());
  EXPECT_EQ(ParagraphAt(0).GetParagraphStyle(), heading);
  EXPECT_EQ(ParagraphAt(1).ParagraphStyleIndex(), 0);
  CharacterStyle* linked = model_.StyleLinkManager().GetLinkedCharacterStyle(heading);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->StyleName(), u"Heading 1 Char");
  EXPECT_TRUE(model_.CharacterStyles().GetDefaultItem()->Semihidden());
  EXPECT_EQ(model_.CharacterStyles().GetStyleByName(u"Emphasis")->Parent(), model_.CharacterStyles().GetDefaultItem());

  // Heading text: bold and 16 pt from its style, red from the parent style, the font from the defaults.
  const CharacterFormattingInfo& title = MergedRun(RunWithText(u"Title"));
  EXPECT_TRUE(title.GetFontBold());
  EXPECT_FALSE(title.GetFontItalic());
  EXPECT_EQ(title.GetDoubleFontSize(), 32);
  EXPECT_EQ(title.GetForeColor(), 0xFFFF0000u);
  EXPECT_EQ(title.GetFontName(), u"Arial");
  // The character style adds italic over the paragraph style.
  const CharacterFormattingInfo& stressed = MergedRun(RunWithText(u"stressed"));
  EXPECT_TRUE(stressed.GetFontItalic());
  EXPECT_TRUE(stressed.GetFontBold());
  // Body text: only what Normal and the defaults give.
  const CharacterFormattingInfo& body = MergedRun(RunWithText(u"body"));
  EXPECT_FALSE(body.GetFontBold());
  EXPECT_EQ(body.GetDoubleFontSize(), 22);

  const ParagraphFormattingInfo& headingParagraph = ParagraphAt(0).GetMergedParagraphFormatting();
  EXPECT_TRUE(headingParagraph.GetKeepWithNext());
  EXPECT_EQ(headingParagraph.GetSpacingBefore(), 240);
}

TEST_F(StylesNumberingReaderTest, StylesAreMatchedByNameAndOnlyTheFirstDefaultTakesTheDefaultStyle) {
  const std::string styles =
      // The first default paragraph style becomes the model's default style whatever its name.
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Body\"><w:name w:val=\"Body\"/></w:style>"
      // A second default is matched by name like any other style.
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Other\"><w:name w:val=\"Other\"/></w:style>"
      // Two ids, one name: one model style, the later properties win.
      "<w:style w:type=\"paragraph\" w:styleId=\"QuoteA\"><w:name w:val=\"Quote\"/>"
      "<w:pPr><w:ind w:left=\"100\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"QuoteB\"><w:name w:val=\"Quote\"/>"
      "<w:pPr><w:ind w:left=\"300\"/></w:pPr></w:style>"
      // Unnamed styles keep apart under their ids.
      "<w:style w:type=\"paragraph\" w:styleId=\"Plain1\"><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Plain2\"><w:rPr><w:i/></w:rPr></w:style>"
      // No id (some writers leave it out): paragraphs name it by its name.
      "<w:style w:type=\"paragraph\"><w:name w:val=\"Unlabelled\"/><w:rPr><w:sz w:val=\"2\"/></w:rPr></w:style>"
      // Unknown kinds are left out.
      "<w:style w:type=\"frame\" w:styleId=\"Frame\"><w:name w:val=\"Frame\"/></w:style>";
  Load(Paragraph("<w:pStyle w:val=\"QuoteA\"/>") + Paragraph("<w:pStyle w:val=\"QuoteB\"/>") +
           Paragraph("<w:pStyle w:val=\"Plain1\"/>") + Paragraph("<w:pStyle w:val=\"Plain2\"/>") +
           Paragraph("<w:pStyle w:val=\"Unlabelled\"/>"),
       {{"styles.xml", Styles(styles)}});

  const ParagraphStyleCollection& collection = model_.ParagraphStyles();
  EXPECT_EQ(collection.GetDefaultItem()->StyleName(), u"Body");
  EXPECT_GT(collection.GetStyleIndexByName(u"Other"), 0);
  EXPECT_EQ(collection.GetStyleIndexByName(u"Normal"), -1);
  EXPECT_GT(collection.GetStyleIndexByName(u"Unlabelled"), 0);
  EXPECT_EQ(collection.GetStyleIndexByName(u"Frame"), -1);

  ParagraphStyle* quote = ParagraphStyleNamed(u"Quote");
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(ParagraphAt(0).GetParagraphStyle(), quote);
  EXPECT_EQ(ParagraphAt(1).GetParagraphStyle(), quote);
  EXPECT_EQ(quote->ParagraphProperties().GetLeftIndent(), 300);

  EXPECT_EQ(ParagraphAt(2).GetParagraphStyle()->StyleName(), u"Plain1");
  EXPECT_EQ(ParagraphAt(3).GetParagraphStyle()->StyleName(), u"Plain2");
  EXPECT_TRUE(ParagraphAt(2).GetParagraphStyle()->CharacterProperties().GetFontBold());
  EXPECT_FALSE(ParagraphAt(3).GetParagraphStyle()->CharacterProperties().GetUseFontBold());
  EXPECT_EQ(ParagraphAt(4).GetParagraphStyle()->StyleName(), u"Unlabelled");
  EXPECT_EQ(ParagraphAt(4).GetParagraphStyle()->CharacterProperties().GetDoubleFontSize(), 2);
}

TEST_F(StylesNumberingReaderTest, CircularBasedOnChainIsCutInsteadOfLooping) {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"A\"/><w:basedOn w:val=\"B\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"B\"/><w:basedOn w:val=\"A\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"C\"><w:name w:val=\"C\"/><w:basedOn w:val=\"C\"/></w:style>";
  Load(Paragraph("<w:pStyle w:val=\"B\"/>"), {{"styles.xml", Styles(styles)}});
  ParagraphStyle* a = ParagraphStyleNamed(u"A");
  ParagraphStyle* b = ParagraphStyleNamed(u"B");
  EXPECT_EQ(a->Parent(), b);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(ParagraphStyleNamed(u"C")->Parent(), nullptr);
}

TEST_F(StylesNumberingReaderTest, TruncatedStylesPartKeepsTheStylesReadBeforeTheFault) {
  const std::string styles = Styles(
      "<w:style w:type=\"paragraph\" w:styleId=\"Kept\"><w:name w:val=\"Kept\"/><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Cut\"><w:name w:val=\"Cut\"/><w:rPr><w:i/></w:rPr></w:style>");
  const std::string truncated = styles.substr(0, styles.find("<w:i/>") + 3);
  Load(Paragraph("<w:pStyle w:val=\"Kept\"/>", "still here"), {{"styles.xml", truncated}});
  ParagraphStyle* kept = ParagraphStyleNamed(u"Kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(ParagraphAt(0).GetParagraphStyle(), kept);
  EXPECT_TRUE(MergedRun(RunWithText(u"still here")).GetFontBold());
  EXPECT_EQ(ParagraphStyleNamed(u"Cut"), nullptr);
}

TEST_F(StylesNumberingReaderTest, MalformedOnOffValueInAStyleFailsTheLoad) {
  const LoadResult result = LoadDocx(
      model_, MakeDocx(Paragraph(""), {{"styles.xml", Styles("<w:style w:type=\"paragraph\" w:styleId=\"S\">"
                                                             "<w:name w:val=\"S\"/><w:hidden w:val=\"maybe\"/>"
                                                             "</w:style>")}}));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, kInvalidOpenXmlFile);
}

TEST_F(StylesNumberingReaderTest, TableStylesWithConditionalParts) {
  const std::string styles =
      // The normal table style keeps its cell margins when the file gives none.
      "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
      "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/></w:tblPr></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Table Grid\"/><w:basedOn w:val=\"TableNormal\"/>"
      "<w:rPr><w:sz w:val=\"18\"/></w:rPr>"
      "<w:tblPr><w:tblCellMar><w:left w:w=\"50\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
      "<w:trPr><w:cantSplit/></w:trPr>"
      "<w:tcPr><w:vAlign w:val=\"center\"/></w:tcPr>"
      "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:noWrap/></w:tcPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"band1Horz\"><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:tblStylePr>"
      "</w:style>";
  Load(Paragraph(""), {{"styles.xml", Styles(styles)}});

  const TableStyleCollection& tableStyles = model_.TableStyles();
  TableStyle* normal = tableStyles.GetDefaultItem();
  EXPECT_EQ(normal->StyleName(), u"Normal Table");
  EXPECT_EQ(normal->TableProperties().GetLeftMargin(), WidthUnitInfo::Model(108));
  EXPECT_FALSE(normal->TableProperties().Uses(TableUseTableIndent));

  TableStyle* grid = tableStyles.GetStyleByName(u"Table Grid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Parent(), normal);
  EXPECT_EQ(grid->TableProperties().GetLeftMargin(), WidthUnitInfo::Model(50));
  EXPECT_TRUE(grid->TableRowProperties().GetGeneralSettings().cantSplit);
  EXPECT_EQ(grid->TableCellProperties().GetGeneralSettings().verticalAlignment, VerticalAlignment::Center);
  EXPECT_EQ(grid->CharacterProperties().GetDoubleFontSize(), 18);

  const TableConditionalStyle* firstRow = grid->FindConditionalStyle(ConditionalTableStyleFormattingType::FirstRow);
  ASSERT_NE(firstRow, nullptr);
  EXPECT_TRUE(firstRow->CharacterProperties().GetFontBold());
  EXPECT_TRUE(firstRow->TableCellProperties().GetGeneralSettings().noWrap);
  const TableConditionalStyle* band = grid->FindConditionalStyle(ConditionalTableStyleFormattingType::OddRowBanding);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->ParagraphProperties().GetAlignment(), ParagraphAlignment::Center);
  EXPECT_EQ(grid->FindConditionalStyle(ConditionalTableStyleFormattingType::LastRow), nullptr);
}

TEST_F(StylesNumberingReaderTest, NormalTableStyleTakesCellMarginsTheFileGives) {
  Load(Paragraph(""), {{"styles.xml", Styles("<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
                                             "<w:name w:val=\"Normal Table\"/><w:tblPr><w:tblCellMar>"
                                             "<w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/>"
                                             "</w:tblCellMar></w:tblPr></w:style>")}});
  EXPECT_EQ(model_.TableStyles().GetDefaultItem()->TableProperties().GetLeftMargin(), WidthUnitInfo::Model(0));
}

// --- Numbering ----------------------------------------------------------------------------------

// An abstract list whose levels 0..2 are decimal, lower letter and lower roman with multi-level texts.
std::string ThreeLevelAbstractList(const std::string& id, const std::string& extra = "") {
  return "<w:abstractNum w:abstractNumId=\"" + id + "\"><w:nsid w:val=\"1A2B3C4D\"/>" + extra +
         "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
         "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
         "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.%2.\"/>"
         "<w:suff w:val=\"space\"/><w:lvlJc w:val=\"right\"/></w:lvl>"
         "<w:lvl w:ilvl=\"2\"><w:start w:val=\"3\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"(%3)\"/>"
         "<w:lvlRestart w:val=\"1\"/><w:isLgl/><w:rPr><w:b/></w:rPr></w:lvl>"
         "</w:abstractNum>";
}

TEST_F(StylesNumberingReaderTest, AbstractListLevelsAreReadIntoTheModel) {
  Load(Paragraph(NumPr(0, 1)),
       {{"numbering.xml", Numbering(ThreeLevelAbstractList("7", "<w:multiLevelType w:val=\"multilevel\"/>") +
                                    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"7\"/></w:num>")}});
  ASSERT_EQ(model_.AbstractNumberingLists().size(), 1u);
  const AbstractNumberingList& list = *model_.AbstractNumberingLists()[0];
  EXPECT_EQ(list.StoredId(), 0x1A2B3C4D);

  const ListLevelInfo& level0 = GetListLevelInfo(model_, list.Level(0));
  EXPECT_EQ(level0.DisplayFormatString(), u"%0:s.");
  EXPECT_EQ(level0.Format(), NumberingFormat::Decimal);
  EXPECT_FALSE(level0.HasTemplateCode());
  EXPECT_EQ(model_.Cache().ParagraphFormattingCache().GetInfo(list.Level(0).Records().paragraphPropertiesIndex).GetLeftIndent(),
            720);

  const ListLevelInfo& level1 = GetListLevelInfo(model_, list.Level(1));
  EXPECT_EQ(level1.DisplayFormatString(), u"%0:s.%1:s.");
  EXPECT_EQ(level1.Format(), NumberingFormat::LowerLetter);
  EXPECT_EQ(level1.Separator(), u' ');
  EXPECT_EQ(level1.Alignment(), ListNumberAlignment::Right);

  const ListLevelInfo& level2 = GetListLevelInfo(model_, list.Level(2));
  EXPECT_EQ(level2.DisplayFormatString(), u"(%2:s)");
  EXPECT_EQ(level2.Start(), 3);
  EXPECT_TRUE(level2.ConvertPreviousLevelNumberingToDecimal());
  // Restarting after level 0 (the file counts levels from 1): level 2 - 1 - 1.
  EXPECT_EQ(level2.RelativeRestartLevel(), 1);
  EXPECT_TRUE(model_.Cache().CharacterFormattingCache().GetInfo(list.Level(2).Records().characterPropertiesIndex).GetFontBold());

  ASSERT_EQ(model_.NumberingLists().size(), 1u);
  EXPECT_EQ(ParagraphAt(0).GetNumberingListIndex(), 0);
  EXPECT_EQ(ParagraphAt(0).GetNumberingListText(), u"1.");
}

TEST_F(StylesNumberingReaderTest, LevelRestartValues) {
  struct Case {
    int level;
    const char* value;
    int relativeRestartLevel;
    bool suppressRestart;
  };
  const Case cases[] = {
      {1, "1", 0, false},  // the usual: after the level above
      {3, "1", 2, false},  // after level 0, two levels up
      {2, "0", 0, true},   // never
      {0, "1", 0, false},  // a level cannot restart after itself: unchanged
      {1, "5", 0, false},  // nor after a level below it
  };
  for (const Case& c : cases) {
    DocumentModel model;
    const std::string level = std::to_string(c.level);
    const LoadResult result = LoadDocx(
        model, MakeDocx(Paragraph(""), {{"numbering.xml",
                                         Numbering("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"" + level +
                                                   "\"><w:lvlRestart w:val=\"" + c.value + "\"/></w:lvl></w:abstractNum>")}}));
    ASSERT_TRUE(result.ok) << result.error;
    const ListLevelInfo& info = GetListLevelInfo(model, model.AbstractNumberingLists()[0]->Level(c.level));
    EXPECT_EQ(info.RelativeRestartLevel(), c.relativeRestartLevel) << c.level << " " << c.value;
    EXPECT_EQ(info.SuppressRestart(), c.suppressRestart) << c.level << " " << c.value;
  }
}

TEST_F(StylesNumberingReaderTest, LevelOverridesRestartOrReplaceSingleLevels) {
  const std::string numbering = Numbering(
      ThreeLevelAbstractList("0") +
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/>"
      "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"5\"/></w:lvlOverride>"
      "<w:lvlOverride w:ilvl=\"2\"><w:lvl w:ilvl=\"2\"><w:start w:val=\"4\"/><w:numFmt w:val=\"upperRoman\"/>"
      "<w:lvlText w:val=\"%3:\"/></w:lvl></w:lvlOverride>"
      // Out of range, or saying nothing: dropped.
      "<w:lvlOverride w:ilvl=\"9\"><w:startOverride w:val=\"2\"/></w:lvlOverride>"
      "<w:lvlOverride w:ilvl=\"0\"/>"
      "</w:num>"
      // An instance of an abstract list that does not exist, or without one, makes no list.
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"99\"/></w:num>"
      "<w:num w:numId=\"4\"/>");
  Load(Paragraph(NumPr(0, 2)) + Paragraph(NumPr(1, 2)) + Paragraph(NumPr(1, 2)) + Paragraph(NumPr(1, 1)) +
           Paragraph(NumPr(0, 3)),
       {{"numbering.xml", numbering}});

  ASSERT_EQ(model_.NumberingLists().size(), 2u);
  const NumberingList& restarted = *model_.NumberingLists()[1];
  EXPECT_FALSE(restarted.Level(0).GetOverrideStart());
  EXPECT_TRUE(restarted.Level(1).GetOverrideStart());
  EXPECT_EQ(restarted.Level(1).GetNewStart(), 5);
  EXPECT_FALSE(restarted.Level(1).IsFullLevel());
  EXPECT_TRUE(restarted.Level(2).IsFullLevel());
  EXPECT_EQ(GetListLevelInfo(model_, restarted.Level(2)).Format(), NumberingFormat::UpperRoman);
  EXPECT_EQ(GetListLevelInfo(model_, restarted.Level(2)).DisplayFormatString(), u"%2:s:");
  // The abstract list itself is untouched.
  EXPECT_EQ(GetListLevelInfo(model_, model_.AbstractNumberingLists()[0]->Level(2)).Format(), NumberingFormat::LowerRoman);

  EXPECT_EQ(ParagraphAt(1).GetNumberingListText(), u"1.e.");
  EXPECT_EQ(ParagraphAt(2).GetNumberingListText(), u"1.f.");
  EXPECT_EQ(ParagraphAt(3).GetNumberingListIndex(), 0);
  // numId 3 names no list: the paragraph is in none.
  EXPECT_FALSE(ParagraphAt(4).IsInList());
}

TEST_F(StylesNumberingReaderTest, NumberedStyleAndNumIdZeroOnAParagraph) {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"ListPara\"><w:name w:val=\"List Para\"/>"
      "<w:pPr>" + NumPr(1, 1) + "<w:ind w:left=\"1440\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/>"
      "<w:basedOn w:val=\"ListPara\"/><w:pPr><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr></w:style>";
  const std::string numbering =
      Numbering(ThreeLevelAbstractList("0") + "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  Load(Paragraph("<w:pStyle w:val=\"ListPara\"/>") +
           Paragraph("<w:pStyle w:val=\"ListPara\"/>" + NumPr(0, 0) + "<w:ind w:right=\"50\"/>") +
           Paragraph("<w:pStyle w:val=\"NoList\"/>"),
       {{"styles.xml", Styles(styles)}, {"numbering.xml", numbering}});

  ParagraphStyle* listStyle = ParagraphStyleNamed(u"List Para");
  EXPECT_EQ(listStyle->NumberingListIndex(), 0);
  EXPECT_EQ(listStyle->ListLevelIndex(), 1);
  EXPECT_EQ(ParagraphStyleNamed(u"No List")->NumberingListIndex(), -2);

  // Numbered through its style.
  EXPECT_EQ(ParagraphAt(0).GetNumberingListIndex(), 0);
  EXPECT_EQ(ParagraphAt(0).GetListLevelIndex(), 1);
  EXPECT_TRUE(ParagraphAt(0).IsInList());
  // numId 0: numbering switched off; the style's and the level's indents give way to its own.
  EXPECT_EQ(ParagraphAt(1).GetNumberingListIndex(), -2);
  EXPECT_FALSE(ParagraphAt(1).IsInList());
  const ParagraphFormattingInfo& unnumbered = ParagraphAt(1).GetMergedParagraphFormatting();
  EXPECT_EQ(unnumbered.GetLeftIndent(), 0);
  EXPECT_EQ(unnumbered.GetRightIndent(), 50);
  // A style that switches numbering off hides the list of the style it is based on.
  EXPECT_EQ(ParagraphAt(2).GetNumberingListIndex(), -2);
  EXPECT_FALSE(ParagraphAt(2).IsInList());
}

TEST_F(StylesNumberingReaderTest, ListThatRefersToANumberingStyleTakesThatStylesLevels) {
  const std::string styles =
      "<w:style w:type=\"numbering\" w:styleId=\"Outline\"><w:name w:val=\"Outline List\"/>"
      "<w:pPr>" + NumPr(0, 5) + "</w:pPr></w:style>";
  const std::string numbering = Numbering(
      ThreeLevelAbstractList("10", "<w:styleLink w:val=\"Outline\"/>") +
      "<w:abstractNum w:abstractNumId=\"11\"><w:numStyleLink w:val=\"Outline\"/>"
      // Levels of a list that stands for a style are not its own.
      "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"upperLetter\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"10\"/></w:num>"
      "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"11\"/></w:num>");
  Load(Paragraph(NumPr(0, 6)), {{"styles.xml", Styles(styles)}, {"numbering.xml", numbering}});

  ASSERT_EQ(model_.NumberingListStyles().size(), 1u);
  EXPECT_EQ(model_.NumberingListStyles()[0].name, u"Outline List");
  EXPECT_EQ(model_.NumberingListStyles()[0].numberingListIndex, 0);
  const AbstractNumberingList& definition = *model_.AbstractNumberingLists()[0];
  const AbstractNumberingList& reference = *model_.AbstractNumberingLists()[1];
  EXPECT_EQ(definition.StyleLinkIndex(), 0);
  EXPECT_EQ(reference.NumberingStyleReferenceIndex(), 0);
  EXPECT_TRUE(reference.GetUseStyleLevels());
  EXPECT_EQ(GetListLevelInfo(model_, reference.Level(0)).Format(), NumberingFormat::Decimal);
  EXPECT_EQ(ParagraphAt(0).GetNumberingListText(), u"1.");
}

TEST_F(StylesNumberingReaderTest, MultiLevelTypeDecidesWhetherLevelsGetTemplateCodes) {
  struct Case {
    const char* type;
    bool hybrid;
  };
  for (const Case c : {Case{"multilevel", false}, Case{"hybridMultilevel", true}, Case{"singleLevel", true}}) {
    DocumentModel model;
    const LoadResult result = LoadDocx(
        model, MakeDocx(Paragraph(""),
                        {{"numbering.xml", Numbering(ThreeLevelAbstractList("0", std::string("<w:multiLevelType w:val=\"") +
                                                                                   c.type + "\"/>"))}}));
    ASSERT_TRUE(result.ok) << result.error;
    const AbstractNumberingList& list = *model.AbstractNumberingLists()[0];
    for (int32_t level = 0; level < ListLevelCount; ++level)
      EXPECT_EQ(GetListLevelInfo(model, list.Level(level)).HasTemplateCode(), c.hybrid) << c.type << " " << level;
    if (c.hybrid) {
      EXPECT_NE(GetListLevelInfo(model, list.Level(0)).TemplateCode(), GetListLevelInfo(model, list.Level(1)).TemplateCode());
    }
  }
}

TEST_F(StylesNumberingReaderTest, NumberingFormatNamesAndTheirExceptions) {
  const std::pair<const char*, NumberingFormat> cases[] = {
      {"upperRoman", NumberingFormat::UpperRoman},
      {"decimalZero", NumberingFormat::DecimalZero},
      {"ideographDigital", NumberingFormat::IdeographDigital},
      {"taiwaneseCountingThousand", NumberingFormat::TaiwaneseCountingThousand},
      {"aiueo", NumberingFormat::AIUEOHiragana},
      {"aiueoFullWidth", NumberingFormat::AIUEOFullWidthHiragana},
      {"decimalEnclosedParen", NumberingFormat::DecimalEnclosedParentheses},
      {"hindiCounting", NumberingFormat::HindiDescriptive},
      {"thaiCounting", NumberingFormat::ThaiDescriptive},
      {"vietnameseCounting", NumberingFormat::VietnameseDescriptive},
  };
  for (auto& [name, format] : cases) EXPECT_EQ(NumberingFormatTable().Find(name), format) << name;
  EXPECT_FALSE(NumberingFormatTable().Find("decimalEnclosedParentheses"));
  EXPECT_EQ(NumberingFormatTable().Get("someFutureFormat", NumberingFormat::Decimal), NumberingFormat::Decimal);
  // Every format has a spelling, and each spelling reads back as its format.
  for (int32_t i = 0; i < NumberingFormatCount; ++i) {
    const auto format = static_cast<NumberingFormat>(i);
    const std::string_view name = NumberingFormatTable().NameOf(format);
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_EQ(NumberingFormatTable().Find(name), format) << name;
  }
}

TEST_F(StylesNumberingReaderTest, DisabledListKindsTurnLevelsIntoTheAllowedKind) {
  const std::string numbering = Numbering(
      "<w:abstractNum w:abstractNumId=\"0\">"
      "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2.\"/></w:lvl>"
      "</w:abstractNum>");
  {
    DocumentModel model;
    model.DocumentCapabilities().numberingBulleted = DocumentCapability::Disabled;
    ASSERT_TRUE(LoadDocx(model, MakeDocx(Paragraph(""), {{"numbering.xml", numbering}})).ok);
    const AbstractNumberingList& list = *model.AbstractNumberingLists()[0];
    EXPECT_EQ(GetListLevelInfo(model, list.Level(0)).Format(), NumberingFormat::Decimal);
    EXPECT_EQ(GetListLevelInfo(model, list.Level(0)).DisplayFormatString(), u"%0:s.");
    // A numbered level keeps its text.
    EXPECT_EQ(GetListLevelInfo(model, list.Level(1)).DisplayFormatString(), u"%0:s.%1:s.");
  }
  {
    DocumentModel model;
    model.DocumentCapabilities().numberingSimple = DocumentCapability::Disabled;
    ASSERT_TRUE(LoadDocx(model, MakeDocx(Paragraph(""), {{"numbering.xml", numbering}})).ok);
    const AbstractNumberingList& list = *model.AbstractNumberingLists()[0];
    EXPECT_EQ(GetListLevelInfo(model, list.Level(1)).Format(), NumberingFormat::Bullet);
    EXPECT_EQ(GetListLevelInfo(model, list.Level(1)).DisplayFormatString(), u"\u00B7");
    EXPECT_EQ(model.Cache().CharacterFormattingCache().GetInfo(list.Level(1).Records().characterPropertiesIndex).GetFontName(),
              u"Symbol");
  }
}

}  // namespace
}  // namespace zeda::docx::testing
