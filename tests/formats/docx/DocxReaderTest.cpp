// The DOCX reader over packages made here: body text, values, fields, bookmarks, sections, stories.
#include <gtest/gtest.h>

#include "formats/PlainText.h"
#include "formats/docx/OpenXmlDestinations.h"
#include "model/sections/SectionGroups.h"
#include "model/document/ContentType.h"
#include "model/fields/DocumentVariables.h"
#include "model/fields/Fields.h"
#include "model/formatting/DocumentCache.h"
#include "model/sections/Section.h"
#include "model/sections/SectionInfos.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/text/DocumentIntervals.h"
#include "model/text/Paragraph.h"
#include "platform/TextEncoding.h"
#include "tests/formats/docx/DocxFixture.h"

namespace zeda::docx::testing {
namespace {

// Reads from position 0 through one past the document end so the final paragraph mark is included,
// which is why every expected text ends in "\r"; the UTF-16 result is turned into UTF-8 so
// expectations can be plain byte strings.
std::string Text(PieceTable& pieceTable) {
  return platform::Utf16ToUtf8(pieceTable.GetText(0, pieceTable.GetDocumentEndLogPosition() + 1));
}

// Builds one run; the w:rPr element is written only when properties are given, and
// xml:space="preserve" keeps leading and trailing spaces such as the one in " Note".
std::string R(const std::string& text, const std::string& properties = "") {
  return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
         text + "</w:t></w:r>";
}
// Builds one paragraph with any properties in w:pPr ahead of its content; a w:sectPr passed here
// lands in the paragraph's properties and so ends a section at that paragraph.
std::string P(const std::string& inner, const std::string& properties = "") {
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + inner + "</w:p>";
}

// Holds the model behind a unique_ptr, so returning a Loaded by value moves the pointer and the
// piece tables keep their addresses.
struct Loaded {
  std::unique_ptr<DocumentModel> model = std::make_unique<DocumentModel>();
  LoadResult result;
  PieceTable& Main() { return *model->MainPieceTable(); }
};

// Loads into a fresh model, with the importer's defaults when options is null; the piece table's
// integrity is checked only after a successful load, since a failed one has nothing to check.
Loaded Load(const std::vector<uint8_t>& bytes, OpenXmlDocumentImporterOptions* options = nullptr) {
  Loaded loaded;
  loaded.result = LoadDocx(*loaded.model, bytes, options);
  if (loaded.result.ok) EXPECT_EQ(loaded.Main().CheckIntegrity(), "");
  return loaded;
}

// Each special element becomes one character in the text, and a ruby keeps its base text while the
// w:rt annotation ("kan") is dropped.
TEST(DocxReader, ParagraphsRunsAndSpecialCharacters) {
  auto doc = Load(MakeDocx(P(R("Hello") + "<w:r><w:tab/><w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"page\"/>"
                                          "<w:br w:type=\"column\"/><w:noBreakHyphen/><w:softHyphen/><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/></w:r>") +
                           P(R("Second") + "<w:r><w:ruby><w:rt><w:r><w:t>kan</w:t></w:r></w:rt>"
                                                  "<w:rubyBase><w:r><w:t>\xE6\xBC\xA2</w:t></w:r></w:rubyBase></w:ruby></w:r>")));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  // In order: w:tab is "\t", w:br is "\v", a page break "\f", a column break "\x0E",
  // w:noBreakHyphen "-", w:softHyphen U+00AD, and w:sym with w:char F04A the code point U+F04A;
  // each w:p closes with "\r".
  EXPECT_EQ(Text(doc.Main()), "Hello\ta\vb\f\x0E-\xC2\xAD\xEF\x81\x8A\rSecond\xE6\xBC\xA2\r");
  // The breaks inside the first run do not start paragraphs, so two w:p elements give exactly two.
  EXPECT_EQ(doc.Main().Paragraphs().Count(), 2);
}

// A toggle with no w:val is on, "off" and "false" turn it off, "1" turns it on, and a value
// outside these fails the whole load.
TEST(DocxReader, OnOffValues) {
  struct Case {
    const char* element;
    bool ok;
    bool bold;
  } cases[] = {{"<w:b/>", true, true},          {"<w:b w:val=\"off\"/>", true, false},
               {"<w:b w:val=\"1\"/>", true, true}, {"<w:b w:val=\"false\"/>", true, false},
               {"<w:b w:val=\"maybe\"/>", false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.element);
    auto doc = Load(MakeDocx(P(R("x", c.element))));
    // ASSERT rather than EXPECT, so a case that loads when it should fail stops before its
    // formatting is read.
    ASSERT_EQ(doc.result.ok, c.ok);
    if (!c.ok) {
      // The bad value gives only the generic message, with no detail after it.
      EXPECT_EQ(doc.result.error, "Invalid OpenXml file");
      continue;
    }
    // Position 0 is the single "x" run, so its merged formatting shows the w:b value.
    EXPECT_EQ(doc.Main().GetMergedCharacterFormatting(0).GetFontBold(), c.bold);
  }
}

TEST(DocxReader, ParagraphPropertyValues) {
  struct Case {
    const char* properties;
    ParagraphLineSpacing spacingType;
    float spacing;
    ParagraphFirstLineIndent indentType;
    int32_t indent;
    int32_t outline;
  } cases[] = {
      {"<w:spacing w:line=\"360\"/>", ParagraphLineSpacing::Sesquialteral, -1, ParagraphFirstLineIndent::None, 0, 0},
      {"<w:spacing w:line=\"300\"/>", ParagraphLineSpacing::Multiple, 1.25f, ParagraphFirstLineIndent::None, 0, 0},
      {"<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>", ParagraphLineSpacing::Exactly, 300, ParagraphFirstLineIndent::None, 0, 0},
      {"<w:spacing w:line=\"0\"/>", ParagraphLineSpacing::Single, -1, ParagraphFirstLineIndent::None, 0, 0},
      {"<w:ind w:firstLine=\"-200\" w:hanging=\"300\"/>", ParagraphLineSpacing::Single, -1, ParagraphFirstLineIndent::Hanging, 300, 0},
      {"<w:ind w:firstLine=\"200\"/>", ParagraphLineSpacing::Single, -1, ParagraphFirstLineIndent::Indented, 200, 0},
      {"<w:outlineLvl w:val=\"9\"/>", ParagraphLineSpacing::Single, -1, ParagraphFirstLineIndent::None, 0, 0},
      {"<w:outlineLvl w:val=\"0\"/>", ParagraphLineSpacing::Single, -1, ParagraphFirstLineIndent::None, 0, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.properties);
    auto doc = Load(MakeDocx(P(R("x"), c.properties)));
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    const ParagraphFormattingInfo& f = doc.Main().GetMergedParagraphFormatting(0);
    // The spacing type is checked only for the cases that set w:spacing.
    if (std::string_view(c.properties).find("spacing") != std::string_view::npos)
      EXPECT_EQ(f.GetLineSpacingType(), c.spacingType);
    // A spacing of -1 in the table means the case has no line spacing value to check.
    if (c.spacing >= 0) EXPECT_FLOAT_EQ(f.GetLineSpacing(), c.spacing);
    EXPECT_EQ(f.GetFirstLineIndentType(), c.indentType);
    EXPECT_EQ(f.GetFirstLineIndent(), c.indent);
    EXPECT_EQ(f.GetOutlineLevel(), c.outline);
  }
}

// One run carries every property so a single merged lookup at position 0 checks them all.
TEST(DocxReader, RunPropertiesReachTheMergedFormatting) {
  auto doc = Load(MakeDocx(P(R("x", "<w:i/><w:sz w:val=\"28\"/><w:color w:val=\"FF0000\"/><w:u w:val=\"double\"/>"
                                    "<w:rFonts w:ascii=\"Carlito\"/><w:highlight w:val=\"yellow\"/>"
                                    "<w:shd w:val=\"clear\" w:fill=\"00FF00\"/><w:vertAlign w:val=\"superscript\"/>"))));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  const CharacterFormattingInfo& f = doc.Main().GetMergedCharacterFormatting(0);
  EXPECT_TRUE(f.GetFontItalic());
  // w:sz is in half-points and stays as the double font size, 28 for 14 points.
  EXPECT_EQ(f.GetDoubleFontSize(), 28);
  // An RGB value gains an opaque alpha byte: FF0000 becomes 0xFFFF0000.
  EXPECT_EQ(f.GetForeColor(), 0xFFFF0000u);
  EXPECT_EQ(f.GetFontUnderlineType(), UnderlineType::Double);
  EXPECT_EQ(f.GetFontName(), u"Carlito");
  // The run has both a yellow highlight and green shading; the yellow one is what remains as the
  // back colour.
  EXPECT_EQ(f.GetBackColor(), 0xFFFFFF00u) << "highlighting wins over shading";
  EXPECT_EQ(f.GetScript(), CharacterFormattingScript::Superscript);
}

// Runs may name the theme's heading or body font instead of a font; the theme's name wins over an
// explicit one, and without a theme the explicit one stays.
TEST(DocxReader, ThemeFonts) {
  // The font scheme gives Carlito as the major (heading) Latin font and Caladea as the minor
  // (body) one.
  const std::string theme =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements><a:fontScheme>"
      "<a:majorFont><a:latin typeface=\"Carlito\"/></a:majorFont><a:minorFont><a:latin typeface=\"Caladea\"/>"
      "</a:minorFont></a:fontScheme></a:themeElements></a:theme>";
  // Run "a" names only the major theme font, "b" names Arial and the minor theme font, "c" names
  // Arial alone.
  const std::string runs = P(R("a", "<w:rFonts w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\"/>") +
                             R("b", "<w:rFonts w:ascii=\"Arial\" w:asciiTheme=\"minorHAnsi\"/>") +
                             R("c", "<w:rFonts w:ascii=\"Arial\"/>"));
  auto doc = Load(MakeDocx(runs, {{"theme/theme1.xml", theme}}));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  EXPECT_EQ(doc.Main().GetMergedCharacterFormatting(0).GetFontName(), u"Carlito");
  EXPECT_EQ(doc.Main().GetMergedCharacterFormatting(1).GetFontName(), u"Caladea");
  EXPECT_EQ(doc.Main().GetMergedCharacterFormatting(2).GetFontName(), u"Arial");
  // Without a theme part the theme name of run "b" has nothing to resolve to, so its explicit
  // Arial stays.
  auto plain = Load(MakeDocx(P(R("b", "<w:rFonts w:ascii=\"Arial\" w:asciiTheme=\"minorHAnsi\"/>"))));
  EXPECT_EQ(plain.Main().GetMergedCharacterFormatting(0).GetFontName(), u"Arial");
}

// The East Asian theme fonts: the theme's own, or else its font for the script of the East Asian
// language the settings give theme fonts. Fonts named outside the font scheme do not count.
TEST(DocxReader, EastAsianThemeFonts) {
  // The minor font's own w:ea typeface is empty, so the minor East Asian font comes from its
  // per-script a:font list; the objectDefaults entries name fonts outside a:fontScheme and must
  // not be picked up.
  const std::string theme =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements><a:fontScheme>"
      "<a:majorFont><a:latin typeface=\"Carlito\"/><a:ea typeface=\"Major EA\"/></a:majorFont>"
      "<a:minorFont><a:latin typeface=\"Caladea\"/><a:ea typeface=\"\"/><a:font script=\"Jpan\" typeface=\"Minor JP\"/>"
      "<a:font script=\"Hans\" typeface=\"Minor SC\"/></a:minorFont></a:fontScheme></a:themeElements>"
      "<a:objectDefaults><a:spDef><a:latin typeface=\"+mn-lt\"/><a:ea typeface=\"+mn-ea\"/></a:spDef></a:objectDefaults>"
      "</a:theme>";
  // Run "a" needs the language-dependent minor font, "b" the major East Asian font the theme names
  // directly, and "c" the minor Latin font as a control.
  const std::string runs = P(R("a", "<w:rFonts w:asciiTheme=\"minorEastAsia\" w:hAnsiTheme=\"minorEastAsia\"/>") +
                             R("b", "<w:rFonts w:asciiTheme=\"majorEastAsia\"/>") +
                             R("c", "<w:rFonts w:asciiTheme=\"minorHAnsi\"/>"));
  struct Case {
    const char* language;
    const char16_t* minor;
  };
  // ja-JP should select the "Jpan" script entry and zh-CN the "Hans" one.
  for (const Case c : {Case{"ja-JP", u"Minor JP"}, Case{"zh-CN", u"Minor SC"}}) {
    // The East Asian language comes only from w:themeFontLang in settings, so each case writes its
    // own settings part.
    const std::string settings = Part("settings", std::string("<w:themeFontLang w:val=\"en-US\" w:eastAsia=\"") + c.language + "\"/>");
    auto doc = Load(MakeDocx(runs, {{"theme/theme1.xml", theme}, {"settings.xml", settings}}));
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    EXPECT_EQ(doc.Main().GetMergedCharacterFormatting(0).GetFontName(), c.minor) << c.language;
    // The major font has its own a:ea typeface, so it wins whatever the language.
    EXPECT_EQ(doc.Main().GetMergedCharacterFormatting(1).GetFontName(), u"Major EA") << c.language;
    EXPECT_EQ(doc.Main().GetMergedCharacterFormatting(2).GetFontName(), u"Caladea") << c.language;
  }
}

TEST(DocxReader, ShadingColours) {
  // With both colours missing and a 25 percent pattern the result is 0xFFBFBFBF; "auto" for both
  // with a 50 percent pattern gives 0xFF7F7F7F.
  EXPECT_EQ(GetActualBackColor(std::nullopt, std::nullopt, ShadingPattern::Pct25), 0xFFBFBFBFu);
  EXPECT_EQ(GetActualBackColor("auto", "auto", ShadingPattern::Pct50), 0xFF7F7F7Fu);
  EXPECT_EQ(GetActualBackColor("FF0000", std::nullopt, ShadingPattern::Pct25), 0xFFFF0000u);
  // With two colours and a solid pattern, the second colour, 0000FF, is the result.
  EXPECT_EQ(GetActualBackColor("FF0000", "0000FF", ShadingPattern::Solid), 0xFF0000FFu);
  EXPECT_EQ(GetActualBackColor("00FF00", std::nullopt, ShadingPattern::Clear), 0xFF00FF00u);
  // Clear with "auto" gives EmptyColor, no background at all, rather than a white one.
  EXPECT_EQ(GetActualBackColor("auto", std::nullopt, ShadingPattern::Clear), EmptyColor);
}

// Bookmark 1 has its end before its start, bookmark 2 has an empty name, bookmark 3 repeats the
// name "back", and bookmark 4's name has spaces round it.
TEST(DocxReader, Bookmarks) {
  auto doc = Load(MakeDocx(P("<w:bookmarkEnd w:id=\"1\"/>" + R("abc") + "<w:bookmarkStart w:id=\"1\" w:name=\"back\"/>"
                             "<w:bookmarkStart w:id=\"2\" w:name=\"\"/><w:bookmarkEnd w:id=\"2\"/>"
                             "<w:bookmarkStart w:id=\"3\" w:name=\"back\"/><w:bookmarkEnd w:id=\"3\"/>"
                             "<w:bookmarkStart w:id=\"4\" w:name=\" ok \"/>" + R("de") + "<w:bookmarkEnd w:id=\"4\"/>")));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  auto& bookmarks = doc.Main().Bookmarks();
  // Only the first "back" and the trimmed "ok" are kept; the empty name and the duplicate are
  // dropped without failing the load.
  ASSERT_EQ(bookmarks.Count(), 2) << "no empty name, no second 'back'";
  // Prints the text on failure so the positions below can be matched against it.
  SCOPED_TRACE(Text(doc.Main()));
  const Bookmark* back = bookmarks.FindByName(u"back");
  ASSERT_TRUE(back);
  // Though its end came first in the file, "back" covers "abc", positions 0 to 3.
  EXPECT_EQ(back->NormalizedStart(), 0);
  EXPECT_EQ(back->NormalizedEnd(), 3);
  const Bookmark* ok = bookmarks.FindByName(u"ok");
  ASSERT_TRUE(ok);
  // " ok " is stored trimmed as "ok" and covers "de", positions 3 to 5.
  EXPECT_EQ(ok->NormalizedStart(), 3);
  EXPECT_EQ(ok->NormalizedEnd(), 5);
}

// An outer locked IF field holds a nested PAGE field, followed by a simple AUTHOR field and two
// hyperlinks, one external through a relationship and one to an anchor.
TEST(DocxReader, ComplexSimpleAndNestedFieldsAndHyperlinks) {
  const std::string body =
      P("<w:r><w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/></w:r><w:r><w:instrText>IF 1 = 1 </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + R("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + R("yes") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:fldSimple w:instr=\" AUTHOR \">" + R("Ann") + "</w:fldSimple>"
        "<w:hyperlink r:id=\"rIdLink\" w:tooltip=\"tip\" w:history=\"1\">" + R("site") + "</w:hyperlink>"
        "<w:hyperlink w:anchor=\"here\">" + R("there") + "</w:hyperlink>");
  OpenXmlDocumentImporterOptions options;
  // The third argument adds document relationships as (id, type, target); rIdLink gives the first
  // hyperlink its address.
  auto doc = Load(MakeDocx(body, {}, {{"rIdLink", "hyperlink", "http://example.org/a"}}));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  PieceTable& main = doc.Main();
  // Two complex fields, one simple field and two hyperlinks make five.
  ASSERT_EQ(main.Fields().Count(), 5);
  const Field* page = main.Fields()[0];
  const Field* conditional = main.Fields()[1];
  // The nested PAGE field is listed at index 0, before the IF field that holds it, which is index
  // 1.
  EXPECT_EQ(page->Parent(), conditional);
  EXPECT_TRUE(conditional->Locked());
  EXPECT_FALSE(page->Locked());
  // The first 9 characters of the IF code are its own instruction text "IF 1 = 1 ", before the
  // nested field's code.
  EXPECT_EQ(main.GetFieldCodeText(*conditional).substr(0, 9), u"IF 1 = 1 ");
  // The simple field's w:instr is kept as written, spaces included.
  EXPECT_EQ(main.GetFieldCodeText(*main.Fields()[2]), u" AUTHOR ");
  // Hyperlink info is looked up by field index: 3 and 4 are the two links.
  const HyperlinkInfo* site = main.GetHyperlinkInfo(3);
  ASSERT_TRUE(site);
  EXPECT_EQ(site->navigateUri, u"http://example.org/a");
  EXPECT_EQ(site->toolTip, u"tip");
  // w:history="1" in the file still leaves visited false.
  EXPECT_FALSE(site->visited);
  const HyperlinkInfo* anchor = main.GetHyperlinkInfo(4);
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->anchor, u"here");
  // Field results survive the load-time update of fields that keep their result.
  std::u16string plain = ExportPlainText(*doc.model, PlainTextDocumentExporterOptions());
  EXPECT_NE(plain.find(u"site"), std::u16string::npos);
  EXPECT_NE(plain.find(u"there"), std::u16string::npos);

