// The DOCX writer's package and body: entries and their order, text with its spaces, tabs and
// breaks, properties spelled as the reader expects, fields, bookmarks, notes, headers, pictures.
#include <gtest/gtest.h>

#include <regex>

#include "formats/PlainText.h"
#include "model/document/ContentType.h"
#include "model/fields/DocumentVariables.h"
#include "model/fields/Fields.h"
#include "model/formatting/DocumentCache.h"
#include "model/sections/Section.h"
#include "model/text/DocumentIntervals.h"
#include "model/text/Paragraph.h"
#include "platform/TextEncoding.h"
#include "tests/formats/docx/DocxWriterFixture.h"
#include "tests/formats/docx/OpenXmlSchemaOrder.h"

namespace zeda::docx::testing {
namespace {

std::string R(const std::string& text, const std::string& properties = "") {
  return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
         text + "</w:t></w:r>";
}
std::string P(const std::string& inner, const std::string& properties = "") {
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + inner + "</w:p>";
}

std::unique_ptr<DocumentModel> Load(const std::vector<uint8_t>& bytes) {
  auto model = std::make_unique<DocumentModel>();
  const LoadResult result = LoadDocx(*model, bytes);
  if (!result.ok) throw std::runtime_error(result.error);
  return model;
}

std::string Text(PieceTable& pieceTable) {
  return platform::Utf16ToUtf8(pieceTable.GetText(0, pieceTable.GetDocumentEndLogPosition() + 1));
}

// The body of document.xml, without the root's namespace declarations.
std::string Body(const std::vector<uint8_t>& package) {
  const std::string document = Entry(Unzip(package), "word/document.xml");
  const size_t start = document.find("<w:body>");
  const size_t end = document.find("</w:body>");
  return start == std::string::npos || end == std::string::npos ? std::string() : document.substr(start + 8, end - start - 8);
}

void ExpectValidParts(const std::vector<uint8_t>& package) {
  for (auto& [name, data] : Unzip(package)) {
    if (name.size() < 4 || (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".rels")) continue;
    EXPECT_EQ(CheckSchemaOrder(data), std::vector<std::string>{}) << name;
  }
}

TEST(DocxWriter, OneParagraphMakesThePartsInTheirOrder) {
  DocumentModel model;
  SetDocumentPlainTextContent(model, u"Hello", DocumentModelChangeType::LoadNewDocument);
  const auto package = SaveDocx(model);
  std::vector<std::string> names;
  for (auto& [name, data] : Unzip(package)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"word/document.xml", "word/styles.xml", "word/numbering.xml",
                                             "word/settings.xml", "_rels/.rels", "[Content_Types].xml",
                                             "word/_rels/document.xml.rels"}));
  EXPECT_TRUE(std::regex_match(Body(package), std::regex("<w:p><w:r><w:t>Hello</w:t></w:r></w:p><w:sectPr>.*</w:sectPr>")))
      << Body(package);
  const auto entries = Unzip(package);
  EXPECT_NE(Entry(entries, "_rels/.rels").find("Target=\"/word/document.xml\""), std::string::npos);
  EXPECT_TRUE(std::regex_search(Entry(entries, "_rels/.rels"), std::regex("Id=\"R[0-9a-f]{8}\"")));
  const std::string types = Entry(entries, "[Content_Types].xml");
  EXPECT_LT(types.find("/word/document.xml"), types.find("/word/styles.xml"));
  EXPECT_LT(types.find("/word/styles.xml"), types.find("/word/settings.xml"));
  EXPECT_LT(types.find("/word/settings.xml"), types.find("/word/numbering.xml"));
  ExpectValidParts(package);
  EXPECT_EQ(Text(*RoundTrip(model)->MainPieceTable()), "Hello\r");
}

