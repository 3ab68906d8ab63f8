// Section properties and the document's note options in the DOCX writer: what is written, in the
// schema's order, and that it reads back to the same sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "model/document/ContentType.h"
#include "model/sections/Section.h"
#include "model/sections/SectionGroups.h"
#include "model/sections/SectionInfos.h"
#include "platform/TextEncoding.h"
#include "tests/formats/docx/DocxWriterFixture.h"

namespace zeda::docx {
namespace {

using zeda::docx::testing::Entry;
using zeda::docx::testing::LoadDocx;
using zeda::docx::testing::MakeDocx;
using zeda::docx::testing::Part;
using zeda::docx::testing::RoundTrip;
using zeda::docx::testing::SaveDocx;
using zeda::docx::testing::Unzip;

// Everything a section holds, as text, so that a difference shows which value it is.
std::string Describe(const Section& section) {
  const PageInfo& page = GetPageInfo(section);
  const MarginsInfo& m = GetMarginsInfo(section);
  const ColumnsInfo& c = GetColumnsInfo(section);
  const GeneralSectionInfo& g = GetGeneralSectionInfo(section);
  const PageNumberingInfo& p = GetPageNumberingInfo(section);
  const LineNumberingInfo& l = GetLineNumberingInfo(section);
  auto n = [](int64_t v) { return std::to_string(v) + " "; };
  auto notes = [&](const FootNoteInfo& info) {
    return n(static_cast<int>(info.Position())) + n(static_cast<int>(info.NumberingFormat())) +
           n(static_cast<int>(info.NumberingRestartType())) + n(info.StartingNumber());
  };
  std::string text = "paragraphs " + n(section.FirstParagraphIndex()) + n(section.LastParagraphIndex());
  text += "\npage " + n(page.Width()) + n(page.Height()) + n(static_cast<int>(page.PaperKind())) +
          n(page.Landscape());
  text += "\nmargins " + n(m.Left()) + n(m.Right()) + n(m.Top()) + n(m.Bottom()) + n(m.HeaderOffset()) +
          n(m.FooterOffset()) + n(m.Gutter());
  text += "\ncolumns " + n(c.ColumnCount()) + n(c.EqualWidthColumns()) + n(c.Space()) +
          n(c.DrawVerticalSeparator());
  for (const ColumnInfo& column : c.Columns()) text += n(column.Width()) + n(column.Space());
  text += "\ngeneral " + n(static_cast<int>(g.StartType())) + n(g.DifferentFirstPage()) +
          n(g.FirstPagePaperSource()) + n(g.OtherPagePaperSource()) + n(static_cast<int>(g.TextDirection())) +
          n(static_cast<int>(g.VerticalTextAlignment())) + n(static_cast<int>(g.GridType())) + n(g.GridLinePitch());
  text += "\npage numbers " + n(static_cast<int>(p.NumberingFormat())) + n(p.FirstPageNumber()) +
          n(p.ContinueNumbering()) + n(p.ChapterSeparator());
  text += "\nline numbers " + n(l.Step()) + n(l.StartingLineNumber()) + n(l.Distance()) +
          n(static_cast<int>(l.NumberingRestartType()));
  text += "\nfootnotes " + notes(GetFootNoteInfo(section)) + "\nendnotes " + notes(GetEndNoteInfo(section));
  text += "\nheaders";
  for (auto type : {HeaderFooterType::First, HeaderFooterType::Odd, HeaderFooterType::Even})
    text += " " + n(section.GetInnerHeaderIndex(type)) + n(section.GetInnerFooterIndex(type));
  return text;
}

void ExpectSameSections(DocumentModel& expected, DocumentModel& actual) {
  ASSERT_EQ(expected.Sections().Count(), actual.Sections().Count());
  for (int32_t s = 0; s < expected.Sections().Count(); ++s) {
    SCOPED_TRACE("section " + std::to_string(s));
    EXPECT_EQ(Describe(*expected.Sections()[s]), Describe(*actual.Sections()[s]));
  }
}

// A body of one paragraph per section; each string is the inner XML of that section's "sectPr".
std::string SectionsBody(const std::vector<std::string>& sections) {
  std::string body;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string properties = "<w:sectPr>" + sections[i] + "</w:sectPr>";
    const std::string run = "<w:r><w:t>section " + std::to_string(i) + "</w:t></w:r>";
    if (i + 1 < sections.size())
      body += "<w:p><w:pPr>" + properties + "</w:pPr>" + run + "</w:p>";
    else
      body += "<w:p>" + run + "</w:p>" + properties;
  }
  return body;
}

std::vector<uint8_t> SectionsDocx(const std::vector<std::string>& sections,
                                  const std::string& settings = "") {
  std::map<std::string, std::string> parts;
  if (!settings.empty()) parts["settings.xml"] = Part("settings", settings);
  return MakeDocx(SectionsBody(sections), parts);
}

// The "sectPr" elements of a part, each with its children's names in order, and each child's markup.
struct SectionMarkup {
  std::vector<std::string> children;
  std::string xml;
};
std::vector<SectionMarkup> SectionElements(const std::string& xml) {
  std::vector<SectionMarkup> out;
  for (size_t at = xml.find("<w:sectPr"); at != std::string::npos; at = xml.find("<w:sectPr", at + 1)) {
    const size_t end = xml.find("</w:sectPr>", at);
    SectionMarkup markup;
    if (end == std::string::npos) {  // an empty element
      markup.xml = xml.substr(at, xml.find('>', at) + 1 - at);
      out.push_back(markup);
      continue;
    }
    markup.xml = xml.substr(at, end + 11 - at);
    // Direct children: names right after "<" at depth 1.
    int depth = 0;
    for (size_t i = markup.xml.find('>') + 1; i < markup.xml.size(); ++i) {
      if (markup.xml[i] != '<') continue;
      if (markup.xml[i + 1] == '/') {
        --depth;
        continue;
      }
      const size_t nameEnd = markup.xml.find_first_of(" />", i + 1);
      if (depth == 0) markup.children.push_back(markup.xml.substr(i + 1, nameEnd - i - 1));
      const size_t close = markup.xml.find('>', i);
      if (markup.xml[close - 1] != '/') ++depth;
    }
    out.push_back(markup);
  }
  return out;
}

// The sequence of a section's properties in the schema.
const std::vector<std::string> kSchemaOrder = {
    "w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr", "w:type",          "w:pgSz",
    "w:pgMar",           "w:paperSrc",        "w:pgBorders",  "w:lnNumType", "w:pgNumType",     "w:cols",
    "w:formProt",        "w:vAlign",          "w:noEndnote",  "w:titlePg",   "w:textDirection", "w:bidi",
    "w:rtlGutter",       "w:docGrid"};

void ExpectSchemaOrder(const SectionMarkup& section) {
  size_t last = 0;
  for (const std::string& child : section.children) {
    auto found = std::find(kSchemaOrder.begin(), kSchemaOrder.end(), child);
    ASSERT_NE(found, kSchemaOrder.end()) << child << " in " << section.xml;
    const size_t position = static_cast<size_t>(found - kSchemaOrder.begin());
    // References may come in any order among themselves, but before everything else.
    if (position < 2)
      EXPECT_LT(last, 2u) << child << " out of order in " << section.xml;
    else
      EXPECT_GE(position, last) << child << " out of order in " << section.xml;
    last = std::max(last, position);
  }
}

struct SectionCase {
  const char* name;
  std::vector<std::string> sections;
  std::string settings;
};

const SectionCase kSectionCases[] = {
    {"page size, orientation and margins",
     {"<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
      "<w:pgMar w:top=\"720\" w:right=\"1000\" w:bottom=\"-720\" w:left=\"1100\" w:header=\"300\" "
      "w:footer=\"310\" "
      "w:gutter=\"200\"/>",
      "<w:type w:val=\"continuous\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>",
      "<w:type w:val=\"oddPage\"/><w:pgSz w:w=\"11000\" w:h=\"16000\"/><w:pgMar w:left=\"0\"/>",
      "<w:type w:val=\"evenPage\"/><w:pgSz w:w=\"20160\" w:h=\"12240\" w:orient=\"landscape\"/>"},
     ""},
    {"columns",
     {"<w:cols w:num=\"2\" w:space=\"567\" w:sep=\"1\" w:equalWidth=\"1\"/>",
      "<w:type w:val=\"nextColumn\"/><w:cols w:num=\"3\" w:sep=\"1\" w:equalWidth=\"0\"><w:col w:w=\"2000\" "
      "w:space=\"300\"/><w:col w:w=\"3000\" w:space=\"400\"/><w:col w:w=\"1500\" w:space=\"0\"/></w:cols>",
      "<w:cols w:num=\"2\" w:equalWidth=\"0\"><w:col w:w=\"4000\" w:space=\"700\"/><w:col "
      "w:w=\"2000\"/></w:cols>",
      "<w:cols w:num=\"4\" w:equalWidth=\"1\"/>"},
     ""},
    {"line numbering",
     {"<w:lnNumType w:countBy=\"5\" w:start=\"10\" w:distance=\"360\" w:restart=\"continuous\"/>",
      "<w:lnNumType w:countBy=\"1\" w:restart=\"newSection\"/>", ""},
     ""},
    {"page numbering",
     {"<w:pgNumType w:start=\"5\" w:fmt=\"upperRoman\"/>",
      "<w:pgNumType w:fmt=\"lowerLetter\" w:chapSep=\"emDash\"/>",
      "<w:pgNumType w:start=\"0\" w:chapSep=\"colon\"/>", ""},
     ""},
    {"alignment, first page, direction and paper trays",
     {"<w:vAlign w:val=\"center\"/><w:titlePg/><w:textDirection w:val=\"tbRl\"/>",
      "<w:type w:val=\"evenPage\"/><w:vAlign w:val=\"bottom\"/><w:titlePg w:val=\"0\"/>",
      "<w:paperSrc w:first=\"2\" w:other=\"3\"/><w:vAlign w:val=\"both\"/><w:textDirection w:val=\"btLr\"/>"},
     ""},
    {"document grid",
     {"<w:docGrid w:type=\"lines\" w:linePitch=\"360\"/>", "<w:docGrid w:linePitch=\"312\"/>",
      "<w:docGrid w:type=\"linesAndChars\" w:linePitch=\"300\" w:charSpace=\"4294965247\"/>",
      "<w:docGrid w:type=\"snapToChars\"/>", ""},
     ""},
    {"note options of sections",
     {"<w:footnotePr><w:pos w:val=\"beneathText\"/><w:numFmt w:val=\"lowerRoman\"/><w:numStart w:val=\"3\"/>"
      "<w:numRestart w:val=\"eachPage\"/></w:footnotePr>",
      "<w:endnotePr><w:pos w:val=\"sectEnd\"/><w:numFmt w:val=\"decimal\"/><w:numRestart w:val=\"eachSect\"/>"
      "</w:endnotePr>",
      ""},
     ""},
    {"note options of the document, kept or changed by sections",
     {"", "<w:footnotePr><w:numFmt w:val=\"decimal\"/></w:footnotePr>",
      "<w:footnotePr><w:numFmt w:val=\"upperLetter\"/><w:numStart w:val=\"7\"/></w:footnotePr>"
      "<w:endnotePr><w:numFmt w:val=\"chicago\"/><w:numStart w:val=\"2\"/></w:endnotePr>",
      "<w:footnotePr><w:numFmt w:val=\"chicago\"/><w:numStart w:val=\"4\"/><w:numRestart w:val=\"eachPage\"/>"
      "</w:footnotePr>"},
     "<w:footnotePr><w:numFmt w:val=\"chicago\"/><w:numStart w:val=\"4\"/><w:numRestart w:val=\"eachPage\"/>"
     "</w:footnotePr><w:endnotePr><w:pos w:val=\"sectEnd\"/><w:numFmt w:val=\"upperRoman\"/></w:endnotePr>"},
};

TEST(DocxSectionWriter, SectionsReadBackTheSame) {
  for (const SectionCase& c : kSectionCases) {
    SCOPED_TRACE(c.name);
    DocumentModel source;
    ASSERT_TRUE(LoadDocx(source, SectionsDocx(c.sections, c.settings)).ok);
    ASSERT_EQ(source.Sections().Count(), static_cast<int32_t>(c.sections.size()));
    auto copy = RoundTrip(source);
    ExpectSameSections(source, *copy);
    // And once more: what was written from the copy is what was written from the source.
    auto again = RoundTrip(*copy);
    ExpectSameSections(source, *again);
    for (const SectionMarkup& section : SectionElements(Entry(Unzip(SaveDocx(source)), "word/document.xml")))
      ExpectSchemaOrder(section);
  }
}

TEST(DocxSectionWriter, DefaultsWriteNoElement) {
  DocumentModel model;
  const auto entries = Unzip(SaveDocx(model));
  const auto sections = SectionElements(Entry(entries, "word/document.xml"));
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].children, (std::vector<std::string>{"w:type", "w:pgSz", "w:pgMar"})) << sections[0].xml;
  const std::string settings = Entry(entries, "word/settings.xml");
  EXPECT_EQ(settings.find("footnotePr"), std::string::npos);
  EXPECT_EQ(settings.find("endnotePr"), std::string::npos);

  // Sections that only restate the defaults write no more than that either.
  DocumentModel restated;
  ASSERT_TRUE(
      LoadDocx(restated,
               SectionsDocx({"<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:cols w:num=\"1\" w:space=\"708\" "
                             "w:equalWidth=\"1\"/><w:vAlign w:val=\"top\"/>",
                             "<w:lnNumType w:countBy=\"0\" w:start=\"9\"/>"}))
          .ok);
  for (const SectionMarkup& section : SectionElements(Entry(Unzip(SaveDocx(restated)), "word/document.xml")))
    EXPECT_EQ(section.children, (std::vector<std::string>{"w:type", "w:pgSz", "w:pgMar"})) << section.xml;
}

