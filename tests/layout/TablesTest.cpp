// Tables in pages: cell columns, row heights, rows that move to the next page, alignment and
// nesting. The page is 4000 x 3000 with 500 margins: a body 3000 wide and 10 rows of 200 high.
#include <gtest/gtest.h>

#include <string>

#include "layout/TableLayout.h"
#include "tests/layout/LayoutFixture.h"

namespace zeda::layout::testing {
namespace {

// Cells with 100 left and right margins and none above or below, no borders.
std::string Tbl(const std::string& rows, const std::string& properties = "") {
  return "<w:tbl><w:tblPr><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
         "<w:left w:w=\"100\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"100\" w:type=\"dxa\"/>"
         "</w:tblCellMar>" +
         properties + "</w:tblPr>" + rows + "</w:tbl>";
}
std::string Tr(const std::string& cells, const std::string& properties = "") {
  return "<w:tr>" + (properties.empty() ? "" : "<w:trPr>" + properties + "</w:trPr>") + cells + "</w:tr>";
}
std::string Tc(const std::string& content, int32_t width = 1500, const std::string& properties = "") {
  return "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/>" + properties + "</w:tcPr>" +
         content + "</w:tc>";
}

const TableViewInfo& TablePart(const Laid& laid, size_t page, size_t index = 0) {
  return *laid.page(page).areas.at(0).columns.at(0).tables.at(index);
}
bool HoldsNoTable(const Page& page) { return page.areas.at(0).columns.at(0).tables.empty(); }
std::vector<int32_t> Separators(const TableViewInfo& table) {
  std::vector<int32_t> out;
  for (const TableCellVerticalAnchor& anchor : table.anchors) out.push_back(anchor.verticalPosition);
  return out;
}

TEST(Tables, CellsAreColumnsSideBySide) {
  const Laid laid = Lay(Tbl(Tr(Tc(P("a")) + Tc(P("b"))) + Tr(Tc(P("c")) + Tc(P("d")))) + P("after") + Section());
  const TableViewInfo& table = TablePart(laid, 0);
  EXPECT_EQ(Separators(table), (std::vector<int32_t>{500, 700, 900})) << laid.Dump();
  ASSERT_EQ(table.cells.size(), 4u);
  // The first cell's text lines up with the text outside: the table starts a margin to the left.
  EXPECT_EQ(table.CellBounds(*table.cells[0]), (LayoutRectangle{400, 500, 1500, 200}));
  EXPECT_EQ(table.CellBounds(*table.cells[1]), (LayoutRectangle{1900, 500, 1500, 200}));
  EXPECT_EQ(table.cells[1]->content.rows.at(0).bounds.x, 2000);
  EXPECT_EQ(table.CellBounds(*table.cells[3]).y, 700);
  // The paragraph after the table starts below it.
  const Column& column = laid.page(0).areas[0].columns[0];
  ASSERT_EQ(column.rows.size(), 1u);
  EXPECT_EQ(column.rows[0].bounds.y, 900);
}

TEST(Tables, RowHeights) {
  struct Case {
    const char* name;
    std::string trPr;
    std::string secondCell;
    int32_t height;
  };
  const Case cases[] = {
      {"the tallest cell", "", P("one two three four five"), 800},
      {"exact, whatever the content", "<w:trHeight w:val=\"720\" w:hRule=\"exact\"/>", P("one two three four five"), 720},
      {"at least", "<w:trHeight w:val=\"1440\"/>", P("x"), 1440},
      {"at least, below the content", "<w:trHeight w:val=\"100\"/>", P("x"), 200},
  };
  for (const Case& c : cases) {
    // The second cell is 1000 wide: 800 of text, where "one two three four five" takes four rows.
    const Laid laid = Lay(Tbl(Tr(Tc(P("a")) + Tc(c.secondCell, 1000), c.trPr)) + P("after") + Section());
    const TableViewInfo& table = TablePart(laid, 0);
    ASSERT_EQ(table.anchors.size(), 2u) << c.name;
    EXPECT_EQ(table.Bottom() - table.Top(), c.height) << c.name << "\n" << laid.Dump();
    EXPECT_EQ(laid.page(0).areas[0].columns[0].rows.at(0).bounds.y, table.Bottom()) << c.name;
  }
}

TEST(Tables, RowsThatDoNotFitMoveToTheNextPage) {
  // Eight rows of text leave room for one table row on the first page.
  const std::string rows = Tr(Tc(P("r1"))) + Tr(Tc(P("r2"))) + Tr(Tc(P("r3")));
  const Laid laid = Lay(Paragraphs(8) + Tbl(rows) + Section());
  ASSERT_EQ(laid.layout->Pages().size(), 2u) << laid.Dump();
  EXPECT_EQ(Separators(TablePart(laid, 0)), (std::vector<int32_t>{2100, 2300, 2500}));
  const TableViewInfo& next = TablePart(laid, 1);
  EXPECT_EQ(next.topRowIndex, 2);
  EXPECT_EQ(Separators(next), (std::vector<int32_t>{500, 700}));
  EXPECT_EQ(next.cells.at(0)->content.rows.at(0).bounds.y, 500);
}

TEST(Tables, ARowSplitsUnlessItMayNot) {
  // A cell of four lines starting two rows above the page bottom: two lines there, two on the
  // next page; a row that may not split goes over whole.
  const std::string cell = Tc(P("a") + P("b") + P("c") + P("d"));
  for (const bool cantSplit : {false, true}) {
    const Laid laid =
        Lay(Paragraphs(6) + Tbl(Tr(Tc(P("first"))) + Tr(cell + Tc(P("x")), cantSplit ? "<w:cantSplit/>" : "")) +
            Section());
    ASSERT_EQ(laid.layout->Pages().size(), 2u) << laid.Dump();
    const TableViewInfo& first = TablePart(laid, 0);
    const TableViewInfo& second = TablePart(laid, 1);
    if (cantSplit) {
      EXPECT_EQ(Separators(first), (std::vector<int32_t>{1700, 1900}));
      EXPECT_EQ(Separators(second), (std::vector<int32_t>{500, 1300}));
    } else {
      EXPECT_EQ(Separators(first), (std::vector<int32_t>{1700, 1900, 2500})) << laid.Dump();
      EXPECT_EQ(Separators(second), (std::vector<int32_t>{500, 700}));
      // The cell that ended on the first page still has its place (and borders) on the second.
      EXPECT_EQ(second.cells.size(), 2u);
    }
  }
}

TEST(Tables, ATallRowIsLaidOutOnceNotMovedForever) {
  const Laid laid = Lay(Paragraphs(3) + Tbl(Tr(Tc(P("x")), "<w:trHeight w:val=\"5000\" w:hRule=\"exact\"/>")) +
                        P("after") + Section());
  ASSERT_EQ(laid.layout->Pages().size(), 2u) << laid.Dump();
  EXPECT_EQ(Separators(TablePart(laid, 0)), (std::vector<int32_t>{1100, 6100}));
  EXPECT_EQ(laid.page(1).areas[0].columns[0].rows.at(0).bounds.y, 500);
}

TEST(Tables, AlignmentAndIndent) {
  struct Case {
    const char* name;
    std::string tblPr;
    int32_t left;
  };
  const Case cases[] = {
      {"left", "", 400},
      {"indented", "<w:tblInd w:w=\"300\" w:type=\"dxa\"/>", 700},
      // 2000 wide in 3000 of text: half the difference to the right.
      {"centred", "<w:jc w:val=\"center\"/>", 1000},
  };
  for (const Case& c : cases) {
    const Laid laid = Lay(Tbl(Tr(Tc(P("a"), 1000) + Tc(P("b"), 1000)), c.tblPr) + Section());
    const TableViewInfo& table = TablePart(laid, 0);
    EXPECT_EQ(table.CellBounds(*table.cells.at(0)).x, c.left) << c.name << "\n" << laid.Dump();
  }
}

TEST(Tables, NestedTableInsideTheCellText) {
  const std::string inner = Tbl(Tr(Tc(P("i1"), 600) + Tc(P("i2"), 600)));
  const Laid laid = Lay(Tbl(Tr(Tc(P("above") + inner + P("below"), 2000) + Tc(P("x"), 1000))) + Section());
  const TableViewInfo& outer = TablePart(laid, 0);
  const TableCellViewInfo& cell = *outer.cells.at(0);
  ASSERT_EQ(cell.content.tables.size(), 1u) << laid.Dump();
  const TableViewInfo& nested = *cell.content.tables[0];
  EXPECT_TRUE(nested.isNested);
  // Inside the cell's text: the nested cells start at the text's left edge, below "above".
  EXPECT_EQ(nested.CellBounds(*nested.cells.at(0)), (LayoutRectangle{500, 700, 600, 200}));
  ASSERT_EQ(cell.content.rows.size(), 2u);
  EXPECT_EQ(cell.content.rows[1].bounds.y, 900);
  EXPECT_EQ(Separators(outer), (std::vector<int32_t>{500, 1100}));
}

// The empty paragraph that closes a cell after a table nested at its end takes no room; text
// after the nested table, or an empty cell, still does.
TEST(Tables, TheMarkClosingACellAfterANestedTableTakesNoRoom) {
  const std::string inner = Tbl(Tr(Tc(P("i"), 600)));
  struct Case {
    const char* name;
    std::string content;
    std::vector<int32_t> separators;
  } cases[] = {
      {"nested table, then the closing mark", P("above") + inner + "<w:p/>", {500, 900}},
      {"nested table, then text", P("above") + inner + P("below"), {500, 1100}},
      {"only an empty paragraph", "<w:p/>", {500, 700}},
  };
  for (const Case& c : cases) {
    const Laid laid = Lay(Tbl(Tr(Tc(c.content, 2000))) + Section());
    EXPECT_EQ(Separators(TablePart(laid, 0)), c.separators) << c.name << "\n" << laid.Dump();
  }
}

TEST(Tables, AVerticalMergeStretchesOverItsRows) {
  const std::string merged = "<w:vMerge w:val=\"restart\"/>";
  const std::string rows = Tr(Tc(P("a") + P("b") + P("c"), 1500, merged) + Tc(P("1"))) +
                           Tr(Tc("<w:p/>", 1500, "<w:vMerge/>") + Tc(P("2")));
  const Laid laid = Lay(Tbl(rows) + P("after") + Section());
  const TableViewInfo& table = TablePart(laid, 0);
  EXPECT_EQ(Separators(table), (std::vector<int32_t>{500, 700, 1100})) << laid.Dump();
  EXPECT_EQ(table.CellBounds(*table.cells.at(0)).height, 600);
  EXPECT_EQ(laid.page(0).areas[0].columns[0].rows.at(0).bounds.y, 1100);
}

TEST(Tables, HeaderRowsRepeatOnEveryPartOfTheTable) {
  const std::string header = Tr(Tc(P("head"), 1000), "<w:tblHeader/>");
  std::string body;
  for (int i = 1; i <= 12; ++i) body += Tr(Tc(P("r" + std::to_string(i)), 1000));
  struct Case {
    const char* name;
    std::string before;
    std::string rows;
    std::string cols;
    size_t secondPage;
    size_t secondColumn;
    std::vector<int32_t> separators;
    int32_t firstOwnRow;
    int32_t cellLeft;
  };
  const Case cases[] = {
      // The header and nine rows fill the first page; the header comes again above row 10.
      {"rows", "", body, "", 1, 0, {500, 700, 900, 1100, 1300}, 10, 400},
      // The second part is in the second column, 1550 to the right.
      {"columns", "", body, "<w:cols w:num=\"2\" w:space=\"100\"/>", 0, 1, {500, 700, 900, 1100, 1300}, 10, 1950},
      // A row split across the page goes on below the repeated header.
      {"split row", Paragraphs(6), Tr(Tc(P("a") + P("b") + P("c") + P("d"), 1000)), "", 1, 0, {500, 700, 900}, 1,
       400},
  };
  for (const Case& c : cases) {
    const Laid laid = Lay(c.before + Tbl(header + c.rows) + Section(c.cols));
    const TableViewInfo& part = *laid.page(c.secondPage).areas.at(0).columns.at(c.secondColumn).tables.at(0);
    EXPECT_EQ(Separators(part), c.separators) << c.name << "\n" << laid.Dump();
    EXPECT_EQ(part.repeatedHeaderRows, 1) << c.name;
    EXPECT_EQ(part.topRowIndex, c.firstOwnRow) << c.name;
    ASSERT_GE(part.cells.size(), 2u) << c.name;
    const TableCellViewInfo& copy = *part.cells[0];
    EXPECT_TRUE(copy.repeatedHeader) << c.name;
    EXPECT_EQ(copy.rowIndex, 0) << c.name;
    EXPECT_EQ(part.CellBounds(copy), (LayoutRectangle{c.cellLeft, 500, 1000, 200})) << c.name;
    ASSERT_EQ(copy.content.rows.size(), 1u) << c.name;
    EXPECT_EQ(copy.content.rows[0].bounds.y, 500) << c.name;
    EXPECT_EQ(copy.content.rows[0].bounds.x, c.cellLeft + 100) << c.name;
    // The part's own rows start below the header.
    EXPECT_FALSE(part.cells[1]->repeatedHeader) << c.name;
    EXPECT_EQ(part.cells[1]->content.rows.at(0).bounds.y, 700) << c.name;
    // The header where the table begins is the row itself.
    const Column& first = laid.page(0).areas.at(0).columns.at(0);
    EXPECT_EQ(first.tables.at(0)->repeatedHeaderRows, 0) << c.name;
  }
  // Header rows do not stay alone at the foot of a page: with a first row that must move, the
  // table starts on the next page.
  const std::string unsplit = Tr(Tc(P("a") + P("b"), 1000), "<w:cantSplit/>");
  const Laid moved = Lay(Paragraphs(8) + Tbl(header + unsplit) + Section());
  EXPECT_TRUE(HoldsNoTable(moved.page(0))) << moved.Dump();
  EXPECT_EQ(Separators(TablePart(moved, 1)), (std::vector<int32_t>{500, 700, 1100})) << moved.Dump();
  EXPECT_EQ(TablePart(moved, 1).repeatedHeaderRows, 0);
  const Laid unmarked = Lay(Paragraphs(8) + Tbl(Tr(Tc(P("head"), 1000)) + unsplit) + Section());
  EXPECT_EQ(Separators(TablePart(unmarked, 0)), (std::vector<int32_t>{2100, 2300})) << unmarked.Dump();
  // Without the mark, nothing repeats.
  const Laid plain = Lay(Tbl(Tr(Tc(P("head"), 1000)) + body) + Section());
  EXPECT_EQ(TablePart(plain, 1).repeatedHeaderRows, 0);
  EXPECT_EQ(Separators(TablePart(plain, 1)), (std::vector<int32_t>{500, 700, 900, 1100}));
}

// Text that a cell cannot hold between its margins is still set in it, a character a row when need
// be, and the paragraph mark hangs past the edge after the last one, as after any word: the "$"
// column of a financial statement, narrower than its margins, keeps its rows one line high.
TEST(Tables, TextWiderThanItsCellTakesNoRowForItsMark) {
  struct Case {
    const char* text;
    int32_t height;
  };
  const Case cases[] = {{"$", 200}, {"abc", 600}};
  for (const Case& c : cases) {
    // 150 wide, with margins of 100 on either side: no room at all.
    const Laid laid = Lay(Tbl(Tr(Tc(P("label")) + Tc(P(c.text), 150))) + Section());
    const TableViewInfo& table = TablePart(laid, 0);
    EXPECT_EQ(table.Bottom() - table.Top(), c.height) << c.text << "\n" << laid.Dump();
  }
}

// A preferred width of nothing is no preference: a fixed table takes its grid's widths, and an
// automatic one sizes the column to its text, so the label stays on one row beside its figure.
TEST(Tables, AZeroPreferredWidthIsNoPreference) {
  const auto cell = [](const std::string& text) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"dxa\"/></w:tcPr>" + P(text) + "</w:tc>";
  };
  for (const char* layout : {"fixed", "autofit"}) {
    const std::string table =
        std::string("<w:tbl><w:tblPr><w:tblLayout w:type=\"") + layout +
        "\"/><w:tblCellMar><w:left w:w=\"100\" w:type=\"dxa\"/><w:right w:w=\"100\" "
        "w:type=\"dxa\"/></w:tblCellMar>"
        "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid><w:tr>" +
        cell("net revenue") + cell("1,234") + "</w:tr></w:tbl>";
    const Laid laid = Lay(table + Section());
    const TableViewInfo& part = TablePart(laid, 0);
    ASSERT_EQ(part.cells.size(), 2u) << layout;
    EXPECT_EQ(part.Bottom() - part.Top(), 200) << layout << "\n" << laid.Dump();
    if (std::string(layout) == "fixed") {
      EXPECT_EQ(part.cells[0]->width, 2000);
      EXPECT_EQ(part.cells[1]->width, 1000);
    }
  }
}

// Automatic spacing stops at a cell's edges: none before the cell's first paragraph, none after its
// last, the web's 14 points between the paragraphs inside.
TEST(Tables, AutomaticSpacingStopsAtTheCellEdges) {
  const std::string spaced = "<w:pPr><w:spacing w:beforeAutospacing=\"1\" w:afterAutospacing=\"1\"/></w:pPr>";
  const std::string cell =
      "<w:p>" + spaced + "<w:r><w:t>a</w:t></w:r></w:p><w:p>" + spaced + "<w:r><w:t>b</w:t></w:r></w:p>";
  const Laid laid = Lay(Tbl(Tr(Tc(cell))) + Section());
  // 200 of "a", 280 between, 200 of "b".
  EXPECT_EQ(Separators(TablePart(laid, 0)), (std::vector<int32_t>{500, 1180})) << laid.Dump();
  EXPECT_EQ(TablePart(laid, 0).cells.at(0)->content.rows.at(0).spaceBefore, 0);
}

// A row whose first cell ran on over three pages before its second cell's first row (a tall
// picture) turned out not to fit moves to the next page whole; laid out again it takes the pages
// the first attempt opened, and none is left blank.
TEST(Tables, ARowMovedOnLeavesNoBlankPages) {
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  const std::string picture =
      "<w:p><w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><wp:inline><wp:extent cx=\"635000\" "
      "cy=\"952500\"/><a:graphic><a:graphicData><a:blip r:embed=\"rIdImg\"/></a:graphicData></a:graphic></wp:inline>"
      "</w:drawing></w:r></w:p>";
  // Five rows of 200 before the table; the picture is 1500 high, the column 2000.
  const Laid laid = Lay(Paragraphs(5) + Tbl(Tr(Tc(Paragraphs(25, "cell")) + Tc(picture))) + P("after") + Section(),
                        {{"media/image1.png", png}}, {{"rIdImg", "image", "media/image1.png"}});
  ASSERT_EQ(laid.layout->GetPageCount(), 4) << laid.Dump();
  for (int32_t i = 1; i < 4; ++i) {
    const Column& column = laid.page(static_cast<size_t>(i)).areas.at(0).columns.at(0);
    EXPECT_FALSE(column.tables.empty()) << "page " << i << "\n" << laid.Dump();
  }
  EXPECT_TRUE(laid.page(0).areas.at(0).columns.at(0).tables.empty()) << "the row moved on whole";
}

}  // namespace
}  // namespace zeda::layout::testing