TEST(DocxWriter, TextKeepsItsSpacesTabsAndBreaks) {
  struct Case {
    std::u16string text;
    std::string body;
  } cases[] = {
      {u" lead", "<w:t xml:space=\"preserve\"> lead</w:t>"},
      {u"trail ", "<w:t xml:space=\"preserve\">trail </w:t>"},
      {u"two  spaces", "<w:t xml:space=\"preserve\">two  spaces</w:t>"},
      {u"single inner space", "<w:t>single inner space</w:t>"},
      {u"a\tb\x0B" u"c", "<w:t>a</w:t><w:tab/><w:t>b</w:t><w:br w:type=\"textWrapping\"/><w:t>c</w:t>"},
      {u"p\x0Cq", "<w:t>p</w:t><w:br w:type=\"page\"/><w:t>q</w:t>"},
      {u"<&>\"", "<w:t>&lt;&amp;&gt;&quot;</w:t>"},
      // Characters XML cannot hold are left out rather than making a part no reader accepts.
      {u"x\x01y\xFFFEz", "<w:t>xyz</w:t>"},
  };
  for (const Case& c : cases) {
    DocumentModel model;
    model.MainPieceTable()->InsertText(0, c.text);
    const auto package = SaveDocx(model);
    EXPECT_NE(Body(package).find("<w:r>" + c.body + "</w:r>"), std::string::npos)
        << platform::Utf16ToUtf8(c.text) << "\n" << Body(package);
    ExpectValidParts(package);
  }
}

TEST(DocxWriter, PropertiesAreSpelledAsTheReaderReadsThem) {
  struct Case {
    std::string in;        // run or paragraph properties in the source
    bool paragraph;
    std::string expected;  // what the writer makes of them
  } cases[] = {
      {"<w:color w:val=\"FF0000\"/>", false, "<w:color w:val=\"ff0000\"/>"},
      {"<w:b/><w:i/><w:strike/>", false, "<w:b w:val=\"1\"/><w:i w:val=\"1\"/><w:strike w:val=\"1\"/>"},
      {"<w:dstrike/>", false, "<w:dstrike w:val=\"1\"/>"},
      {"<w:u w:val=\"words\"/>", false, "<w:u w:val=\"words\"/>"},
      {"<w:u w:val=\"dotDash\" w:color=\"00FF00\"/>", false, "<w:u w:val=\"dotDash\" w:color=\"00ff00\"/>"},
      {"<w:sz w:val=\"28\"/><w:vertAlign w:val=\"superscript\"/>", false,
       "<w:sz w:val=\"28\"/><w:vertAlign w:val=\"superscript\"/>"},
      {"<w:rFonts w:ascii=\"Caladea\"/>", false, "<w:rFonts w:ascii=\"Caladea\" w:hAnsi=\"Caladea\"/>"},
      {"<w:jc w:val=\"both\"/>", true, "<w:jc w:val=\"both\"/>"},
      {"<w:spacing w:line=\"360\" w:lineRule=\"auto\" w:before=\"120\"/>", true,
       "<w:spacing w:lineRule=\"auto\" w:line=\"360\" w:before=\"120\"/>"},
      {"<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>", true, "<w:spacing w:lineRule=\"exact\" w:line=\"300\"/>"},
      {"<w:ind w:left=\"720\" w:hanging=\"360\"/>", true, "<w:ind w:hanging=\"360\" w:left=\"720\"/>"},
      {"<w:tabs><w:tab w:val=\"decimal\" w:leader=\"dot\" w:pos=\"4000\"/></w:tabs>", true,
       "<w:tabs><w:tab w:val=\"decimal\" w:leader=\"dot\" w:pos=\"4000\"/></w:tabs>"},
      {"<w:outlineLvl w:val=\"2\"/>", true, "<w:outlineLvl w:val=\"2\"/>"},
      {"<w:pBdr><w:top w:val=\"single\" w:sz=\"8\" w:space=\"1\" w:color=\"0000FF\"/></w:pBdr>", true,
       "<w:pBdr><w:top w:val=\"single\" w:sz=\"8\" w:space=\"1\" w:shadow=\"0\" w:frame=\"0\" w:color=\"0000ff\"/></w:pBdr>"},
  };
  for (const Case& c : cases) {
    auto model = Load(MakeDocx(c.paragraph ? P(R("x"), c.in) : P(R("x", c.in))));
    const auto package = SaveDocx(*model);
    EXPECT_NE(Body(package).find(c.expected), std::string::npos) << c.in << "\n" << Body(package);
    ExpectValidParts(package);
    // And back: the same model.
    auto again = RoundTrip(*model);
    const auto& cache = model->Cache();
    const Paragraph* before = model->MainPieceTable()->Paragraphs()[0];
    const Paragraph* after = again->MainPieceTable()->Paragraphs()[0];
    EXPECT_EQ(cache.ParagraphFormattingCache().GetItem(before->ParagraphPropertiesIndex()),
              again->Cache().ParagraphFormattingCache().GetItem(after->ParagraphPropertiesIndex()))
        << c.in;
    EXPECT_EQ(cache.CharacterFormattingCache().GetItem(model->MainPieceTable()->Runs()[0]->CharacterPropertiesIndex()),
              again->Cache().CharacterFormattingCache().GetItem(again->MainPieceTable()->Runs()[0]->CharacterPropertiesIndex()))
        << c.in;
  }
}

