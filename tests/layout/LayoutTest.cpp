// Paragraphs into rows, rows into columns and pages, and rows finished on their baselines, with a
// font of round numbers (tests/layout/FakeFontEngine.h) and twips as the layout unit: at 10 points
// the em is 200, a character 100 wide, a space 50, a line 200 high.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "layout/DocumentLayout.h"
#include "layout/LayoutDump.h"
#include "layout/ParagraphFinalFormatter.h"
#include "model/formatting/UnitConverter.h"
#include "tests/formats/docx/DocxFixture.h"
#include "tests/layout/FakeFontEngine.h"

namespace zeda::layout::testing {
namespace {

using docx::testing::LoadDocx;
using docx::testing::MakeDocx;
using docx::testing::Part;

// A page of 4000 x 3000 with 500 margins: a body 3000 wide (30 characters) and 2000 high (10 rows).
const std::string kSection =
    "<w:sectPr><w:pgSz w:w=\"4000\" w:h=\"3000\"/><w:pgMar w:top=\"500\" w:bottom=\"500\" w:left=\"500\" "
    "w:right=\"500\" w:header=\"200\" w:footer=\"200\"/></w:sectPr>";
const std::string kStyles = Part("styles",
                                 "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:rPrDefault><w:pPrDefault/>"
                                 "</w:docDefaults>");

std::string P(const std::string& text, const std::string& properties = "", const std::string& runProperties = "") {
  std::string xml = "<w:p>";
  if (!properties.empty()) xml += "<w:pPr>" + properties + "</w:pPr>";
  if (!text.empty())
    xml += "<w:r>" + (runProperties.empty() ? "" : "<w:rPr>" + runProperties + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
  return xml + "</w:p>";
}

struct Laid {
  std::unique_ptr<DocumentModel> model;
  std::unique_ptr<BoxMeasurer> measurer;
  std::unique_ptr<DocumentLayout> layout;
  const Page& page(size_t i) const { return *layout->Pages().at(i); }
  const Column& column(size_t p, size_t a = 0, size_t c = 0) const { return page(p).areas.at(a).columns.at(c); }
  const Row& row(size_t p, size_t r) const { return column(p).rows.at(r); }
  std::string Dump() const { return DumpLayout(*layout); }
};

Laid Lay(const std::string& body, std::map<std::string, std::string> parts = {}) {
  Laid laid;
  laid.model = std::make_unique<DocumentModel>();
  parts.emplace("styles.xml", kStyles);
  const auto result = LoadDocx(*laid.model, MakeDocx(body, parts));
  EXPECT_TRUE(result.ok) << result.error;
  laid.model->SetLayoutUnit(DocumentLayoutUnit::Twip);
  laid.measurer = std::make_unique<BoxMeasurer>(std::make_shared<FakeFontEngine>(), 1440);
  laid.layout = FormatDocument(*laid.model, *laid.measurer);
  ParagraphFinalFormatter(*laid.model, *laid.layout).FormatPages();
  if (getenv("ZEDA_DUMP")) printf("%s\n", laid.Dump().c_str());
  return laid;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Layout, EmptyDocumentIsOnePageOfOneRow) {
  const Laid laid = Lay(P("", "<w:spacing w:before=\"100\" w:after=\"60\"/>") + kSection);
  ASSERT_EQ(laid.layout->Pages().size(), 1u);
  const Page& page = laid.page(0);
  EXPECT_EQ(page.pageOrdinal, 1);
  EXPECT_EQ(laid.layout->GetPageCount(), 1);
  ASSERT_EQ(page.areas.size(), 1u);
  ASSERT_EQ(page.areas[0].columns.size(), 1u);
  ASSERT_EQ(laid.column(0).rows.size(), 1u);
  // The mark's line, the spacing before and the spacing after.
  EXPECT_EQ(laid.row(0, 0).bounds, (LayoutRectangle{500, 500, 3000, 100 + 200 + 60}));
  EXPECT_EQ(page.clientBounds, (LayoutRectangle{500, 500, 3000, 2000}));
}

TEST(Layout, WordsWrapAndTrailingSpacesHang) {
  // 10 + 1 + 10 + 1 + 10 characters: the third word does not fit the 30 of the row.
  const Laid laid = Lay(P("aaaaaaaaaa bbbbbbbbbb cccccccccc   dd") + kSection);
  const Column& column = laid.column(0);
  ASSERT_EQ(column.rows.size(), 2u);
  const Row& first = column.rows[0];
  // "aaaaaaaaaa", " ", "bbbbbbbbbb", " ": the space after the second word stays on its row.
  ASSERT_EQ(first.boxes.size(), 4u);
  EXPECT_EQ(first.boxes[3].type, BoxType::SingleSpaceBox);
  const Row& second = column.rows[1];
  EXPECT_EQ(second.boxes[0].bounds.x, 500);
  EXPECT_EQ(second.boxes[0].bounds.width, 1000);
  EXPECT_EQ(second.boxes[1].type, BoxType::SpaceBoxa);
  EXPECT_EQ(second.bounds.y, 700);
}

TEST(Layout, WordWiderThanTheRowIsCutIntoFullRows) {
  const Laid laid = Lay(P(Repeat("x", 75)) + kSection);
  const Column& column = laid.column(0);
  ASSERT_EQ(column.rows.size(), 3u);
  int32_t characters = 0;
  for (const Row& row : column.rows) {
    ASSERT_FALSE(row.boxes.empty());
    const Box& text = row.boxes.front();
    EXPECT_LE(text.bounds.Right(), 3500);
    characters += text.end.offset - text.start.offset + 1;
  }
  EXPECT_EQ(characters, 75);
  EXPECT_EQ(column.rows[0].boxes.front().end.offset, 29);
}

TEST(Layout, SpacingBetweenParagraphsIsTheLargerOfAfterAndBefore) {
  const Laid laid = Lay(P("a", "<w:spacing w:after=\"240\"/>") + P("b", "<w:spacing w:before=\"120\"/>") + kSection);
  const Row& a = laid.row(0, 0);
  const Row& b = laid.row(0, 1);
  EXPECT_EQ(a.bounds.height, 200 + 240);
  EXPECT_EQ(b.bounds.y, a.bounds.Bottom());
  EXPECT_EQ(b.spaceBefore, 0);
  // The text of the second starts 240 below the first's line.
  EXPECT_EQ(b.boxes[0].bounds.y - a.boxes[0].bounds.y, 200 + 240);
}

TEST(Layout, LineSpacing) {
  struct Case {
    const char* spacing;
    const char* size;
    int32_t height;
  };
  const Case cases[] = {
      {"<w:spacing w:line=\"240\" w:lineRule=\"exact\"/>", "40", 240},  // exact, whatever the font
      {"<w:spacing w:line=\"240\" w:lineRule=\"exact\"/>", "20", 240},
      {"<w:spacing w:line=\"480\" w:lineRule=\"auto\"/>", "20", 400},  // double
      {"<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>", "20", 300},  // one and a half
      {"<w:spacing w:line=\"300\" w:lineRule=\"auto\"/>", "20", 250},  // multiple 1.25
      {"<w:spacing w:line=\"500\" w:lineRule=\"atLeast\"/>", "20", 500},
      {"<w:spacing w:line=\"100\" w:lineRule=\"atLeast\"/>", "20", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    const std::string size = std::string("<w:sz w:val=\"") + c.size + "\"/>";
    const Laid laid = Lay(P(Repeat("x", 40), c.spacing, size) + kSection);
    EXPECT_EQ(laid.row(0, 0).bounds.height, c.height);
  }
}

TEST(Layout, Tabs) {
  struct Case {
    const char* name;
    std::string paragraph;
    int32_t rows;
    int32_t boxIndex;  // the box whose edge is checked
    int32_t left;      // its left, or -1
    int32_t right;     // its right, or -1
  };
  const std::string right = "<w:tabs><w:tab w:val=\"right\" w:pos=\"2000\"/></w:tabs>";
  const std::string decimal = "<w:tabs><w:tab w:val=\"decimal\" w:pos=\"2000\"/></w:tabs>";
  const std::string center = "<w:tabs><w:tab w:val=\"center\" w:pos=\"2000\"/></w:tabs>";
  const std::string beyond = "<w:tabs><w:tab w:val=\"left\" w:pos=\"3200\"/></w:tabs>";
  const Case cases[] = {
      // Default stops every 720 from the column's left edge.
      {"default", P("a\tb"), 1, 2, 500 + 720, -1},
      {"right", P("\t123", right), 1, 1, -1, 500 + 2000},
      {"centre", P("\t1234", center), 1, 1, 500 + 2000 - 200, -1},
      // "12" before the separator: its right edge at the stop.
      {"decimal", P("\t12.5", decimal), 1, 1, 500 + 2000 - 200, -1},
      // 29 characters, then a default stop past the edge (3600): the tab starts the next row.
      {"default past the edge", P(Repeat("x", 29) + "\tb"), 2, -1, -1, -1},
      // A custom stop past the edge keeps the row and the text after it on it.
      {"custom past the edge", P(Repeat("x", 28) + "\tbbbbb", beyond), 1, 2, 500 + 3200, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid laid = Lay(c.paragraph + kSection);
    ASSERT_EQ(laid.column(0).rows.size(), static_cast<size_t>(c.rows)) << laid.Dump();
    if (c.boxIndex < 0) continue;
    const Box& box = laid.row(0, 0).boxes.at(static_cast<size_t>(c.boxIndex));
    if (c.left >= 0) EXPECT_EQ(box.bounds.x, c.left) << laid.Dump();
    if (c.right >= 0) EXPECT_EQ(box.bounds.Right(), c.right) << laid.Dump();
  }
}

TEST(Layout, TabLeadersFillTheTab) {
  const Laid laid = Lay(P("a\tb", "<w:tabs><w:tab w:val=\"left\" w:leader=\"dot\" w:pos=\"1100\"/></w:tabs>") + kSection);
  const Box& tab = laid.row(0, 0).boxes.at(1);
  EXPECT_EQ(tab.bounds.width, 1000);
  EXPECT_EQ(tab.leaderCount, 10);
}

TEST(Layout, KeepLinesTogetherMovesTheParagraphWhole) {
  // Eight one-row paragraphs leave two rows; a three-row paragraph kept together moves on.
  std::string body;
  for (int i = 0; i < 8; ++i) body += P("line");
  const Laid kept = Lay(body + P(Repeat("word ", 15), "<w:keepLines/>") + kSection);
  ASSERT_EQ(kept.layout->Pages().size(), 2u);
  EXPECT_EQ(kept.column(0).rows.size(), 8u);
  EXPECT_EQ(kept.column(1).rows.size(), 3u);
  const Laid split = Lay(body + P(Repeat("word ", 15), "<w:widowControl w:val=\"0\"/>") + kSection);
  EXPECT_EQ(split.column(0).rows.size(), 10u);
  EXPECT_EQ(split.column(1).rows.size(), 1u);
}

TEST(Layout, WidowsOrphansAndKeepWithNext) {
  // One-row paragraphs fill the top of a ten-row page; "word " six times makes a row.
  const std::string off = "<w:widowControl w:val=\"0\"/>";
  const struct Case {
    const char* name;
    int lines;
    std::string rest;
    size_t firstPageRows;
    size_t secondPageRows;
  } cases[] = {
      {"widow: one row of four would go on alone", 7, P(Repeat("word ", 20)), 9, 2},
      {"widow control off", 7, P(Repeat("word ", 20), off), 10, 1},
      {"widow of a three-row paragraph takes it whole", 8, P(Repeat("word ", 15)), 8, 3},
      {"orphan: a first row alone at the foot", 9, P(Repeat("word ", 15)), 9, 3},
      {"orphan control off", 9, P(Repeat("word ", 15), off), 10, 2},
      {"a kept heading goes with the next paragraph", 9, P("heading", "<w:keepNext/>") + P(Repeat("word ", 9)), 9, 3},
      {"a chain of kept headings goes whole", 8,
       P("part", "<w:keepNext/>") + P("chapter", "<w:keepNext/>") + P(Repeat("word ", 9)), 8, 4},
      {"keep with next that would empty the page is ignored", 0,
       Repeat(P("kept", "<w:keepNext/>"), 10) + P("next"), 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    for (int i = 0; i < c.lines; ++i) body += P("line");
    const Laid laid = Lay(body + c.rest + kSection);
    ASSERT_EQ(laid.layout->Pages().size(), 2u) << laid.Dump();
    EXPECT_EQ(laid.column(0).rows.size(), c.firstPageRows) << laid.Dump();
    EXPECT_EQ(laid.column(1).rows.size(), c.secondPageRows) << laid.Dump();
    // Moved rows stack from the top of the page without gaps.
    int32_t top = 500;
    for (const Row& row : laid.column(1).rows) {
      EXPECT_EQ(row.bounds.y, top);
      for (const Box& box : row.boxes) EXPECT_EQ(box.bounds.y, row.bounds.y + row.baseLineOffset - 160);
      top = row.bounds.Bottom();
    }
  }
}

TEST(Layout, BreaksAndHiddenText) {
  const Laid laid = Lay(P("a") +
                        "<w:p><w:r><w:t>b</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>c</w:t></w:r>"
                        "<w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r><w:r><w:br/></w:r>"
                        "<w:r><w:t>d</w:t></w:r></w:p>" +
                        P("e", "<w:pageBreakBefore/>") + kSection);
  ASSERT_EQ(laid.layout->Pages().size(), 3u);
  EXPECT_EQ(laid.column(0).rows.size(), 2u);
  // "c" and its line break; nothing of the hidden run; then "d".
  ASSERT_EQ(laid.column(1).rows.size(), 2u);
  EXPECT_EQ(laid.row(1, 0).boxes.size(), 2u);
  EXPECT_EQ(laid.row(1, 0).boxes[1].type, BoxType::LineBreakBox);
  EXPECT_EQ(laid.column(2).rows.size(), 1u);
}

TEST(Layout, LongRunsAreCutIntoBoxesOfAtMost3001Characters) {
  DocumentModel model;
  ASSERT_TRUE(LoadDocx(model, MakeDocx(P(Repeat("y", 5000)) + kSection, {{"styles.xml", kStyles}})).ok);
  BoxMeasurer measurer(std::make_shared<FakeFontEngine>(), 1440);
  ParagraphBoxCollection boxes;
  ParagraphCharacterFormatter(*model.MainPieceTable(), measurer).Format(0, boxes);
  ASSERT_EQ(boxes.boxes.size(), 3u);  // two text boxes and the mark
  EXPECT_EQ(boxes.boxes[0].textLength, 3001);
  EXPECT_EQ(boxes.boxes[1].textLength, 1999);
}

TEST(Layout, Justification) {
  // "aaaa bbbb cccc..." justified: 40 units are free on the first row, shared by its spaces.
  const Laid laid = Lay(P("aaaaaaaaa bbbbbbbbb cccccccccc dd", "<w:jc w:val=\"both\"/>") + kSection);
  const Row& first = laid.row(0, 0);
  // The space after the last word hangs past the edge and takes no share.
  ASSERT_EQ(first.boxes.size(), 6u);
  // 9 + 9 + 10 characters and two spaces: 2800 + 100 = 2900; 100 to share, 50 each.
  EXPECT_EQ(first.boxes[1].bounds.width, 100);
  EXPECT_EQ(first.boxes[3].bounds.width, 100);
  EXPECT_EQ(first.boxes[4].bounds.Right(), 3500);
  // The last row is laid from the left.
  EXPECT_EQ(laid.row(0, 1).boxes[0].bounds.x, 500);
}

TEST(Layout, RightAndCentredRowsLeaveTrailingSpacesPastTheEdge) {
  const Laid right = Lay(P("abc   ", "<w:jc w:val=\"right\"/>") + kSection);
  EXPECT_EQ(right.row(0, 0).boxes[0].bounds.Right(), 3500);
  const Laid center = Lay(P("abcd", "<w:jc w:val=\"center\"/>") + kSection);
  EXPECT_EQ(center.row(0, 0).boxes[0].bounds.x, 500 + (3000 - 400) / 2);
}

TEST(Layout, BaselineAndScripts) {
  const Laid laid = Lay(P("a") + "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
                                 "<w:t>2</w:t></w:r></w:p>" + kSection);
  const Row& row = laid.row(0, 1);
  EXPECT_EQ(row.baseLineOffset, 160);
  const Box& x = row.boxes[0];
  const Box& two = row.boxes[1];
  EXPECT_EQ(x.bounds.y, row.bounds.y);
  // Smaller, and raised.
  EXPECT_LT(two.bounds.height, x.bounds.height);
  EXPECT_LT(two.bounds.y + two.font->AscentAndFree(), row.bounds.y + row.baseLineOffset);
}

TEST(Layout, ListNumbersStandBeforeTheText) {
  const std::string numbering = Part(
      "numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  const Laid laid = Lay(P("item", "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") + kSection,
                        {{"numbering.xml", numbering}});
  const Row& row = laid.row(0, 0);
  ASSERT_EQ(row.numberingListBoxes.size(), 2u);
  EXPECT_EQ(row.numberingListBoxes[0].bounds.x, 500 + 360);
  // The number's tab reaches the indent, where the text starts.
  EXPECT_EQ(row.boxes[0].bounds.x, 500 + 720);
  EXPECT_EQ(row.numberingListBoxes[1].bounds.Right(), 500 + 720);
}

}  // namespace
}  // namespace zeda::layout::testing