// What the markup says for chosen values, where a reader other than ours depends on the spelling.
TEST(DocxSectionWriter, Markup) {
  DocumentModel model;
  ASSERT_TRUE(
      LoadDocx(model,
               SectionsDocx(
                   {"<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:left=\"1000\"/>"
                    "<w:cols w:num=\"2\" w:sep=\"1\" w:equalWidth=\"0\"><w:col w:w=\"3000\" w:space=\"500\"/>"
                    "<w:col w:w=\"4000\"/></w:cols><w:pgNumType w:start=\"3\"/>",
                    "<w:type w:val=\"continuous\"/><w:pgSz w:w=\"11000\" w:h=\"16000\"/>"
                    "<w:cols w:num=\"3\" w:space=\"400\" w:equalWidth=\"1\"/>"
                    "<w:footnotePr><w:numRestart w:val=\"eachSect\"/></w:footnotePr>"}))
          .ok);
  const auto sections = SectionElements(Entry(Unzip(SaveDocx(model)), "word/document.xml"));
  ASSERT_EQ(sections.size(), 2u);
  const std::string& first = sections[0].xml;
  EXPECT_NE(first.find("<w:type w:val=\"nextPage\"/>"), std::string::npos) << first;
  EXPECT_NE(first.find("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:code=\"9\" w:orient=\"landscape\"/>"),
            std::string::npos)
      << first;
  // The margins the file left out are the format's defaults.
  EXPECT_NE(first.find(
                "<w:pgMar w:left=\"1000\" w:right=\"1440\" w:top=\"1440\" w:bottom=\"1440\" w:header=\"720\" "
                "w:footer=\"720\" w:gutter=\"0\"/>"),
            std::string::npos)
      << first;
  EXPECT_NE(
      first.find("<w:cols w:equalWidth=\"0\" w:num=\"2\" w:sep=\"1\"><w:col w:w=\"3000\" w:space=\"500\"/>"
                 "<w:col w:w=\"4000\" w:space=\"0\"/></w:cols>"),
      std::string::npos)
      << first;
  // The reader gives every page numbering a separator, the period unless it says another.
  EXPECT_NE(first.find("<w:pgNumType w:start=\"3\" w:chapSep=\"period\"/>"), std::string::npos) << first;
  // A size of no paper kind has no code.
  EXPECT_NE(sections[1].xml.find("<w:pgSz w:w=\"11000\" w:h=\"16000\"/>"), std::string::npos)
      << sections[1].xml;
  const std::string& second = sections[1].xml;
  EXPECT_NE(second.find("<w:type w:val=\"continuous\"/>"), std::string::npos) << second;
  EXPECT_NE(second.find("<w:cols w:equalWidth=\"1\" w:space=\"400\" w:num=\"3\"/>"), std::string::npos)
      << second;
  // The schema's spelling for notes, not the one of line numbering.
  EXPECT_NE(second.find("<w:footnotePr><w:numRestart w:val=\"eachSect\"/></w:footnotePr>"), std::string::npos)
      << second;
}