TEST(DocxWriter, NumberingReferencesCountFromOneAndZeroSwitchesOff) {
  const std::string numbering = Part(
      "numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  auto model = Load(MakeDocx(P(R("in"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
                                 P(R("off"), "<w:numPr><w:numId w:val=\"0\"/></w:numPr>"),
                             {{"numbering.xml", numbering}}));
  ASSERT_EQ(model->MainPieceTable()->Paragraphs()[0]->GetOwnNumberingListIndex(), 0);
  const std::string body = Body(SaveDocx(*model));
  EXPECT_NE(body.find("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/></w:numPr>"), std::string::npos) << body;
}

TEST(DocxWriter, LongBookmarkNamesAreCutAndMadeUnique) {
  const std::string shared(40, 'b');
  auto model = Load(MakeDocx(P("<w:bookmarkStart w:id=\"1\" w:name=\"" + shared + "first\"/>" + R("one") +
                               "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkStart w:id=\"2\" w:name=\"" + shared +
                               "second\"/>" + R("two") + "<w:bookmarkEnd w:id=\"2\"/>")));
  ASSERT_EQ(model->MainPieceTable()->Bookmarks().Count(), 2);
  const std::string body = Body(SaveDocx(*model));
  EXPECT_NE(body.find("w:name=\"" + shared + "\""), std::string::npos) << body;
  EXPECT_NE(body.find("w:name=\"" + shared.substr(0, 39) + "2\""), std::string::npos) << body;
  // Without the limit the names stay whole.
  OpenXmlDocumentExporterOptions options;
  options.SetLimitBookmarkNameTo40Chars(false);
  auto again = RoundTrip(*model, &options);
  EXPECT_EQ(again->MainPieceTable()->Bookmarks()[0]->Name(), model->MainPieceTable()->Bookmarks()[0]->Name());
  EXPECT_EQ(again->MainPieceTable()->Bookmarks()[1]->Name(), model->MainPieceTable()->Bookmarks()[1]->Name());
}

TEST(DocxWriter, MakeUniqueLimitedNameKeepsTheLimit) {
  std::set<std::u16string> used;
  const std::u16string name(45, u'n');
  EXPECT_EQ(MakeUniqueLimitedName(name, 40, used), std::u16string(40, u'n'));
  EXPECT_EQ(MakeUniqueLimitedName(name, 40, used), std::u16string(39, u'n') + u"2");
  EXPECT_EQ(MakeUniqueLimitedName(name, 40, used), std::u16string(39, u'n') + u"3");
  EXPECT_EQ(MakeUniqueLimitedName(u"short", 40, used), u"short");
  EXPECT_EQ(MakeUniqueLimitedName(u"short", 40, used), u"short2");
}

