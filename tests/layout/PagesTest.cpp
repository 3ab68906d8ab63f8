// Pages, page areas and columns: section starts, page numbers, column rectangles, headers and
// footers, and input that must still give a layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "layout/DocumentLayout.h"
#include "layout/LayoutDump.h"
#include "layout/ParagraphFinalFormatter.h"
#include "model/formatting/UnitConverter.h"
#include "tests/layout/LayoutFixture.h"

namespace zeda::layout::testing {
namespace {

TEST(Pages, RowsFlowOntoNewPages) {
  const Laid laid = Lay(Paragraphs(25) + Section());
  ASSERT_EQ(laid.layout->Pages().size(), 3u) << laid.Dump();
  EXPECT_EQ(laid.page(0).areas[0].columns[0].rows.size(), 10u);
  EXPECT_EQ(laid.page(2).areas[0].columns[0].rows.size(), 5u);
  EXPECT_EQ(laid.page(2).pageOrdinal, 3);
  EXPECT_EQ(laid.layout->GetPageCount(), 3);
}

TEST(Pages, SectionStartsAndPageNumbers) {
  struct Case {
    const char* name;
    std::string second;  // the second section's own properties
    std::vector<int32_t> ordinals;
    int32_t pageCount;
    std::vector<size_t> areasPerPage;
  };
  const Case cases[] = {
      {"next page", "", {1, 2}, 2, {1, 1}},
      // An odd start after page 1: page 2 is left blank, so the next page is numbered 3.
      {"odd page", "<w:type w:val=\"oddPage\"/>", {1, 2, 3}, 3, {1, 0, 1}},
      {"even page", "<w:type w:val=\"evenPage\"/>", {1, 2}, 2, {1, 1}},
      // Parity is the page number's: a restart at 1 is odd wherever it lands, a restart at 2 even.
      {"odd page restarting at 1",
       "<w:type w:val=\"oddPage\"/><w:pgNumType w:start=\"1\"/>",
       {1, 1},
       2,
       {1, 1}},
      {"odd page restarting at 2",
       "<w:type w:val=\"oddPage\"/><w:pgNumType w:start=\"2\"/>",
       {1, 2, 2},
       3,
       {1, 0, 1}},
      {"even page restarting at 1",
       "<w:type w:val=\"evenPage\"/><w:pgNumType w:start=\"1\"/>",
       {1, 2, 1},
       3,
       {1, 0, 1}},
      // A continuous section goes on below the first, on the same page.
      {"continuous", "<w:type w:val=\"continuous\"/>", {1}, 1, {2}},
      {"restart at 5", "<w:pgNumType w:start=\"5\"/>", {1, 5}, 2, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid laid = Lay(P("one") + SectionEnd("two", Section()) + P("three") + Section(c.second));
    ASSERT_EQ(laid.layout->Pages().size(), c.ordinals.size()) << laid.Dump();
    for (size_t i = 0; i < c.ordinals.size(); ++i) {
      EXPECT_EQ(laid.page(i).pageOrdinal, c.ordinals[i]);
      EXPECT_EQ(laid.page(i).areas.size(), c.areasPerPage[i]);
      EXPECT_EQ(laid.page(i).blank, c.areasPerPage[i] == 0);
    }
    EXPECT_EQ(laid.layout->GetPageCount(), c.pageCount);
  }
}

// The blank page belongs to the section before: its size and its footer for an even page; the
// next section's first-page footer waits for that section's first page.
TEST(Pages, TheBlankPageOfAnOddStartHasTheFooterOfTheSectionBefore) {
  auto footer = [](const std::string& text) { return Part("ftr", P(text)); };
  const std::string first = Section("<w:footerReference w:type=\"default\" r:id=\"rIdA\"/>", 5000, 3000);
  const std::string second = Section(
      "<w:footerReference w:type=\"default\" r:id=\"rIdB\"/>"
      "<w:footerReference w:type=\"first\" r:id=\"rIdC\"/><w:type w:val=\"oddPage\"/>"
      "<w:titlePg/>");
  const Laid laid =
      Lay(SectionEnd("one", first) + Paragraphs(12) + second,
          {{"footer1.xml", footer("A")}, {"footer2.xml", footer("B")}, {"footer3.xml", footer("C")}},
          {{"rIdA", "footer", "footer1.xml"},
           {"rIdB", "footer", "footer2.xml"},
           {"rIdC", "footer", "footer3.xml"}});
  ASSERT_EQ(laid.layout->Pages().size(), 4u) << laid.Dump();
  const Page& blank = laid.page(1);
  EXPECT_TRUE(blank.blank);
  EXPECT_EQ(blank.bounds.width, 5000);
  ASSERT_TRUE(blank.footer);
  EXPECT_EQ(blank.footer->sectionIndex, 0);
  const auto footerPieceTable = [&](size_t page) { return laid.page(page).footer->pieceTable; };
  EXPECT_EQ(footerPieceTable(1), footerPieceTable(0));
  EXPECT_EQ(laid.page(2).pageOrdinal, 3);
  EXPECT_TRUE(laid.page(2).firstPageOfSection);
  EXPECT_EQ(footerPieceTable(2), laid.model->Footers().at(2)->GetPieceTable());
  EXPECT_EQ(footerPieceTable(3), laid.model->Footers().at(1)->GetPieceTable());
  EXPECT_EQ(laid.layout->GetPageCount(), 4);
}

TEST(Pages, ContinuousSectionStartsBelowThePreviousContent) {
  const Laid laid = Lay(P("one") + SectionEnd("two", Section()) + P("three") + P("four") +
                        Section("<w:type w:val=\"continuous\"/><w:cols w:num=\"2\" w:space=\"200\"/>"));
  ASSERT_EQ(laid.layout->Pages().size(), 1u);
  const Page& page = laid.page(0);
  ASSERT_EQ(page.areas.size(), 2u);
  EXPECT_EQ(page.areas[0].bounds, (LayoutRectangle{500, 500, 3000, 400}));
  EXPECT_EQ(page.areas[1].bounds.y, 900);
  // Two columns of 1400 with 200 between them.
  const Column& first = page.areas[1].columns.at(0);
  EXPECT_EQ(first.bounds.x, 500);
  EXPECT_EQ(first.bounds.width, 1400);
  EXPECT_EQ(first.rows.at(0).bounds.y, 900);
}

// A section's document grid with lines: rows take whole grid lines, proportional spacing counts in
// grid lines, exact spacing stays exact; a grid without lines changes nothing. Rows are 200 high.
// Automatic paragraph spacing is 14 points, the web's; a document that turns the web rule off
// (a compatibility option) keeps the spacing its paragraphs store.
TEST(Pages, AutomaticSpacingFollowsTheDocumentsCompatibilityOption) {
  const std::string spaced = "<w:p><w:pPr><w:spacing w:before=\"100\" w:beforeAutospacing=\"1\"/></w:pPr>"
                             "<w:r><w:t>b</w:t></w:r></w:p>";
  for (const bool web : {true, false}) {
    std::map<std::string, std::string> parts;
    if (!web) parts["settings.xml"] = Part("settings", "<w:compat><w:doNotUseHTMLParagraphAutoSpacing/></w:compat>");
    const Laid laid = Lay(P("a") + spaced + Section(), parts);
    const Row& row = laid.page(0).areas.at(0).columns.at(0).rows.at(1);
    EXPECT_EQ(row.spaceBefore, web ? 280 : 100) << laid.Dump();
  }
}

// A footnote whose reference stands on the last row that fits keeps its first rows on that page
// and goes on at the top of the next page's notes; the body never runs into the notes.
TEST(Pages, ALongFootNoteGoesOnOnTheNextPage) {
  std::string note;
  for (int i = 0; i < 4; ++i) note += P("note " + std::to_string(i));
  const std::map<std::string, std::string> parts{
      {"footnotes.xml", Part("footnotes", "<w:footnote w:id=\"1\">" + note + "</w:footnote>")}};
  // Eight rows of body text, the reference on the eighth: 1600 of the 2000 are taken, with a
  // separator row of 200 left room for one row of the note.
  const std::string reference = "<w:p><w:r><w:t>ref</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>";
  // With text after the reference, and with none: the rest of the note needs a page of its own.
  for (const int after : {3, 0}) {
    SCOPED_TRACE(after);
    const Laid laid = Lay(Paragraphs(7) + reference + Paragraphs(after) + Section(), parts);
    ASSERT_EQ(laid.layout->GetPageCount(), 2) << laid.Dump();
    const Page& first = laid.page(0);
    const Page& second = laid.page(1);
    ASSERT_EQ(first.footNotes.size(), 1u) << laid.Dump();
    ASSERT_EQ(second.footNotes.size(), 1u);
    EXPECT_TRUE(second.footNoteContinued);
    const size_t kept = first.footNotes[0].columns.at(0).rows.size();
    EXPECT_EQ(kept + second.footNotes[0].columns.at(0).rows.size(), 4u);
    EXPECT_GE(kept, 1u);
    const Column& body = first.areas.at(0).columns.at(0);
    EXPECT_EQ(body.rows.back().paragraphIndex, 7) << "the reference stays";
    EXPECT_LE(body.rows.back().bounds.Bottom(), first.footNotes[0].bounds.y) << laid.Dump();
    EXPECT_EQ(second.footNotes[0].bounds.Bottom(), second.clientBounds.Bottom());
  }
}

TEST(Pages, DocumentGridLines) {
  struct Case {
    const char* name;
    std::string grid;
    std::string spacing;
    int32_t height;
  };
  const Case cases[] = {
      {"one line", "<w:docGrid w:type=\"lines\" w:linePitch=\"300\"/>", "", 300},
      {"two lines", "<w:docGrid w:type=\"lines\" w:linePitch=\"150\"/>", "", 300},
      {"one and a half", "<w:docGrid w:type=\"lines\" w:linePitch=\"300\"/>", "<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>", 450},
      {"lines and characters", "<w:docGrid w:type=\"linesAndChars\" w:linePitch=\"300\"/>", "", 300},
      {"exact", "<w:docGrid w:type=\"lines\" w:linePitch=\"300\"/>", "<w:spacing w:line=\"240\" w:lineRule=\"exact\"/>", 240},
      {"no lines", "<w:docGrid w:linePitch=\"300\"/>", "", 200},
  };
  for (const Case& c : cases) {
    const std::string paragraph = "<w:p><w:pPr>" + c.spacing + "</w:pPr><w:r><w:t>line</w:t></w:r></w:p>";
    const Laid laid = Lay(paragraph + paragraph + Section(c.grid));
    const Column& column = laid.page(0).areas.at(0).columns.at(0);
    ASSERT_EQ(column.rows.size(), 2u) << c.name;
    EXPECT_EQ(column.rows[1].bounds.y - column.rows[0].bounds.y, c.height) << c.name << "\n" << laid.Dump();
  }
}

// Columns that end at a continuous section break share their text evenly, and the next section
// starts below the taller of them; the document's last columns are not balanced.
TEST(Pages, ColumnsBalanceBeforeAContinuousSection) {
  const std::string cols = "<w:cols w:num=\"2\" w:space=\"200\"/>";
  const Laid laid = Lay(Paragraphs(6) + SectionEnd("x", Section(cols)) + P("below") + Paragraphs(2) +
                        Section("<w:type w:val=\"continuous\"/>" + cols));
  ASSERT_EQ(laid.layout->Pages().size(), 1u) << laid.Dump();
  const PageArea& area = laid.page(0).areas.at(0);
  ASSERT_EQ(area.columns.size(), 2u) << laid.Dump();
  // Seven rows: four in the first column, three in the second, beside them.
  EXPECT_EQ(area.columns[0].rows.size(), 4u) << laid.Dump();
  ASSERT_EQ(area.columns[1].rows.size(), 3u);
  EXPECT_EQ(area.columns[1].rows[0].bounds.y, 500);
  EXPECT_EQ(area.columns[1].rows[0].bounds.x, 2100);
  const PageArea& next = laid.page(0).areas.at(1);
  EXPECT_EQ(next.bounds.y, 1300);
  // The last section's three rows stay in its first column.
  EXPECT_EQ(next.columns.at(0).rows.size(), 3u);
}

TEST(Pages, ColumnRectangles) {
  struct Case {
    int32_t width;
    std::vector<std::pair<int32_t, int32_t>> columns;  // left, width
  };
  // Three equal columns with 50 between them, over 1000 and 1001 units.
  const Case cases[] = {{1000, {{0, 300}, {350, 300}, {700, 300}}}, {1001, {{0, 301}, {351, 300}, {701, 300}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Laid laid = Lay(Paragraphs(25) + Section("<w:cols w:num=\"3\" w:space=\"50\"/>", c.width + 1000, 3000));
    const PageArea& area = laid.page(0).areas.at(0);
    ASSERT_EQ(area.columns.size(), 3u) << laid.Dump();
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(area.columns[i].bounds.x - 500, c.columns[i].first);
      EXPECT_EQ(area.columns[i].bounds.width, c.columns[i].second);
    }
  }
}

TEST(Pages, ColumnBreakAndColumnSectionStart) {
  const std::string cols = "<w:cols w:num=\"2\" w:space=\"200\"/>";
  const Laid laid = Lay(P("a") + "<w:p><w:r><w:br w:type=\"column\"/></w:r><w:r><w:t>b</w:t></w:r></w:p>" +
                        SectionEnd("c", Section(cols)) + P("d") + Section("<w:type w:val=\"nextColumn\"/>" + cols));
  // "a" in the first column; "b", "c" in the second; the column section goes on in a new page's first.
  ASSERT_EQ(laid.layout->Pages().size(), 2u) << laid.Dump();
  EXPECT_EQ(laid.page(0).areas[0].columns.size(), 2u);
  // The break ends its row in the first column.
  EXPECT_EQ(laid.page(0).areas[0].columns[0].rows.size(), 2u);
  EXPECT_EQ(laid.page(0).areas[0].columns[1].rows.size(), 2u);
}

// A paragraph that opens with a page break after a full page: the break stays at the full page's
// foot and the text starts the next page, with no blank page between.
TEST(Pages, ABreakAfterAFullPageLeavesNoBlankPage) {
  const std::string broken = "<w:p><w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>after</w:t></w:r></w:p>";
  for (const int before : {10, 4}) {
    const Laid laid = Lay(Paragraphs(before) + broken + Section());
    ASSERT_EQ(laid.layout->Pages().size(), 2u) << before << "\n" << laid.Dump();
    const Column& next = laid.page(1).areas.at(0).columns.at(0);
    ASSERT_EQ(next.rows.size(), 1u) << before;
    EXPECT_EQ(next.rows[0].bounds.y, 500) << before;
  }
}

TEST(Pages, HeadersPushTheBodyAndFootersGrowUpwards) {
  const std::string header = Part("hdr", P("h1") + P("h2") + P("h3") + P("h4"));
  const std::string footer = Part("ftr", P("f1") + P("f2"));
  const std::string refs =
      "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:footerReference w:type=\"default\" r:id=\"rIdF\"/>";
  const Laid laid = Lay(P("text") + Section(refs), {{"header1.xml", header}, {"footer1.xml", footer}},
                        {{"rIdH", "header", "header1.xml"}, {"rIdF", "footer", "footer1.xml"}});
  const Page& page = laid.page(0);
  ASSERT_TRUE(page.header && page.footer) << laid.Dump();
  // Four rows from the header offset (200) end at 1000, below the top margin.
  EXPECT_EQ(page.header->contentBounds, (LayoutRectangle{500, 200, 3000, 800}));
  EXPECT_EQ(page.clientBounds.y, 1000);
  // Two rows ending at the footer offset above the bottom: 2800.
  EXPECT_EQ(page.footer->contentBounds, (LayoutRectangle{500, 2400, 3000, 400}));
  EXPECT_EQ(page.clientBounds.Bottom(), 2400);
  EXPECT_EQ(page.areas[0].columns[0].rows[0].bounds.y, 1000);
}

TEST(Pages, HeaderIsCutAtHalfThePage) {
  std::string rows;
  for (int i = 0; i < 12; ++i) rows += P("h");
  const Laid laid = Lay(P("text") + Section("<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"),
                        {{"header1.xml", Part("hdr", rows)}}, {{"rIdH", "header", "header1.xml"}});
  const Page& page = laid.page(0);
  // Half the page is 1500 below the offset of 200: seven rows end at 1600, the eighth would pass it.
  EXPECT_EQ(page.header->contentBounds.Bottom(), 1600);
  EXPECT_EQ(page.clientBounds.y, 1600);
}

TEST(Pages, ThePageCountIsTheFinalOneOnEveryPage) {
  const std::string field = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>NUMPAGES</w:instrText></w:r>"
                            "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  // In the footer's text, and in a table in the footer.
  for (const bool inTable : {false, true}) {
    const std::string footer = Part("ftr", inTable ? OneCellTable(field) : field);
    // Ten rows a page: eleven pages, so every page shows two digits, the first one included.
    const Laid laid = Lay(Paragraphs(105) + Section("<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>"),
                          {{"footer1.xml", footer}}, {{"rIdF", "footer", "footer1.xml"}});
    ASSERT_EQ(laid.layout->GetPageCount(), 11);
    for (size_t i : {0u, 5u, 10u}) {
      const Column& column = laid.page(i).footer->columns.at(0);
      const Row& row = inTable ? column.tables.at(0)->cells.at(0)->content.rows.at(0) : column.rows.at(0);
      ASSERT_FALSE(row.boxes.empty());
      EXPECT_EQ(row.boxes.front().type, BoxType::LayoutDependentTextBox);
      EXPECT_EQ(row.boxes.front().bounds.width, 200) << i << (inTable ? " in a table" : "");
    }
  }
}

TEST(Pages, PageFieldsShowTheirPage) {
  const std::string footer = Part(
      "ftr", "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>9</w:t></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
  const Laid laid = Lay(Paragraphs(15) + Section("<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>"),
                        {{"footer1.xml", footer}}, {{"rIdF", "footer", "footer1.xml"}});
  ASSERT_EQ(laid.layout->Pages().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Row& row = laid.page(i).footer->columns.at(0).rows.at(0);
    bool found = false;
    for (const Box& box : row.boxes)
      if (box.type == BoxType::LayoutDependentTextBox) {
        found = true;
        EXPECT_EQ(box.bounds.width, 100);  // one digit
      }
    EXPECT_TRUE(found) << DumpLayout(*laid.layout);
  }
}

TEST(Pages, FootnotesSitAtTheBottomOfTheirPage) {
  const std::string notes = Part(
      "footnotes",
      "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>first note</w:t></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>second note</w:t></w:r></w:p></w:footnote>");
  const auto reference = [](int id) {
    return "<w:p><w:r><w:t>see</w:t></w:r><w:r><w:footnoteReference w:id=\"" + std::to_string(id) + "\"/></w:r></w:p>";
  };
  const Laid laid = Lay(reference(1) + Paragraphs(12) + reference(2) + Section(), {{"footnotes.xml", notes}});
  ASSERT_EQ(laid.layout->Pages().size(), 2u) << laid.Dump();
  const Page& first = laid.page(0);
  // One note of one row and the separator's row: the body keeps eight rows.
  ASSERT_EQ(first.footNotes.size(), 1u);
  EXPECT_EQ(first.areas[0].columns[0].rows.size(), 8u);
  EXPECT_EQ(first.footNotes[0].bounds.Bottom(), 2500);
  EXPECT_EQ(first.footNotes[0].columns[0].rows.at(0).bounds.y, 2300);
  // Numbered in order of the references, the second on the second page.
  const Page& second = laid.page(1);
  ASSERT_EQ(second.footNotes.size(), 1u);
  const Row& noteRow = second.footNotes[0].columns[0].rows.at(0);
  ASSERT_FALSE(noteRow.boxes.empty());
  EXPECT_EQ(noteRow.boxes[0].type, BoxType::LayoutDependentTextBox);
}

TEST(Pages, EndnotesFollowTheTextInReferenceOrder) {
  const std::string notes = Part(
      "endnotes",
      "<w:endnote w:id=\"1\"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t>late</w:t></w:r></w:p></w:endnote>"
      "<w:endnote w:id=\"2\"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t>early</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>two</w:t></w:r></w:p><w:p><w:r><w:t>three</w:t></w:r></w:p></w:endnote>");
  const auto reference = [](int id) {
    return "<w:p><w:r><w:t>see</w:t></w:r><w:r><w:endnoteReference w:id=\"" + std::to_string(id) + "\"/></w:r></w:p>";
  };
  // Eight rows of text: two of the first note's three rows fit below them, the rest goes on.
  const Laid laid = Lay(reference(2) + Paragraphs(6) + reference(1) + Section(), {{"endnotes.xml", notes}});
  ASSERT_EQ(laid.layout->Pages().size(), 2u) << laid.Dump();
  const Page& first = laid.page(0);
  ASSERT_EQ(first.areas.size(), 2u) << laid.Dump();
  EXPECT_EQ(first.areas[0].pieceTable, laid.model->MainPieceTable());
  // The note referred to first comes first, whatever its place in the notes part.
  const PieceTable* early = first.areas[1].pieceTable;
  EXPECT_NE(early, laid.model->MainPieceTable());
  EXPECT_EQ(first.areas[1].bounds.y, 500 + 8 * 200);
  EXPECT_EQ(first.areas[1].columns[0].rows.size(), 2u);
  const Page& second = laid.page(1);
  ASSERT_EQ(second.areas.size(), 2u) << laid.Dump();
  EXPECT_EQ(second.areas[0].pieceTable, early);
  EXPECT_EQ(second.areas[0].columns[0].rows.size(), 1u);
  EXPECT_NE(second.areas[1].pieceTable, early);
  // The note's own mark shows its reference's number.
  const Row& mark = first.areas[1].columns[0].rows.at(0);
  ASSERT_FALSE(mark.boxes.empty());
  EXPECT_EQ(mark.boxes[0].type, BoxType::LayoutDependentTextBox);
  EXPECT_EQ(laid.layout->GetPageCount(), 2);
}

TEST(Pages, LineNumbersInTheMargin) {
  // Every second line from 3, 100 left of the text; a paragraph that suppresses them is skipped
  // without counting; numbering starts again on the next page.
  const std::string lines = "<w:lnNumType w:countBy=\"2\" w:start=\"3\" w:distance=\"100\" w:restart=\"newPage\"/>";
  const Laid laid = Lay(Paragraphs(3) + "<w:p><w:pPr><w:suppressLineNumbers/></w:pPr><w:r><w:t>quiet</w:t></w:r></w:p>" +
                            Paragraphs(8) + Section(lines));
  ASSERT_EQ(laid.layout->Pages().size(), 2u);
  const auto numbers = [&](size_t page) {
    std::vector<int32_t> out;
    for (const Row& row : laid.page(page).areas[0].columns[0].rows) out.push_back(row.lineNumber);
    return out;
  };
  EXPECT_EQ(numbers(0), (std::vector<int32_t>{-3, 4, -5, -6, 6, -7, 8, -9, 10, -11}));
  EXPECT_EQ(numbers(1), (std::vector<int32_t>{-3, 4}));
  const PageArea& area = laid.page(0).areas[0];
  ASSERT_EQ(area.lineNumbers.size(), 4u);
  // "4": one digit of 100, right-aligned 100 left of the column, on the row's baseline.
  const Box& four = area.lineNumbers[0].box;
  EXPECT_EQ(four.bounds.x, 500 - 100 - 100);
  EXPECT_EQ(four.bounds.y, laid.page(0).areas[0].columns[0].rows[1].bounds.y);
  // No numbering, no numbers.
  const Laid plain = Lay(Paragraphs(3) + Section());
  EXPECT_TRUE(plain.page(0).areas[0].lineNumbers.empty());
  EXPECT_EQ(plain.page(0).areas[0].columns[0].rows[0].lineNumber, 0);
}

TEST(Pages, BadGeometryStillLaysOut) {
  struct Case {
    const char* name;
    std::string body;
  };
  std::string tabs;
  for (int i = 0; i < 10000; ++i) tabs += "\t";
  const Case cases[] = {
      {"page smaller than its margins", Paragraphs(3) + Section("", 800, 800, 500)},
      {"negative column", Paragraphs(3) + Section("<w:cols w:num=\"2\" w:space=\"9000\"/>")},
      {"word of 100000 characters", P(std::string(100000, 'z')) + Section()},
      {"10000 tabs", P(tabs + "x") + Section()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid laid = Lay(c.body);
    EXPECT_GE(laid.layout->Pages().size(), 1u);
    int32_t rows = 0;
    for (const auto& page : laid.layout->Pages())
      for (const PageArea& area : page->areas)
        for (const Column& column : area.columns) rows += static_cast<int32_t>(column.rows.size());
    EXPECT_GE(rows, 1);
  }
}

}  // namespace
}  // namespace zeda::layout::testing

namespace zeda::layout::testing {
namespace {

// Laying out again from a paragraph after a change gives what laying out from scratch gives, and
// pages before the one where the change lies stay the same objects.
TEST(Pages, ResetFromGivesTheLayoutFromScratch) {
  const std::string table = OneCellTable(Paragraphs(3, "cell"));
  const std::string body = Paragraphs(14) + table + Paragraphs(14) +
                           SectionEnd("end", Section("<w:type w:val=\"oddPage\"/>")) + Paragraphs(12) + Section();
  for (const ParagraphIndex changed : {0, 5, 15, 16, 25, 33, 40}) {
    Laid laid = Lay(body);
    DocumentFormattingController controller(*laid.model, *laid.measurer, *laid.layout);
    controller.FormatDocument();
    std::vector<const Page*> before;
    for (const auto& page : laid.layout->Pages()) before.push_back(page.get());
    PieceTable& main = *laid.model->MainPieceTable();
    main.InsertText(main.Paragraphs()[changed]->GetLogPosition(), u"longer words that wrap onto a second row ");
    const ParagraphIndex restart = controller.ResetFrom(changed);
    EXPECT_LE(restart, changed);
    const size_t kept = laid.layout->Pages().size() - 1;
    for (size_t i = 0; i < kept; ++i) EXPECT_EQ(laid.layout->Pages()[i].get(), before[i]) << changed;
    controller.FormatDocument();
    auto scratch = FormatDocument(*laid.model, *laid.measurer);
    EXPECT_EQ(DumpLayout(*laid.layout, {false}), DumpLayout(*scratch, {false})) << "changed paragraph " << changed;
  }
}

// A paragraph whose first row did not fit at a page foot starts the next page without its spacing
// before; layout does not start over at that page, where a fresh start would give the spacing back.
TEST(Pages, ResetFromDoesNotStartAtAParagraphThatMovedOn) {
  const std::string spaced = "<w:p><w:pPr><w:spacing w:before=\"100\"/></w:pPr><w:r><w:t>line</w:t></w:r></w:p>";
  std::string body;
  for (int i = 0; i < 14; ++i) body += spaced;
  for (const ParagraphIndex changed : {6, 9}) {
    Laid laid = Lay(body + Section());
    // Six rows of 300 on the first page; the seventh, 300 more, goes on to the next without its 100.
    const Row& top = laid.page(1).areas.at(0).columns.at(0).rows.at(0);
    ASSERT_EQ(top.paragraphIndex, 6) << laid.Dump();
    ASSERT_EQ(top.spaceBefore, 0);
    DocumentFormattingController controller(*laid.model, *laid.measurer, *laid.layout);
    controller.FormatDocument();
    PieceTable& main = *laid.model->MainPieceTable();
    main.InsertText(main.Paragraphs()[changed]->GetLogPosition(), u"x");
    controller.ResetFrom(changed);
    controller.FormatDocument();
    auto scratch = FormatDocument(*laid.model, *laid.measurer);
    EXPECT_EQ(DumpLayout(*laid.layout, {false}), DumpLayout(*scratch, {false})) << changed;
  }
}

// A paragraph that orphan control (or keeping its lines together) sent whole to the next page
// may fit at the foot of the page before once an edit shortens it: layout starts over a page
// earlier than the one the paragraph starts.
TEST(Pages, ResetFromLetsAParagraphSentOnWholeComeBack) {
  const std::string words = "several words that wrap onto a second row of the column";
  for (const char* keep : {"<w:widowControl/>", "<w:keepLines/>"}) {
    const std::string moved = "<w:p><w:pPr>" + std::string(keep) + "</w:pPr><w:r><w:t>" + words + "</w:t></w:r></w:p>";
    Laid laid = Lay(Paragraphs(9) + moved + Paragraphs(6) + Section());
    const Row& top = laid.page(1).areas.at(0).columns.at(0).rows.at(0);
    ASSERT_EQ(top.paragraphIndex, 9) << keep << "\n" << laid.Dump();
    DocumentFormattingController controller(*laid.model, *laid.measurer, *laid.layout);
    controller.FormatDocument();
    PieceTable& main = *laid.model->MainPieceTable();
    const int32_t cut = static_cast<int32_t>(std::string("several").size());
    main.DeleteContent(main.Paragraphs()[9]->GetLogPosition() + cut, static_cast<int32_t>(words.size()) - cut);
    controller.ResetFrom(9);
    controller.FormatDocument();
    auto scratch = FormatDocument(*laid.model, *laid.measurer);
    EXPECT_EQ(scratch->Pages().front()->areas.at(0).columns.at(0).rows.size(), 10u) << keep;
    EXPECT_EQ(DumpLayout(*laid.layout, {false}), DumpLayout(*scratch, {false})) << keep;
  }
}

}  // namespace
}  // namespace zeda::layout::testing

#include "layout/DocumentChangesHandler.h"
#include "layout/DocumentLayoutFormatter.h"
#include "model/core/ChangeActions.h"

namespace zeda::layout::testing {
namespace {

// The worker lays the real main text out; edits told through the change handler while it is
// paused give, once it is done, the layout from scratch, and pages before the change stay.
TEST(Pages, BackgroundLayoutFollowsEdits) {
  const std::string table = OneCellTable(Paragraphs(3, "cell"));
  Laid laid = Lay(Paragraphs(30) + table + Paragraphs(40) + Section());
  PieceTable& main = *laid.model->MainPieceTable();
  DocumentLayout layout(*laid.model);
  DocumentLayoutFormatter formatter(*laid.model, *laid.measurer, layout);
  BackgroundFormatter background(formatter);
  background.Start();
  background.WaitForPagePrimaryLayoutComplete(0);
  for (const ParagraphIndex changed : {50, 31, 5, 70}) {
    background.WaitForPrimaryLayoutComplete();
    background.BeginDocumentUpdate();
    const Page* first = layout.Pages().front().get();
    const DocumentLogPosition at = main.Paragraphs()[changed]->GetLogPosition();
    main.InsertText(at, u"several more words to wrap ");
    const auto position = DocumentModelPosition::FromLogPosition(&main, at);
    const DocumentModelChangeActions actions = ChangeActionsFor(DocumentModelChangeType::InsertText);
    ServerDocumentChangesHandler(formatter, background)
        .NotifyDocumentChanged(main, actions, position, position, CalculateDocumentLayoutResetType(actions));
    background.EndDocumentUpdate();
    background.WaitForPrimaryLayoutComplete();
    // Painting waits for the pages to be finished.
    background.BeginDocumentRendering([](const DocumentModelPosition&) { return true; });
    if (changed > 20) EXPECT_EQ(layout.Pages().front().get(), first) << changed;
    auto scratch = FormatDocument(*laid.model, *laid.measurer);
    // Pages nobody looked at may be unfinished; rows and their places are what must agree.
    ParagraphFinalFormatter(*laid.model, *scratch).FormatPages();
    ParagraphFinalFormatter(*laid.model, layout).FormatPages();
    EXPECT_EQ(DumpLayout(layout, {false}), DumpLayout(*scratch, {false})) << "changed paragraph " << changed;
    background.EndDocumentRendering();
  }
}

}  // namespace
}  // namespace zeda::layout::testing