// The schema spells the restart of notes "eachPage" and "eachSect"; the line numbering spellings the
// reader took for them before are still accepted.
TEST(DocxSectionWriter, NoteRestartSpellings) {
  const std::pair<const char*, LineNumberingRestart> cases[] = {
      {"eachPage", LineNumberingRestart::NewPage},
      {"eachSect", LineNumberingRestart::NewSection},
      {"newPage", LineNumberingRestart::NewPage},
      {"newSection", LineNumberingRestart::NewSection},
      {"continuous", LineNumberingRestart::Continuous}};
  for (auto [spelling, restart] : cases) {
    SCOPED_TRACE(spelling);
    DocumentModel model;
    const std::string notes = std::string("<w:numRestart w:val=\"") + spelling + "\"/>";
    ASSERT_TRUE(LoadDocx(model, SectionsDocx({"<w:footnotePr>" + notes + "</w:footnotePr>"},
                                             "<w:endnotePr>" + notes + "</w:endnotePr>"))
                    .ok);
    EXPECT_EQ(GetFootNoteInfo(*model.Sections()[0]).NumberingRestartType(), restart);
    EXPECT_EQ(GetEndNoteInfo(*model.Sections()[0]).NumberingRestartType(), restart);
  }
}

// The document's note options go into the settings, in the schema's place: after the headers switch,
// before the document variables.
TEST(DocxSectionWriter, DocumentNoteOptionsInSettings) {
  DocumentModel model;
  ASSERT_TRUE(
      LoadDocx(model, SectionsDocx({"", ""},
                                   "<w:evenAndOddHeaders/><w:footnotePr><w:pos w:val=\"beneathText\"/>"
                                   "<w:numStart w:val=\"5\"/></w:footnotePr><w:endnotePr><w:numFmt "
                                   "w:val=\"decimal\"/></w:endnotePr><w:docVars><w:docVar w:name=\"a\" "
                                   "w:val=\"b\"/></w:docVars>"))
          .ok);
  const auto entries = Unzip(SaveDocx(model));
  const std::string settings = Entry(entries, "word/settings.xml");
  const size_t even = settings.find("<w:evenAndOddHeaders");
  const size_t footNotes =
      settings.find("<w:footnotePr><w:pos w:val=\"beneathText\"/><w:numStart w:val=\"5\"/></w:footnotePr>");
  const size_t endNotes = settings.find("<w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>");
  const size_t variables = settings.find("<w:docVars>");
  ASSERT_NE(footNotes, std::string::npos) << settings;
  ASSERT_NE(endNotes, std::string::npos) << settings;
  EXPECT_LT(even, footNotes);
  EXPECT_LT(footNotes, endNotes);
  EXPECT_LT(endNotes, variables);
  // The first section keeps to the document's options and says nothing of its own; the second,
  // which a reader starts from the defaults, does.
  const auto sections = SectionElements(Entry(entries, "word/document.xml"));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].xml.find("notePr"), std::string::npos) << sections[0].xml;
  EXPECT_NE(sections[1].xml.find("<w:footnotePr><w:pos w:val=\"pageBottom\"/><w:numStart w:val=\"1\"/>"),
            std::string::npos)
      << sections[1].xml;
}