TEST(DocxWriter, FieldsKeepCodesResultsAndLocks) {
  const std::string body = P(
      "<w:r><w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> IF "
      "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + R("3") +
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> = 3 \"a\"</w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + R("a") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
      P("<w:hyperlink w:anchor=\"x\">" + R("link") + "</w:hyperlink>");
  auto model = Load(MakeDocx(body));
  const auto package = SaveDocx(*model);
  const std::string written = Body(package);
  EXPECT_NE(written.find("<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/>"), std::string::npos) << written;
  EXPECT_NE(written.find("<w:instrText>PAGE</w:instrText>"), std::string::npos) << written;
  EXPECT_NE(written.find("HYPERLINK"), std::string::npos) << written;
  ExpectValidParts(package);
  auto again = RoundTrip(*model);
  PieceTable& before = *model->MainPieceTable();
  PieceTable& after = *again->MainPieceTable();
  EXPECT_EQ(Text(after), Text(before));
  ASSERT_EQ(after.Fields().Count(), before.Fields().Count());
  for (int32_t i = 0; i < before.Fields().Count(); ++i) {
    EXPECT_EQ(after.Fields()[i]->Code().start, before.Fields()[i]->Code().start);
    EXPECT_EQ(after.Fields()[i]->Result().end, before.Fields()[i]->Result().end);
    EXPECT_EQ(after.Fields()[i]->Locked(), before.Fields()[i]->Locked());
    EXPECT_EQ(after.Fields()[i]->Parent() != nullptr, before.Fields()[i]->Parent() != nullptr);
  }
}

TEST(DocxWriter, NotesHeadersAndFootersComeBack) {
  const std::string notes = Part("footnotes",
                                 "<w:footnote w:id=\"5\">" + P("<w:r><w:footnoteRef/></w:r>" + R(" the note")) +
                                     "</w:footnote>");
  const std::string header = Part("hdr", P(R("Head")));
  const std::string footer = Part("ftr", P(R("Foot")));
  std::map<std::string, std::string> parts{{"footnotes.xml", notes}, {"header1.xml", header}, {"footer1.xml", footer}};
  auto model = Load(MakeDocx(P(R("Body") + "<w:r><w:footnoteReference w:id=\"5\"/></w:r>") +
                                 "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/>"
                                 "<w:footerReference w:type=\"first\" r:id=\"f1\"/><w:titlePg/></w:sectPr>",
                             parts, {{"h1", "header", "header1.xml"}, {"f1", "footer", "footer1.xml"}}));
  ASSERT_EQ(model->FootNotes().size(), 1u);
  const auto package = SaveDocx(*model);
  const auto entries = Unzip(package);
  EXPECT_NE(Entry(entries, "word/header1.xml").find("Head"), std::string::npos);
  EXPECT_NE(Entry(entries, "word/footer1.xml").find("Foot"), std::string::npos);
  EXPECT_NE(Entry(entries, "word/footnotes.xml").find("<w:footnoteRef/>"), std::string::npos);
  EXPECT_NE(Entry(entries, "word/_rels/document.xml.rels").find("Id=\"RelHdr1\""), std::string::npos);
  ExpectValidParts(package);

  auto again = RoundTrip(*model);
  ASSERT_EQ(again->FootNotes().size(), 1u);
  EXPECT_EQ(Text(*again->FootNotes()[0]->GetPieceTable()), Text(*model->FootNotes()[0]->GetPieceTable()));
  const Section& section = *again->Sections()[0];
  ASSERT_GE(section.GetInnerHeaderIndex(HeaderFooterType::Odd), 0);
  ASSERT_GE(section.GetInnerFooterIndex(HeaderFooterType::First), 0);
  EXPECT_EQ(Text(*again->Headers()[section.GetInnerHeaderIndex(HeaderFooterType::Odd)]->GetPieceTable()), "Head\r");
  EXPECT_EQ(Text(*again->Footers()[section.GetInnerFooterIndex(HeaderFooterType::First)]->GetPieceTable()), "Foot\r");
}

TEST(DocxWriter, APictureUsedTwiceIsStoredOncePerPart) {
  auto model = Load(MakeDocx(P(R("a") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
                                 "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/></w:sectPr>",
                             {{"header1.xml", Part("hdr", P(R("h")))},
                              {"footnotes.xml", Part("footnotes", "<w:footnote w:id=\"1\">" + P(R("n")) + "</w:footnote>")}},
                             {{"h1", "header", "header1.xml"}}));
  auto image = std::make_shared<ImageContent>(ImageContent{"image/png", std::string("\x89PNG\r\n\x1a\n....", 12)});
  auto insert = [&](PieceTable& pieceTable) {
    InputPosition position{&pieceTable, 0, 0, 0, 0};
    pieceTable.InsertInlinePictureRunCore(position, image, 1440, 720);
  };
  insert(*model->MainPieceTable());
  insert(*model->MainPieceTable());
  insert(*model->Headers()[0]->GetPieceTable());
  ASSERT_EQ(model->FootNotes().size(), 1u);
  insert(*model->FootNotes()[0]->GetPieceTable());
  const auto package = SaveDocx(*model);
  const auto entries = Unzip(package);
  std::vector<std::string> media;
  for (auto& [name, data] : entries)
    if (name.rfind("media/", 0) == 0) media.push_back(name);
  EXPECT_EQ(media, (std::vector<std::string>{"media/image1.png", "media/image2.png", "media/image3.png"}));
  // A note's pictures are the notes part's own relationships, where a reader looks for them.
  EXPECT_NE(Entry(entries, "word/_rels/footnotes.xml.rels").find("Target=\"/media/image3.png\""), std::string::npos);
  auto again = RoundTrip(*model);
  auto pictures = [](const PieceTable& pieceTable) {
    int count = 0;
    for (RunIndex r = 0; r < pieceTable.Runs().Count(); ++r)
      if (pieceTable.Runs()[r]->Kind() == RunKind::InlinePicture &&
          static_cast<const InlinePictureRun*>(pieceTable.Runs()[r])->Image())
        ++count;
    return count;
  };
  EXPECT_EQ(pictures(*again->MainPieceTable()), 2);
  EXPECT_EQ(pictures(*again->Headers()[0]->GetPieceTable()), 1);
  ASSERT_EQ(again->FootNotes().size(), 1u);
  EXPECT_EQ(pictures(*again->FootNotes()[0]->GetPieceTable()), 1);
  const std::string relations = Entry(entries, "word/_rels/document.xml.rels");
  EXPECT_NE(relations.find("Id=\"Relimage2\""), std::string::npos) << relations;  // the body comes after the header
  EXPECT_EQ(relations.find("Id=\"Relimage1\""), std::string::npos) << relations;
  EXPECT_NE(Entry(entries, "word/_rels/header1.xml.rels").find("Target=\"/media/image1.png\""), std::string::npos);
  const std::string body = Body(package);
  const std::regex embed("r:embed=\"Relimage2\"");
  EXPECT_EQ(std::distance(std::sregex_iterator(body.begin(), body.end(), embed), std::sregex_iterator()), 2);
  EXPECT_NE(body.find("<wp:extent cx=\"914400\" cy=\"457200\"/>"), std::string::npos) << body;
  EXPECT_NE(Entry(entries, "[Content_Types].xml").find("Extension=\"png\" ContentType=\"image/png\""), std::string::npos);
  ExpectValidParts(package);
}

TEST(DocxWriter, SettingsCarryTheDocumentsOwnValues) {
  auto model = Load(MakeDocx(P(R("x")), {{"settings.xml", Part("settings",
                                                               "<w:defaultTabStop w:val=\"567\"/><w:autoHyphenation/>"
                                                               "<w:evenAndOddHeaders/><w:compat><w:doNotUseHTMLParagraphAutoSpacing/>"
                                                               "</w:compat><w:docVars><w:docVar w:name=\"v\" "
                                                               "w:val=\"a_x000D_b\"/></w:docVars>")}}));
  const auto package = SaveDocx(*model);
  ExpectValidParts(package);
  auto again = RoundTrip(*model);
  EXPECT_EQ(again->DocumentProperties().defaultTabWidth, 567);
  EXPECT_TRUE(again->DocumentProperties().hyphenateDocument);
  EXPECT_TRUE(again->DocumentProperties().differentOddAndEvenPages);
  EXPECT_FALSE(again->DocumentProperties().htmlParagraphAutoSpacing);
  EXPECT_TRUE(RoundTrip(*Load(MakeDocx(P(R("x")))))->DocumentProperties().htmlParagraphAutoSpacing);
  EXPECT_EQ(std::get<std::u16string>(again->Variables().GetStoredValue(u"v")), u"a\rb");
}

}  // namespace
}  // namespace zeda::docx::testing