  // An attribute the reader does not know on w:hyperlink fails the load with the generic message.
  auto bad = Load(MakeDocx(P("<w:hyperlink w:bogus=\"1\">" + R("x") + "</w:hyperlink>")));
  EXPECT_FALSE(bad.result.ok);
  EXPECT_EQ(bad.result.error, "Invalid OpenXml file");
}

// The first block requires "wps" and takes the Choice; the second requires "w14" and falls back;
// neither block contributes both branches.
TEST(DocxReader, AlternateContentTakesTheSupportedChoiceOnce) {
  const std::string body = P(
      "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + R("choice") + "</mc:Choice>"
      "<mc:Fallback>" + R("fallback") + "</mc:Fallback></mc:AlternateContent>"
      "<mc:AlternateContent><mc:Choice Requires=\"w14\">" + R("new") + "</mc:Choice>"
      "<mc:Fallback>" + R("old") + "</mc:Fallback></mc:AlternateContent>");
  auto doc = Load(MakeDocx(body));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  EXPECT_EQ(Text(doc.Main()), "choiceold\r");
}

// The same w:cr is read under two substitutes: Paragraph splits it into two paragraphs, Space
// turns it into a blank.
TEST(DocxReader, BreaksAndCarriageReturnSubstitutes) {
  OpenXmlDocumentImporterOptions options;
  options.SetLineBreakSubstitute(LineBreakSubstitute::Paragraph);
  auto doc = Load(MakeDocx(P("<w:r><w:t>a</w:t><w:cr/><w:t>b</w:t></w:r>")), &options);
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  EXPECT_EQ(Text(doc.Main()), "a\rb\r");
  // The options object is reused with only the substitute changed, so the two loads differ in that
  // setting alone.
  options.SetLineBreakSubstitute(LineBreakSubstitute::Space);
  doc = Load(MakeDocx(P("<w:r><w:t>a</w:t><w:cr/><w:t>b</w:t></w:r>")), &options);
  EXPECT_EQ(Text(doc.Main()), "a b\r");
}

// The package relations are empty and document.xml sits at the package root, so the reader must
// find the body without an officeDocument relation.
TEST(DocxReader, PackageWithoutOfficeDocumentRelation) {
  std::map<std::string, std::string> parts{
      {"_rels/.rels", Relations({})}, {"document.xml", DocumentXml(P(R("root")))}};
  auto doc = Load(Zip(parts));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  EXPECT_EQ(Text(doc.Main()), "root\r");
}

// The first section has a default header, a first-page footer, a landscape A4-sized page, margins,
// two columns, a title page and a continuous start; the body's final w:sectPr gives the second
// section only a page size.
TEST(DocxReader, SectionsHeadersFootersAndNotes) {
  const std::string sectPr1 =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:footerReference w:type=\"first\" r:id=\"rIdF\"/>"
      "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:left=\"1000\" w:top=\"500\"/>"
      "<w:cols w:num=\"2\" w:space=\"300\"/><w:titlePg/><w:type w:val=\"continuous\"/></w:sectPr>";
  // Note 5 exists in the footnotes part; note 99 does not.
  const std::string body = P(R("one") + "<w:r><w:footnoteReference w:id=\"5\"/></w:r>"
                                        "<w:r><w:footnoteReference w:id=\"99\"/></w:r>",
                             sectPr1) +
                           P(R("two")) + "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
  // Besides the two stories, the notes part holds a separator note (id -1) and note 5, and
  // settings give a tab stop, even/odd headers and a document variable whose value has an escaped
  // carriage return.
  std::map<std::string, std::string> word{
      {"header1.xml", Part("hdr", P(R("Head")))},
      {"footer1.xml", Part("ftr", P(R("Foot")))},
      {"footnotes.xml", Part("footnotes", "<w:footnote w:type=\"separator\" w:id=\"-1\">" + P(R("---")) +
                                              "</w:footnote><w:footnote w:id=\"5\">" +
                                              P("<w:r><w:footnoteRef/></w:r>" + R(" Note")) + "</w:footnote>")},
      {"settings.xml", Part("settings", "<w:defaultTabStop w:val=\"708\"/><w:evenAndOddHeaders/>"
                                        "<w:docVars><w:docVar w:name=\"v\" w:val=\"a_x000D_b\"/></w:docVars>")},
  };
  auto doc = Load(MakeDocx(body, word, {{"rIdH", "header", "header1.xml"}, {"rIdF", "footer", "footer1.xml"}}));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  DocumentModel& model = *doc.model;
  ASSERT_EQ(model.Sections().Count(), 2);
  Section& first = *model.Sections()[0];
  // The w:sectPr in paragraph 0's properties ends the first section there, so the second starts at
  // paragraph 1.
  EXPECT_EQ(first.LastParagraphIndex(), 0);
  EXPECT_EQ(model.Sections()[1]->FirstParagraphIndex(), 1);
  const PageInfo& page = GetPageInfo(first);
  EXPECT_EQ(page.Width(), 16838);
  EXPECT_TRUE(page.Landscape());
  EXPECT_EQ(GetMarginsInfo(first).Left(), 1000);
  EXPECT_TRUE(first.GetDifferentFirstPage());
  EXPECT_EQ(GetPageInfo(*model.Sections()[1]).Width(), 12240);
  EXPECT_FALSE(model.Sections()[1]->GetDifferentFirstPage()) << "a new section starts from the defaults";
  ASSERT_TRUE(first.GetOddPageHeader());
  // A "default" header reference fills the odd-page header slot.
  EXPECT_EQ(Text(*first.GetOddPageHeader()->GetPieceTable()), "Head\r");
  ASSERT_TRUE(first.GetInnerFooter(HeaderFooterType::First));
  EXPECT_EQ(Text(*first.GetInnerFooter(HeaderFooterType::First)->GetPieceTable()), "Foot\r");
  // The second section names no header of its own, so it goes on with the first one's, and the
  // first-page footer too.
  EXPECT_EQ(model.Sections()[1]->GetInnerHeaderIndex(HeaderFooterType::Odd),
            first.GetInnerHeaderIndex(HeaderFooterType::Odd));
  EXPECT_EQ(model.Sections()[1]->GetInnerFooterIndex(HeaderFooterType::First),
            first.GetInnerFooterIndex(HeaderFooterType::First));
  // No even header is named anywhere, so the index is -1.
  EXPECT_EQ(model.Sections()[1]->GetInnerHeaderIndex(HeaderFooterType::Even), -1);
  // One reference run for note 5; none for the missing note 99.
  std::string main = Text(doc.Main());
  SCOPED_TRACE(main);
  // The reference to note 5 is the single "#" after "one"; position 4 is the paragraph mark and
  // the second paragraph starts at 5.
  EXPECT_EQ(main.substr(0, 4), "one#") << "one reference run";
  EXPECT_EQ(main.substr(5), "two\r");
  // The separator and note 5 make two notes; the missing note 99 adds none.
  ASSERT_EQ(model.FootNotes().size(), 2u);
  EXPECT_EQ(model.DocumentProperties().defaultTabWidth, 708);
  EXPECT_TRUE(model.DocumentProperties().differentOddAndEvenPages);
  // Only the variable's presence is checked, not how "_x000D_" in its value is read.
  EXPECT_TRUE(model.Variables().Contains(u"v"));
}

// Where the file gives no page setup, a section has the format's: a Letter page with margins of an
// inch all round and header and footer half an inch from the edge, for each section on its own.
TEST(DocxReader, SectionsWithoutPageSetupHaveTheFormatsDefaults) {
  // Expected defaults, in twips: margins of 1440 (one inch), header and footer offsets of 720
  // (half an inch), and a Letter height of 15840.
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"no section properties", P(R("a"))},
      {"an empty sectPr", P(R("a")) + "<w:sectPr/>"},
      {"a page size only", P(R("a")) + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"},
      {"after a section with margins of its own",
       P(R("a"),
         "<w:sectPr><w:pgMar w:left=\"500\" w:right=\"500\" w:top=\"500\" w:bottom=\"500\" "
         "w:header=\"100\" w:footer=\"100\"/></w:sectPr>") +
           P(R("b")) + "<w:sectPr/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Load(MakeDocx(c.body));
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    const Section& last = *doc.model->Sections().Last();
    const MarginsInfo& margins = GetMarginsInfo(last);
    EXPECT_EQ(margins.Left(), 1440);
    EXPECT_EQ(margins.Right(), 1440);
    EXPECT_EQ(margins.Top(), 1440);
    EXPECT_EQ(margins.Bottom(), 1440);
    EXPECT_EQ(margins.HeaderOffset(), 720);
    EXPECT_EQ(margins.FooterOffset(), 720);
    // Only the case that gives a page size changes the height, to 16838; its margins still come
    // from the defaults.
    EXPECT_EQ(GetPageInfo(last).Height(), std::string(c.name) == "a page size only" ? 16838 : 15840);
  }
}

// Entries of a table of contents are links whose runs their writers mark with the hyperlink style,
// but they look as the contents styles make them: inside the table's result the style is left
// off, and the link stays. A link elsewhere keeps it.
TEST(DocxReader, TableOfContentsEntriesDoNotTakeTheHyperlinkStyle) {
  // The Hyperlink character style sets a colour and a single underline; the underline is what
  // shows whether the style was applied.
  const std::string styles =
      Part("styles",
           "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/>"
           "<w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>");
  // Every case uses this run: Hyperlink style plus the run's own bold.
  const std::string linked = R("entry", "<w:rStyle w:val=\"Hyperlink\"/><w:b/>");
  // The TOC code carries the \h switch; the complex field's end is added separately so the link
  // sits inside its result.
  const std::string complexToc =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
      " toc \\o \"1-3\" \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  struct Case {
    const char* name;
    std::string body;
    bool styled;
  };
  const Case cases[] = {
      {"a link in a complex table of contents",
       P(complexToc + "<w:hyperlink w:anchor=\"_Toc1\">" + linked + "</w:hyperlink>" + end), false},
      {"a simple table of contents",
       P("<w:fldSimple w:instr=\"TOC \\h\"><w:hyperlink w:anchor=\"_Toc1\">" + linked +
         "</w:hyperlink></w:fldSimple>"),
       false},
      {"a link outside", P("<w:hyperlink w:anchor=\"_Toc1\">" + linked + "</w:hyperlink>"), true},
      {"a field whose name only starts alike",
       P("<w:fldSimple w:instr=\"TOCX\">" + linked + "</w:fldSimple>"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Load(MakeDocx(c.body, {{"styles.xml", styles}}));
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    PieceTable& main = doc.Main();
    // Finds the run by its text; if none matches, entry stays -1 and the ASSERT below stops the
    // case.
    RunIndex entry = -1;
    for (RunIndex i = 0; i < main.Runs().Count(); ++i)
      if (main.GetRunText(i) == u"entry") entry = i;
    ASSERT_GE(entry, 0);
    const CharacterFormattingInfo& merged = main.Runs()[entry]->GetMergedCharacterFormatting();
    EXPECT_EQ(merged.GetFontUnderlineType() == UnderlineType::Single, c.styled);
    EXPECT_TRUE(merged.GetFontBold()) << "the run's own properties stay";
  }
}

// A header or footer part that ends with a table (the file writes no paragraph after it) gets a
// hidden 1-point mark after the table, which takes no room from the body; a story whose file has a
// paragraph there keeps it as written, and so does the body.
TEST(DocxReader, StoriesEndingInATableGetAHiddenOnePointMark) {
  // A one-cell table whose cell holds "cell"; the defaults in styles give every paragraph 200
  // twips of spacing after.
  const std::string table = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + P(R("cell")) +
                            "</w:tc></w:tr></w:tbl>";
  const std::string styles = Part("styles",
                                  "<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"200\" w:line=\"276\" "
                                  "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>");
  std::map<std::string, std::string> word{
      {"header1.xml", Part("hdr", table)},
      {"footer1.xml", Part("ftr", table + P(""))},
      {"styles.xml", styles},
  };
  // The body also ends with the table, followed only by the section properties.
  const std::string body = table + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                                   "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>";
  auto doc = Load(MakeDocx(body, word, {{"rIdH", "header", "header1.xml"}, {"rIdF", "footer", "footer1.xml"},
}));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  Section& section = *doc.model->Sections()[0];
  struct Case {
    const char* story;
    PieceTable* pieceTable;
    bool hidden;
  } cases[] = {
      {"header", section.GetOddPageHeader()->GetPieceTable(), true},
      {"footer", section.GetOddPageFooter()->GetPieceTable(), false},
      {"body", &doc.Main(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story);
    PieceTable& pieceTable = *c.pieceTable;
    // Each story ends up with two paragraphs: the cell's and one after the table.
    EXPECT_EQ(Text(pieceTable), "cell\r\r");
    const ParagraphIndex last = pieceTable.Paragraphs().Count() - 1;
    ASSERT_EQ(last, 1);
    // The last paragraph lies outside the table.
    EXPECT_EQ(pieceTable.Paragraphs()[last]->GetCell(), nullptr);
    const RunIndex mark = pieceTable.Paragraphs()[last]->GetLastRunIndex();
    const CharacterFormattingInfo& character = pieceTable.GetMergedCharacterFormatting(mark);
    const ParagraphFormattingInfo& paragraph = pieceTable.Paragraphs()[last]->GetMergedParagraphFormatting();
    // Only the header gets the added mark: hidden, a double font size of 2 (one point) and no
    // spacing after; the footer and body keep the 200 from the defaults.
    EXPECT_EQ(character.GetHidden(), c.hidden);
    EXPECT_EQ(character.GetDoubleFontSize() == 2, c.hidden);
    EXPECT_EQ(paragraph.GetSpacingAfter(), c.hidden ? 0 : 200);
  }
}

// Pictures in the text: a DrawingML "inline" drawing and a VML picture sized by its style become
// inline pictures at the size the file shows, sharing one image part; a drawing anchored on the
// page, a VML shape positioned absolutely and a picture whose part is missing are left out and
// counted.
TEST(DocxReader, InlinePicturesAreReadAndFloatingOnesCounted) {
  // The length 16 is given so the embedded NUL bytes stay in the string.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  // The extent is in EMUs, 914400 to the inch: 1828800 by 914400 is two inches by one, 2880 by
  // 1440 twips.
  auto drawing = [](const std::string& placement, const std::string& id) {
    return "<w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:" + placement +
           "><wp:extent cx=\"1828800\" cy=\"914400\"/><wp:docPr id=\"1\" name=\"P\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill><a:blip r:embed=\"" +
           id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:" + placement + "></w:drawing></w:r>";
  };
  // The VML style gives the size: 36pt is 720 twips, and 0.25in is 18pt, 360 twips.
  auto vml = [](const std::string& style) {
    return "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape style=\"" + style +
           "\"><v:imagedata r:id=\"rIdImg\"/></v:shape></w:pict></w:r>";
  };
  // In order: "a", an inline drawing, "b", a sized VML picture, an anchored drawing, an absolutely
  // positioned VML shape and an inline drawing whose relationship is missing.
  const std::string body = P(R("a") + drawing("inline", "rIdImg") + R("b") + vml("width:36pt;height:0.25in") +
                             drawing("anchor", "rIdImg") + vml("position:absolute;width:36pt;height:36pt") +
                             drawing("inline", "rIdMissing"));
  auto doc = Load(MakeDocx(body, {{"media/image1.png", png}}, {{"rIdImg", "image", "media/image1.png"}}));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  PieceTable& main = doc.Main();
  std::vector<const InlinePictureRun*> pictures;
  // Collects picture runs in document order.
  for (RunIndex r = 0; r < main.Runs().Count(); ++r)
    if (main.Runs()[r]->Kind() == RunKind::InlinePicture) pictures.push_back(static_cast<const InlinePictureRun*>(main.Runs()[r]));
  ASSERT_EQ(pictures.size(), 2u);
  // Two inches by one, in twips; then 36 by 18 points.
  EXPECT_FLOAT_EQ(pictures[0]->GetActualSize().width, 2880);
  EXPECT_FLOAT_EQ(pictures[0]->GetActualSize().height, 1440);
  EXPECT_FLOAT_EQ(pictures[1]->GetActualSize().width, 720);
  EXPECT_FLOAT_EQ(pictures[1]->GetActualSize().height, 360);
  ASSERT_TRUE(pictures[0]->Image());
  EXPECT_EQ(pictures[0]->Image(), pictures[1]->Image()) << "one image part, read once";
  EXPECT_EQ(pictures[0]->Image()->mimeType, "image/png");
  EXPECT_EQ(pictures[0]->Image()->bytes, png);
  // The first picture is the run right after "a", the paragraph's first run.
  EXPECT_EQ(main.Runs()[main.Paragraphs()[0]->GetFirstRunIndex() + 1], pictures[0]) << "between a and b";
  auto report = doc.model->Services().GetService<ImportReport>();
  ASSERT_TRUE(report);
  // The anchored drawing and the absolute VML shape count under "drawings", the picture with the
  // missing relationship under "pictures".
  EXPECT_EQ(report->skipped, (std::vector<std::pair<std::string, int32_t>>{{"drawings", 2}, {"pictures", 1}}));
}

// Three header reference faults each fail the load: a relationship id that does not exist, an
// unknown w:type, and a relationship that leads to a footer part.
TEST(DocxReader, HeaderReferenceFaults) {
  const std::pair<const char*, const char*> cases[] = {
      {"<w:headerReference w:type=\"default\" r:id=\"rIdMissing\"/>",
       "Invalid OpenXml file: a header reference ('rIdMissing') leads nowhere"},
      {"<w:headerReference w:type=\"middle\" r:id=\"rIdH\"/>", "Invalid OpenXml file"},
      {"<w:headerReference w:type=\"default\" r:id=\"rIdWrongRoot\"/>",
       "Invalid OpenXml file: word/footer1.xml is not a header"}};
  for (const auto& [reference, message] : cases) {
    SCOPED_TRACE(reference);
    auto doc = Load(MakeDocx(P(R("x")) + "<w:sectPr>" + std::string(reference) + "</w:sectPr>",
                             {{"header1.xml", Part("hdr", P(R("Head")))}, {"footer1.xml", Part("ftr", P(R("F")))}},
                             {{"rIdH", "header", "header1.xml"}, {"rIdWrongRoot", "header", "footer1.xml"}}));
    EXPECT_FALSE(doc.result.ok);
    EXPECT_EQ(doc.result.error, message);
  }
}

// Cutting 10 characters before "lost" removes the text 'preserve">', so the file ends inside the
// second run's w:t start tag.
TEST(DocxReader, MalformedPartsKeepWhatWasReadAndDocumentFaultsAreReported) {
  // A body cut in the middle of a paragraph: the text before the fault stays.
  std::string truncated = DocumentXml(P(R("kept")) + P(R("lost")));
  truncated.resize(truncated.find("lost") - 10);
  auto doc = Load(Zip({{"_rels/.rels", PackageRels()}, {"word/document.xml", truncated}}));
  // The load still succeeds; the fault is reported in damage, not in error.
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  // The complete first paragraph stays and the cut one is dropped.
  EXPECT_EQ(Text(doc.Main()), "kept\r");
  EXPECT_EQ(doc.result.damage.rfind("Invalid OpenXml file: word/document.xml is damaged at line 1, column ", 0), 0u)
      << doc.result.damage;

  // A well-formed part whose root is not w:document fails the load, and the message names the
  // element found.
  auto wrongRoot = Load(Zip({{"_rels/.rels", PackageRels()}, {"word/document.xml", Part("notdocument", "")}}));
  EXPECT_FALSE(wrongRoot.result.ok);
  EXPECT_EQ(wrongRoot.result.error,
            "Invalid OpenXml file: word/document.xml is not a document (its first element is 'notdocument')");

  // Seven bytes that begin like a ZIP entry but are not a full archive fail with an error that
  // mentions ZIP.
  auto notZip = Load(std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0, 0});
  EXPECT_FALSE(notZip.result.ok);
  EXPECT_NE(notZip.result.error.find("ZIP"), std::string::npos) << notZip.result.error;
}

TEST(DocxReader, FormatDetectionCountsPackageEntries) {
  OpenXmlDocumentImporter importer;
  InputStream docx(MakeDocx(P(R("x")), {{"styles.xml", Part("styles", "")}}));
  // The count is 3 even with styles.xml in the package.
  EXPECT_EQ(importer.Calculate(docx), 3) << "_rels/.rels, document.xml.rels, document.xml";
  // Bytes that are not a package score 0.
  InputStream text(std::vector<uint8_t>{'P', 'L', 'A', 'I', 'N'});
  EXPECT_EQ(importer.Calculate(text), 0);
}

}  // namespace
}  // namespace zeda::docx::testing