std::string StoryText(PieceTable& pieceTable) {
  return platform::Utf16ToUtf8(pieceTable.GetText(0, pieceTable.GetDocumentEndLogPosition() + 1));
}

std::string HeaderPart(const char* root, const std::string& text) {
  return Part(root, "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>");
}

// Headers and footers: each written once, with the first section that has it; sections that share
// it name nothing and read back sharing it.
TEST(DocxSectionWriter, HeadersAndFootersOfSections) {
  const std::vector<std::string> sections = {
      "<w:headerReference w:type=\"even\" r:id=\"rH3\"/><w:headerReference w:type=\"default\" r:id=\"rH2\"/>"
      "<w:headerReference w:type=\"first\" r:id=\"rH1\"/><w:footerReference w:type=\"default\" r:id=\"rF1\"/>"
      "<w:titlePg/>",
      "<w:type w:val=\"continuous\"/>", "<w:headerReference w:type=\"default\" r:id=\"rH4\"/><w:titlePg/>",
      "<w:footerReference w:type=\"even\" r:id=\"rF2\"/>"};
  const std::map<std::string, std::string> parts = {
      {"header1.xml", HeaderPart("hdr", "first")},
      {"header2.xml", HeaderPart("hdr", "odd")},
      {"header3.xml", HeaderPart("hdr", "even")},
      {"header4.xml", HeaderPart("hdr", "third odd")},
      {"footer1.xml", HeaderPart("ftr", "footer")},
      {"footer2.xml", HeaderPart("ftr", "even footer")},
      {"settings.xml", Part("settings", "<w:evenAndOddHeaders/>")}};
  DocumentModel source;
  ASSERT_TRUE(LoadDocx(source, MakeDocx(SectionsBody(sections), parts,
                                        {{"rH1", "header", "header1.xml"},
                                         {"rH2", "header", "header2.xml"},
                                         {"rH3", "header", "header3.xml"},
                                         {"rH4", "header", "header4.xml"},
                                         {"rF1", "footer", "footer1.xml"},
                                         {"rF2", "footer", "footer2.xml"}}))
                  .ok);
  ASSERT_EQ(source.Sections().Count(), 4);
  ASSERT_EQ(source.Sections()[1]->GetInnerHeaderIndex(HeaderFooterType::Odd),
            source.Sections()[0]->GetInnerHeaderIndex(HeaderFooterType::Odd));

  const auto entries = Unzip(SaveDocx(source));
  int headerParts = 0;
  int footerParts = 0;
  for (const auto& [name, data] : entries) {
    headerParts += name.rfind("word/header", 0) == 0;
    footerParts += name.rfind("word/footer", 0) == 0;
  }
  EXPECT_EQ(headerParts, 4);
  EXPECT_EQ(footerParts, 2);
  const auto written = SectionElements(Entry(entries, "word/document.xml"));
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[1].xml.find("Reference"), std::string::npos) << written[1].xml;
  EXPECT_NE(written[0].xml.find("<w:titlePg w:val=\"1\"/>"), std::string::npos) << written[0].xml;

  auto copy = RoundTrip(source);
  ExpectSameSections(source, *copy);
  for (int32_t s = 0; s < 4; ++s)
    for (auto type : {HeaderFooterType::First, HeaderFooterType::Odd, HeaderFooterType::Even}) {
      SCOPED_TRACE("section " + std::to_string(s) + " type " + std::to_string(static_cast<int>(type)));
      const int32_t header = copy->Sections()[s]->GetInnerHeaderIndex(type);
      const int32_t footer = copy->Sections()[s]->GetInnerFooterIndex(type);
      if (header >= 0) {
        EXPECT_EQ(StoryText(*copy->Headers()[static_cast<size_t>(header)]->GetPieceTable()),
                  StoryText(*source.Headers()[static_cast<size_t>(header)]->GetPieceTable()));
      }
      if (footer >= 0) {
        EXPECT_EQ(StoryText(*copy->Footers()[static_cast<size_t>(footer)]->GetPieceTable()),
                  StoryText(*source.Footers()[static_cast<size_t>(footer)]->GetPieceTable()));
      }
    }
}

