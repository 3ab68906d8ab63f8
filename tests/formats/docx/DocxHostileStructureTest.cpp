// Packages whose structure multiplies the reader's work or carries numbers past what the model
// holds: parts named many times, long and circular style chains, extents and starts at the edges
// of their types. Each loads with the work bounded by its size, or is refused in one line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/document/ContentType.h"
#include "model/formatting/ReaderValues.h"
#include "model/sections/Section.h"
#include "model/styles/Styles.h"
#include "model/text/Paragraph.h"
#include "model/text/Runs.h"
#include "platform/TextEncoding.h"
#include "tests/formats/docx/DocxWriterFixture.h"

namespace zeda::docx::testing {
namespace {

std::string R(const std::string& text) {
  return "<w:r><w:t>" + text + "</w:t></w:r>";
}
std::string P(const std::string& inner, const std::string& properties = "") {
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + inner + "</w:p>";
}
std::string Text(PieceTable& pieceTable) {
  return platform::Utf16ToUtf8(pieceTable.GetText(0, pieceTable.GetDocumentEndLogPosition() + 1));
}

// --- Headers and footers ---------------------------------------------------------------------------

// Every section names the same parts, as a small file may do thousands of times over one large part.
TEST(DocxHostileStructure, SectionsNamingOnePartShareItsStory) {
  constexpr int kSections = 300;
  const std::string references =
      "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:headerReference w:type=\"first\" "
      "r:id=\"rIdH\"/>"
      "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>";
  std::string body;
  for (int i = 0; i < kSections - 1; ++i)
    body += P(R("s" + std::to_string(i)),
              "<w:sectPr>" + references + "<w:type w:val=\"continuous\"/></w:sectPr>");
  body += P(R("last")) + "<w:sectPr>" + references + "</w:sectPr>";
  std::string header;
  for (int i = 0; i < 200; ++i) header += P(R("Head"));
  DocumentModel model;
  const LoadResult result = LoadDocx(
      model,
      MakeDocx(body, {{"header1.xml", Part("hdr", header)}, {"footer1.xml", Part("ftr", P(R("Foot")))}},
               {{"rIdH", "header", "header1.xml"}, {"rIdF", "footer", "footer1.xml"}}));
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(model.Sections().Count(), kSections);
  // One story for each kind of page the part serves, not one for each section.
  EXPECT_EQ(model.Headers().size(), 2u);
  EXPECT_EQ(model.Footers().size(), 1u);
  for (int32_t s = 0; s < kSections; ++s) {
    const Section& section = *model.Sections()[s];
    EXPECT_EQ(section.GetInnerHeaderIndex(HeaderFooterType::Odd),
              model.Sections()[0]->GetInnerHeaderIndex(HeaderFooterType::Odd));
    EXPECT_EQ(section.GetInnerHeaderIndex(HeaderFooterType::First),
              model.Sections()[0]->GetInnerHeaderIndex(HeaderFooterType::First));
    EXPECT_EQ(section.GetInnerFooterIndex(HeaderFooterType::Odd), 0);
  }
  EXPECT_EQ(model.Headers()[0]->GetPieceTable()->Paragraphs().Count(), 200);
  EXPECT_EQ(Text(*model.Footers()[0]->GetPieceTable()), "Foot\r");

  // Written back, shared stories are one part each, and read back they are shared again.
  const auto entries = Unzip(SaveDocx(model));
  int parts = 0;
  for (const auto& [name, data] : entries)
    parts += name.starts_with("word/header") || name.starts_with("word/footer");
  EXPECT_EQ(parts, 3);
  DocumentModel reread;
  std::vector<uint8_t> bytes = SaveDocx(model);
  ASSERT_TRUE(LoadDocx(reread, bytes).ok);
  EXPECT_EQ(reread.Sections().Count(), kSections);
  EXPECT_EQ(reread.Headers().size(), 2u);
  EXPECT_EQ(reread.Footers().size(), 1u);
}

// Alternative chunks are the other way one part is named many times: each copy of a chunk costs
// paragraphs its package does not pay for, and past the bound the file is refused.
TEST(DocxHostileStructure, ParagraphsBeyondWhatThePackageHoldsAreRefused) {
  std::string chunkBody;
  for (int i = 0; i < 2000; ++i) chunkBody += "<w:p/>";
  const std::vector<uint8_t> chunk = MakeDocx(chunkBody);
  auto package = [&](int references) {
    std::string body;
    for (int i = 0; i < references; ++i) body += "<w:altChunk r:id=\"rIdC\"/>";
    return Zip({{"_rels/.rels", PackageRels()},
                {"word/document.xml", DocumentXml(body + P(R("end")))},
                {"word/_rels/document.xml.rels", Relations({{"rIdC", "aFChunk", "chunk.docx"}})},
                {"word/chunk.docx", std::string(chunk.begin(), chunk.end())}});
  };
  {
    DocumentModel model;
    const LoadResult once = LoadDocx(model, package(1));
    ASSERT_TRUE(once.ok) << once.error;
    EXPECT_GT(model.MainPieceTable()->Paragraphs().Count(), 2000);
  }
  DocumentModel model;
  const auto start = std::chrono::steady_clock::now();
  const LoadResult many = LoadDocx(model, package(500));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_FALSE(many.ok);
  EXPECT_TRUE(many.error.starts_with("Invalid OpenXml file")) << many.error;
  EXPECT_NE(many.error.find("paragraphs"), std::string::npos) << many.error;
  EXPECT_EQ(many.error.find('\n'), std::string::npos);
  EXPECT_EQ(model.MainPieceTable()->CheckIntegrity(), "");
}

// --- Styles -----------------------------------------------------------------------------------------

// Paragraph styles S0..S(n-1), each based on the one `parent` names (-1: none), and one paragraph in
// the last of them.
std::vector<uint8_t> StyleChain(int32_t count, int32_t (*parent)(int32_t, int32_t)) {
  std::string styles;
  styles.reserve(static_cast<size_t>(count) * 120);
  for (int32_t i = 0; i < count; ++i) {
    const std::string id = std::to_string(i);
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"s" + id + "\"><w:name w:val=\"S" + id + "\"/>";
    if (const int32_t p = parent(i, count); p >= 0)
      styles += "<w:basedOn w:val=\"s" + std::to_string(p) + "\"/>";
    styles += "<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"" + std::to_string(100 + i) +
              "\"/></w:tabs></w:pPr></w:style>";
  }
  return MakeDocx(P(R("x"), "<w:pStyle w:val=\"s" + std::to_string(count - 1) + "\"/>"),
                  {{"styles.xml", Part("styles", styles)}});
}

int32_t ChainDepth(const ParagraphStyle* style, int32_t limit) {
  int32_t depth = 0;
  for (const ParagraphStyle* s = style->Parent(); s && depth <= limit; s = s->Parent()) ++depth;
  return depth;
}

TEST(DocxHostileStructure, LongStyleChainsAreCutAtTheirDepth) {
  constexpr int32_t kStyles = 20000;
  constexpr int32_t kMax = WordProcessingMLBaseImporter::kMaxStyleChainDepth;
  DocumentModel model;
  const auto start = std::chrono::steady_clock::now();
  const LoadResult result = LoadDocx(model, StyleChain(kStyles, [](int32_t i, int32_t) { return i - 1; }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_TRUE(result.ok) << result.error;
  const ParagraphStyleCollection& styles = model.ParagraphStyles();
  auto style = [&](int32_t i) {
    return styles.GetStyleByName(u"S" + platform::Utf8ToUtf16(std::to_string(i)));
  };
  // Every link up to the bound is kept; the style past it starts a chain of its own.
  EXPECT_EQ(ChainDepth(style(kMax), kStyles), kMax);
  EXPECT_EQ(style(kMax + 1)->Parent(), nullptr);
  EXPECT_EQ(style(kMax + 2)->Parent(), style(kMax + 1));
  const int32_t last = kStyles - 1;
  EXPECT_EQ(ChainDepth(style(last), kStyles), last % (kMax + 1));
  // The paragraph in the deepest style sees the tab stops of its whole (cut) chain.
  const Paragraph& paragraph = *model.MainPieceTable()->Paragraphs()[0];
  EXPECT_EQ(paragraph.GetParagraphStyle(), style(last));
  EXPECT_EQ(paragraph.GetTabs().Count(), last % (kMax + 1) + 1);
}

TEST(DocxHostileStructure, CircularStyleChainsAreBrokenOnce) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t (*parent)(int32_t, int32_t);
  };
  const Case cases[] = {
      {"self", 3, [](int32_t i, int32_t) { return i; }},
      {"pair", 2, [](int32_t i, int32_t) { return 1 - i; }},
      {"ring", 500, [](int32_t i, int32_t n) { return (i + 1) % n; }},
      {"ring with a tail", 500,
       [](int32_t i, int32_t n) { return i < 100 ? i + 1 : 100 + (i - 99) % (n - 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentModel model;
    const LoadResult result = LoadDocx(model, StyleChain(c.count, c.parent));
    ASSERT_TRUE(result.ok) << result.error;
    int32_t roots = 0;
    for (int32_t i = 1; i < model.ParagraphStyles().Count(); ++i) {
      const ParagraphStyle* style = model.ParagraphStyles()[i];
      EXPECT_LE(ChainDepth(style, c.count + 1), WordProcessingMLBaseImporter::kMaxStyleChainDepth);
      roots += style->Parent() == nullptr;
    }
    // Each circle loses the one link that closed it; chains past the bound lose more.
    EXPECT_GE(roots, 1);
    EXPECT_GE(model.MainPieceTable()->Paragraphs()[0]->GetTabs().Count(), 1);
  }
}

// A chunk whose styles each name the next as their follower: copying it into the document follows
// that chain without recursing along it.
TEST(DocxHostileStructure, LongNextStyleChainsAreCopied) {
  constexpr int32_t kStyles = 20000;
  std::string styles;
  for (int32_t i = 0; i < kStyles; ++i)
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"s" + std::to_string(i) + "\"><w:name w:val=\"S" +
              std::to_string(i) + "\"/><w:next w:val=\"s" + std::to_string((i + 1) % kStyles) +
              "\"/></w:style>";
  const std::vector<uint8_t> chunk =
      MakeDocx(P(R("inner"), "<w:pStyle w:val=\"s0\"/>"), {{"styles.xml", Part("styles", styles)}});
  DocumentModel model;
  const LoadResult result =
      LoadDocx(model, Zip({{"_rels/.rels", PackageRels()},
                           {"word/document.xml", DocumentXml("<w:altChunk r:id=\"rIdC\"/>" + P(R("end")))},
                           {"word/_rels/document.xml.rels", Relations({{"rIdC", "aFChunk", "chunk.docx"}})},
                           {"word/chunk.docx", std::string(chunk.begin(), chunk.end())}}));
  ASSERT_TRUE(result.ok) << result.error;
  const ParagraphStyle* first = model.ParagraphStyles().GetStyleByName(u"S0");
  ASSERT_TRUE(first);
  int32_t followed = 0;
  for (const ParagraphStyle* s = first->NextParagraphStyle(); s && s != first && followed < kStyles;
       s = s->NextParagraphStyle())
    ++followed;
  EXPECT_EQ(followed, kStyles - 1);
}

// --- Numbers at the edges of their types -------------------------------------------------------------

// Sizes of inline pictures: DrawingML extents in EMU and VML lengths with units.
TEST(DocxHostileStructure, PictureSizesAreBroughtIntoRange) {
  constexpr float kMax = static_cast<float>(reader::MaxPictureLength);
  struct Case {
    std::string drawing;
    float width;
  };
  auto inlineDrawing = [](const std::string& cx) {
    return "<w:drawing><wp:inline "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
           "<wp:extent cx=\"" +
           cx +
           "\" cy=\"914400\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
           "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:blipFill>"
           "<a:blip "
           "r:embed=\"rIdI\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
  };
  auto vml = [](const std::string& width) {
    return "<w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" style=\"width:" + width +
           ";height:72pt\"><v:imagedata r:id=\"rIdI\"/></v:shape></w:pict>";
  };
  const Case cases[] = {
      {inlineDrawing("914400"), 1440},
      {inlineDrawing("9223372036854775807"), kMax},
      {inlineDrawing("99999999999999999999"), kMax},
      {inlineDrawing("-9223372036854775808"), 1},
      {inlineDrawing("27273042316900"), kMax},
      {vml("72pt"), 1440},
      {vml("1e300pt"), kMax},
      {vml("1e300in"), kMax},
      {vml("-3in"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawing);
    DocumentModel model;
    const LoadResult result =
        LoadDocx(model, MakeDocx(P("<w:r>" + c.drawing + "</w:r>"), {{"media/a.png", "\x89PNG"}},
                                 {{"rIdI", "image", "media/a.png"}}));
    ASSERT_TRUE(result.ok) << result.error;
    const PieceTable& main = *model.MainPieceTable();
    const InlinePictureRun* picture = nullptr;
    for (RunIndex r = 0; r < main.Runs().Count(); ++r)
      if (main.Runs()[r]->Kind() == RunKind::InlinePicture)
        picture = static_cast<const InlinePictureRun*>(main.Runs()[r]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetOriginalSize().width, c.width);
  }
}

// List starts at the top of the 32-bit range and past it: numbers stay at the top, never wrap.
TEST(DocxHostileStructure, ListNumbersSaturateAtTheTopOfTheirRange) {
  struct Case {
    const char* start;
    const char* startOverride;  // none when empty
    std::vector<std::u16string> numbers;
  };
  const Case cases[] = {
      {"2147483646", "", {u"2147483646.", u"2147483647.", u"2147483647."}},
      {"2147483647", "", {u"2147483647.", u"2147483647.", u"2147483647."}},
      {"99999999999999999999", "", {u"2147483647.", u"2147483647.", u"2147483647."}},
      {"4294967296", "", {u"2147483647.", u"2147483647.", u"2147483647."}},
      {"1", "2147483647", {u"2147483647.", u"2147483647.", u"2147483647."}},
      {"1", "-5", {u"0.", u"1.", u"2."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " / " + c.startOverride);
    const std::string override = *c.startOverride
                                     ? std::string("<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"") +
                                           c.startOverride + "\"/></w:lvlOverride>"
                                     : std::string();
    const std::string numbering = Part(
        "numbering",
        std::string("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"") + c.start +
            "\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
            "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/>" +
            override + "</w:num>");
    std::string body;
    for (int i = 0; i < 3; ++i)
      body += P(R("item"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
    DocumentModel model;
    const LoadResult result = LoadDocx(model, MakeDocx(body, {{"numbering.xml", numbering}}));
    ASSERT_TRUE(result.ok) << result.error;
    std::vector<std::u16string> numbers;
    for (ParagraphIndex p = 0; p < 3; ++p)
      numbers.push_back(model.MainPieceTable()->Paragraphs()[p]->GetNumberingListText());
    EXPECT_EQ(numbers, c.numbers);
  }
}

}  // namespace
}  // namespace zeda::docx::testing