namespace zeda::docx::testing {
namespace {

// Three w:altChunk references: a text part, an HTML page and a whole DOCX package, each reached
// through an aFChunk relationship.
TEST(DocxReader, AlternativeChunksOfReadableFormatsAreMergedIn) {
  const auto inner = MakeDocx(P(R("Inner docx")));
  std::map<std::string, std::string> parts{
      {"_rels/.rels", PackageRels()},
      {"word/document.xml",
       DocumentXml(P(R("Before")) + "<w:altChunk r:id=\"rIdTxt\"/>" + P(R("After")) + "<w:altChunk r:id=\"rIdHtml\"/>" +
                   "<w:altChunk r:id=\"rIdDocx\"/>")},
      {"word/_rels/document.xml.rels", Relations({{"rIdTxt", "aFChunk", "chunk.txt"},
                                                  {"rIdHtml", "aFChunk", "page.htm"},
                                                  {"rIdDocx", "aFChunk", "inner.docx"}})},
      {"word/chunk.txt", "Text chunk"},
      {"word/page.htm", "<html><body>web</body></html>"},
      {"word/inner.docx", std::string(inner.begin(), inner.end())},
  };
  auto doc = Load(Zip(parts));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  // The text chunk and the inner document come in as paragraphs; the HTML page adds no text, and
  // the body ends with an empty paragraph after the last chunk.
  EXPECT_EQ(Text(doc.Main()), "Before\rText chunk\rAfter\rInner docx\r\r");
  auto* report = doc.model->Services().GetService<ImportReport>();
  ASSERT_TRUE(report);
  // The HTML chunk is counted once under "embedded documents".
  EXPECT_EQ(report->skipped, (std::vector<std::pair<std::string, int32_t>>{{"embedded documents", 1}}));
}

}  // namespace
}  // namespace zeda::docx::testing

namespace zeda::docx::testing {
namespace {

// The w:sectPr sits in a paragraph inside a table cell.
TEST(DocxReader, SectionPropertiesInATableCellSetTheSectionWithoutABreak) {
  const std::string cellParagraph =
      P(R("cell"), "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>");
  auto doc = Load(MakeDocx("<w:tbl><w:tr><w:tc>" + cellParagraph + "</w:tc></w:tr></w:tbl>" + P(R("after"))));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  // It makes no second section, yet its page width applies to the one section there is.
  ASSERT_EQ(doc.model->Sections().Count(), 1);
  EXPECT_EQ(GetPageInfo(*doc.model->Sections()[0]).Width(), 11906);
  // The text runs on from the cell to "after" with no section break between them.
  EXPECT_EQ(Text(doc.Main()), "cell\rafter\r");
}

}  // namespace
}  // namespace zeda::docx::testing