// A section that has no header where the section before has one must not read back with that one.
TEST(DocxSectionWriter, SectionWithoutTheHeaderBeforeIt) {
  DocumentModel source;
  ASSERT_TRUE(
      LoadDocx(source, MakeDocx(SectionsBody({"<w:headerReference w:type=\"default\" r:id=\"rH1\"/>", ""}),
                                {{"header1.xml", HeaderPart("hdr", "only the first")}},
                                {{"rH1", "header", "header1.xml"}}))
          .ok);
  source.Sections()[1]->SetInnerHeaderIndex(HeaderFooterType::Odd, -1);
  auto copy = RoundTrip(source);
  ASSERT_EQ(copy->Sections().Count(), 2);
  const int32_t first = copy->Sections()[0]->GetInnerHeaderIndex(HeaderFooterType::Odd);
  const int32_t second = copy->Sections()[1]->GetInnerHeaderIndex(HeaderFooterType::Odd);
  ASSERT_GE(first, 0);
  EXPECT_EQ(StoryText(*copy->Headers()[static_cast<size_t>(first)]->GetPieceTable()), "only the first\r");
  EXPECT_NE(second, first);
  if (second >= 0) {
    EXPECT_EQ(StoryText(*copy->Headers()[static_cast<size_t>(second)]->GetPieceTable()), "\r");
  }
}

// Real documents with many sections keep every section's properties and headers through a save.
TEST(DocxSectionWriter, CorpusDocumentsKeepTheirSections) {
  const std::filesystem::path folder = std::filesystem::path(ZEDA_CORPUS_DIR) / "docx";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus";
  const char* names[] = {"toc-field-5-sections.docx",
                         "large-cyrillic-contract-15-sections.docx",
                         "large-persian-rtl-toc-18-sections.docx",
                         "two-column-journal-article.docx",
                         "various-columns-sections-seq.docx",
                         "govdoc-5-columns-formcheckbox.docx",
                         "lists-restart-two-columns.docx",
                         "kitchen-sink-2006.docx"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::ifstream file(folder / name, std::ios::binary);
    if (!file) continue;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DocumentModel source;
    ASSERT_TRUE(LoadDocx(source, bytes).ok);
    auto copy = RoundTrip(source);
    ExpectSameSections(source, *copy);
  }
}

}  // namespace
}  // namespace zeda::docx
