// Grid columns of tables read from small documents, measured with the round-number font of
// tests/layout/FakeFontEngine.h and twips as the layout unit: a character is 100 wide, a space 50.
// Cell margins are 0 unless a test sets them, so widths are the content's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/BoxMeasurer.h"
#include "layout/TableGrid.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/UnitConverter.h"
#include "model/tables/Table.h"
#include "model/tables/TableCellsManager.h"
#include "model/text/PieceTable.h"
#include "tests/formats/docx/DocxFixture.h"
#include "tests/layout/FakeFontEngine.h"

namespace zeda::layout::testing {
namespace {

using docx::testing::LoadDocx;
using docx::testing::MakeDocx;
using docx::testing::Part;

// Every run gets a default size of 20 half-points (10 pt) from the document defaults, so no test
// has to set a font size of its own.
const std::string kStyles = Part("styles",
                                 "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:rPrDefault><w:pPrDefault/>"
                                 "</w:docDefaults>");
// Tbl puts these zero left and right cell margins into every table, so a cell's widths are its
// content's; a cell that sets its own tcMar still adds them, as the "margins" case shows (200 +
// 100 + 150 = 450).
const std::string kNoMargins = "<w:tblCellMar><w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/></w:tblCellMar>";

// An empty text gives an empty paragraph; otherwise one run whose xml:space="preserve" keeps
// leading, trailing and repeated spaces in the text.
std::string P(const std::string& text) {
  return text.empty() ? "<w:p/>" : "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}
// Dxa("tcW", 1440) gives <w:tcW w:w="1440" w:type="dxa"/>, a width in twips, which is also the
// layout unit Load sets.
std::string Dxa(const std::string& tag, int twips) {
  return "<w:" + tag + " w:w=\"" + std::to_string(twips) + "\" w:type=\"dxa\"/>";
}
// Widths of type pct are in fiftieths of a percent: 2500 is 50 %, 5000 is 100 %.
std::string Pct(const std::string& tag, int fiftieths) {
  return "<w:" + tag + " w:w=\"" + std::to_string(fiftieths) + "\" w:type=\"pct\"/>";
}
// The tcPr element is written only when properties are given, and always before the content.
std::string Tc(const std::string& content, const std::string& properties = "") {
  return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") + content + "</w:tc>";
}
std::string TcText(const std::string& text, const std::string& properties = "") { return Tc(P(text), properties); }
// Like Tc, the trPr element appears only when row properties are given.
std::string Tr(const std::string& cells, const std::string& properties = "") {
  return "<w:tr>" + (properties.empty() ? "" : "<w:trPr>" + properties + "</w:trPr>") + cells + "</w:tr>";
}
// The zero margins always come first in tblPr, ahead of the caller's properties.
std::string Tbl(const std::string& rows, const std::string& properties = "") {
  return "<w:tbl><w:tblPr>" + kNoMargins + properties + "</w:tblPr>" + rows + "</w:tbl>";
}
// With the fake font each character is 100 wide, so Word(30) is one unbreakable word 3000 wide.
std::string Word(int characters) { return std::string(static_cast<size_t>(characters), 'x'); }

// Members are destroyed in reverse order: the widths calculator goes first, then the measurer,
// then the model it was built from.
struct Doc {
  std::unique_ptr<DocumentModel> model;
  std::unique_ptr<BoxMeasurer> measurer;
  std::unique_ptr<TableWidthsCalculatorBase> widths;
  PieceTable& pieceTable() const { return *model->MainPieceTable(); }
  // Nested tables are in the same list as the outer ones, so table(1) is the table inside a cell
  // in the nesting tests.
  Table& table(int32_t index = 0) const { return *pieceTable().MyTables().Tables()[index]; }
  TableCell& cell(int32_t row, int32_t index, int32_t tableIndex = 0) const {
    return *table(tableIndex).GetRow(row)->GetCell(index);
  }
  // A new calculator is made on each call; the second flag is always false here. A negative
  // percentBase means percentages are taken of maxWidth. Only the column widths are returned, not
  // their minimums.
  std::vector<int32_t> Grid(int32_t maxWidth, bool allowIntoMargins = false, int32_t percentBase = -1) const {
    TableGridCalculator calculator(*widths, false, allowIntoMargins, maxWidth);
    std::vector<int32_t> result;
    for (const auto& column : calculator.CalculateTableGrid(table(), percentBase < 0 ? maxWidth : percentBase).Columns())
      result.push_back(column.width);
    return result;
  }
};

// The empty paragraph after the body keeps the body from ending with a table. A load failure is
// reported but does not stop the test, so later checks may fail on a partly loaded model.
Doc Load(const std::string& body, const std::string& section = "") {
  Doc doc;
  doc.model = std::make_unique<DocumentModel>();
  const auto result = LoadDocx(*doc.model, MakeDocx(body + P("") + section, {{"styles.xml", kStyles}}));
  EXPECT_TRUE(result.ok) << result.error;
  // With twips as the layout unit, model widths and layout widths are the same numbers, which lets
  // the tests compare against dxa values directly.
  doc.model->SetLayoutUnit(DocumentLayoutUnit::Twip);
  doc.measurer = std::make_unique<BoxMeasurer>(std::make_shared<FakeFontEngine>(), 1440);
  doc.widths = CreateTableWidthsCalculator(doc.pieceTable(), *doc.measurer);
  return doc;
}

int32_t Sum(const std::vector<int32_t>& widths) {
  int32_t sum = 0;
  for (int32_t w : widths) sum += w;
  return sum;
}

// There is room for 10000, but each column keeps the 1440 its cells ask for instead of growing to
// fill it.
TEST(TableGrid, CellsOfAbsoluteWidthKeepTheirWidthInAWiderColumn) {
  const Doc doc = Load(Tbl(Tr(TcText("a", Dxa("tcW", 1440)) + TcText("b", Dxa("tcW", 1440)) + TcText("c", Dxa("tcW", 1440)))));
  EXPECT_EQ(doc.Grid(10000), (std::vector<int32_t>{1440, 1440, 1440}));
}

// Each cell asks for 2500 fiftieths, which is 50 % of the base of 10000.
TEST(TableGrid, PercentCellsShareTheBase) {
  const Doc doc = Load(Tbl(Tr(TcText("a", Pct("tcW", 2500)) + TcText("b", Pct("tcW", 2500)))));
  EXPECT_EQ(doc.Grid(10000), (std::vector<int32_t>{5000, 5000}));
}

// Every interval must come out in model units. Flex is true in the cases made only of percentages
// and false where an absolute width is present. "over 100 %": the first gets 3000 / 6000 = 50 % of
// 6000 = 3000, the second the 40 % left, which is 2000. "no room left": the absolute 7000 already
// passes the base of 5000, and the percentage falls to 1, not to 0 or below.
TEST(TableGrid, ApplyPercentWidth) {
  using T = TableGridIntervalType;
  struct Case {
    const char* name;
    std::vector<TableGridInterval> intervals;
    int32_t base;
    std::vector<int32_t> widths;
    bool flex;
  };
  const std::vector<Case> cases = {
      {"two halves", {{1, T::PercentBased, 2500}, {1, T::PercentBased, 2500}}, 10000, {5000, 5000}, true},
      // The second is cut to 40 %, the shares taken of the uncut 120 %.
      {"over 100 %", {{1, T::PercentBased, 3000}, {1, T::PercentBased, 3000}}, 6000, {3000, 2000}, true},
      // The unset one takes the free half; both share what the absolute one leaves.
      {"absolute, unset and half", {{1, T::ModelUnit, 2000}, {1, T::NotSet, 0}, {1, T::PercentBased, 2500}}, 10000,
       {2000, 4000, 4000}, false},
      {"no room left", {{1, T::ModelUnit, 7000}, {1, T::PercentBased, 2500}}, 5000, {7000, 1}, false},
  };
  // The document only serves to build a widths calculator; each case brings its own intervals.
  Doc doc = Load(Tbl(Tr(TcText("a"))));
  for (const auto& c : cases) {
    TableGridCalculator calculator(*doc.widths, false, false, c.base);
    // The copy is needed because ApplyPercentWidth rewrites the intervals in place and the cases
    // are const.
    auto intervals = c.intervals;
    calculator.ApplyPercentWidth(intervals, c.base);
    std::vector<int32_t> widths;
    for (const auto& interval : intervals) {
      EXPECT_EQ(interval.intervalType, T::ModelUnit) << c.name;
      widths.push_back(interval.width);
    }
    EXPECT_EQ(widths, c.widths) << c.name;
    EXPECT_EQ(calculator.Flex(), c.flex) << c.name;
  }
}

// Cells that span several grid columns are split, so every resulting interval spans one column. In
// "grid before and after", gridBefore takes 1000, the spanning 3000 is split as 1000 + 2000 by the
// second row, and the unset last cell takes the 700 from wAfter.
TEST(TableGrid, RowsWithDifferentSpansMerge) {
  struct Case {
    const char* name;
    std::string rows;
    std::vector<int32_t> widths;
  };
  const std::vector<Case> cases = {
      {"a wide cell over two narrow ones",
       Tr(TcText("a", Dxa("tcW", 4000) + "<w:gridSpan w:val=\"2\"/>") + TcText("b", Dxa("tcW", 1000))) +
           Tr(TcText("c", Dxa("tcW", 1500)) + TcText("d", Dxa("tcW", 2500)) + TcText("e", Dxa("tcW", 1000))),
       {1500, 2500, 1000}},
      {"an unset cell takes what is left of the wide one",
       Tr(TcText("a", Dxa("tcW", 4000) + "<w:gridSpan w:val=\"2\"/>")) + Tr(TcText("c", Dxa("tcW", 1000)) + TcText("d")),
       {1000, 3000}},
      {"grid before and after",
       Tr(TcText("a", Dxa("tcW", 3000) + "<w:gridSpan w:val=\"2\"/>"),
          "<w:gridBefore w:val=\"1\"/>" + Dxa("wBefore", 1000) + "<w:gridAfter w:val=\"1\"/>" + Dxa("wAfter", 700)) +
           Tr(TcText("b", Dxa("tcW", 1000)) + TcText("c", Dxa("tcW", 1000)) + TcText("d", Dxa("tcW", 2000)) + TcText("e")),
       {1000, 1000, 2000, 700}},
  };
  for (const auto& c : cases) {
    Doc doc = Load(Tbl(c.rows));
    // A room of 20000 never limits these widths, so only the merging of the rows decides the
    // result.
    TableGridCalculator calculator(*doc.widths, false, false, 20000);
    std::vector<int32_t> widths;
    for (const auto& interval : calculator.CalculateGridIntervals(doc.table(), 20000)) {
      EXPECT_EQ(interval.colSpan, 1) << c.name;
      widths.push_back(interval.width);
    }
    EXPECT_EQ(widths, c.widths) << c.name;
    // The full grid must agree with the intervals.
    EXPECT_EQ(doc.Grid(20000), c.widths) << c.name;
  }
}

// "aa bb cc" gives a minimum of its longest word (200) and a maximum of the whole line, 6 × 100 +
// 2 × 50 = 700. With noWrap the minimum is the whole line. With two paragraphs the longest line is
// "cccccc", 600, which is also the longest word. Word(400) would be 40000 but is capped at 32767.
TEST(TableGrid, CellWidthsFromContent) {
  struct Case {
    const char* name;
    std::string cell;
    int32_t min, max;
  };
  const std::vector<Case> cases = {
      {"words and spaces", TcText("aa bb cc"), 200, 700},
      {"no wrap", TcText("aa bb cc", "<w:noWrap/>"), 700, 700},
      {"lines", Tc(P("aaa b") + P("cccccc")), 600, 600},
      {"margins", TcText("aa bb", "<w:tcMar>" + Dxa("left", 100) + Dxa("right", 150) + "</w:tcMar>"), 450, 700},
      {"long word", TcText(Word(30)), 3000, 3000},
      {"capped", TcText(Word(400)), 32767, 32767},
  };
  for (const auto& c : cases) {
    Doc doc = Load(Tbl(Tr(c.cell)));
    const WidthsInfo widths = doc.widths->CalculateCellWidths(doc.cell(0, 0), 10000, false);
    EXPECT_EQ(widths.minWidth, c.min) << c.name;
    EXPECT_EQ(widths.maxWidth, c.max) << c.name;
  }
}

// The 3000 of the unbreakable word wins over the cell's tcW of 1000. The huge cell stays at the
// 32767 cap even when it may run into the margins.
TEST(TableGrid, LongWordWidensItsColumn) {
  const Doc doc = Load(Tbl(Tr(TcText(Word(30), Dxa("tcW", 1000)) + TcText("b", Dxa("tcW", 1000)))));
  EXPECT_EQ(doc.Grid(10000), (std::vector<int32_t>{3000, 1000}));
  const Doc huge = Load(Tbl(Tr(TcText(Word(400)))));
  EXPECT_EQ(huge.Grid(10000, true), (std::vector<int32_t>{32767}));
}

// Border sizes are in eighths of a point. Only the widths read back from the cells are compared,
// so the test does not depend on how they are converted.
TEST(TableGrid, BordersAndSpacingCount) {
  // Where two cells meet, the wider of the borders is drawn once.
  const std::string borders = "<w:tblBorders><w:left w:val=\"single\" w:sz=\"16\"/><w:insideV w:val=\"single\" w:sz=\"32\"/>"
                              "<w:right w:val=\"single\" w:sz=\"16\"/></w:tblBorders>";
  const Doc doc = Load(Tbl(Tr(TcText("aa") + TcText("bb")), borders));
  const WidthsInfo first = doc.widths->CalculateCellWidths(doc.cell(0, 0), 10000, false);
  const WidthsInfo second = doc.widths->CalculateCellWidths(doc.cell(0, 1), 10000, false);
  const int32_t outer = doc.cell(0, 0).GetActualLeftCellBorder().Width();
  const int32_t inner = doc.cell(0, 0).GetActualRightCellBorder().Width();
  ASSERT_GT(inner, outer);
  EXPECT_EQ(first.minWidth, 200 + outer + inner);
  EXPECT_EQ(second.minWidth, 200 + inner + doc.cell(0, 1).GetActualRightCellBorder().Width());

  // A cell spacing of 10 adds 30 to each end cell (230) and 20 to the middle one (220) on top of
  // its 200 of text.
  const Doc spaced = Load(Tbl(Tr(TcText("aa") + TcText("bb") + TcText("cc"), Dxa("tblCellSpacing", 10))));
  EXPECT_EQ(spaced.widths->CalculateCellWidths(spaced.cell(0, 0), 10000, false).minWidth, 230);
  EXPECT_EQ(spaced.widths->CalculateCellWidths(spaced.cell(0, 1), 10000, false).minWidth, 220);
  EXPECT_EQ(spaced.widths->CalculateCellWidths(spaced.cell(0, 2), 10000, false).minWidth, 230);
}

// A fixed table adds up to its tblW of 7200, whether the room is 20000 or only 5000, and even when
// a word (Word(50) = 5000) is wider than its cell.
TEST(TableGrid, FixedTableEndsAtItsPreferredWidth) {
  const std::string fixed = Dxa("tblW", 7200) + "<w:tblLayout w:type=\"fixed\"/>";
  for (const auto& cells : {TcText(Word(50), Dxa("tcW", 3000)) + TcText("b", Dxa("tcW", 3000)) + TcText("c", Dxa("tcW", 3000)),
                            TcText("a", Dxa("tcW", 2000)) + TcText("b", Dxa("tcW", 1000)),
                            TcText(Word(90)) + TcText("b")}) {
    const Doc doc = Load(Tbl(Tr(cells), fixed));
    EXPECT_EQ(Sum(doc.Grid(20000)), 7200) << cells;
    EXPECT_EQ(Sum(doc.Grid(5000)), 7200) << cells;
  }
  // Whatever the content, the columns keep the proportions the cells asked for.
  const Doc doc = Load(Tbl(Tr(TcText(Word(50), Dxa("tcW", 3000)) + TcText("b", Dxa("tcW", 1500))), fixed));
  // The cells ask for 3000 and 1500, a ratio of 2:1, so 7200 splits into 4800 and 2400, ignoring
  // the 5000-wide word.
  EXPECT_EQ(doc.Grid(20000), (std::vector<int32_t>{4800, 2400}));
}

// The minimums are 3000, 2000 and 1000, 6000 in all, for a room of 3000. Scaling each by 3000 /
// 6000 gives 1500, 1000 and 500.
TEST(TableGrid, AutofitTableWiderThanTheRoom) {
  const std::string cells = TcText(Word(30)) + TcText(Word(20)) + TcText(Word(10));
  // Not allowed into the margins: exactly the room, in proportion to the minimums.
  EXPECT_EQ(Load(Tbl(Tr(cells))).Grid(3000), (std::vector<int32_t>{1500, 1000, 500}));
  // Allowed: the minimums.
  EXPECT_EQ(Load(Tbl(Tr(cells))).Grid(3000, true), (std::vector<int32_t>{3000, 2000, 1000}));
  // Room above the minimums: the columns without a preferred width give up their slack.
  const Doc wrapping = Load(Tbl(Tr(TcText(Word(10) + " " + Word(10)) + TcText(Word(10)))));
  // The first cell can wrap: its minimum is 1000 and its maximum 1000 + 50 + 1000 = 2050. In a
  // room of 2500 it alone gives up width (to 1500), and the other column stays at its 1000.
  EXPECT_EQ(wrapping.Grid(10000), (std::vector<int32_t>{2050, 1000}));
  const std::vector<int32_t> squeezed = wrapping.Grid(2500);
  EXPECT_EQ(Sum(squeezed), 2500);
  EXPECT_EQ(squeezed[1], 1000);
}

// Two cases: tblW 5000 with 1000 asked for leaves 4000 for the unset column; two 3000 cells under
// a tblW of 4000 shrink to 2000 each.
TEST(TableGrid, PreferredTableWidthIsReached) {
  // Wider: the extra goes to the columns without a preferred width.
  const Doc doc = Load(Tbl(Tr(TcText("a", Dxa("tcW", 1000)) + TcText("bb")), Dxa("tblW", 5000)));
  EXPECT_EQ(doc.Grid(10000), (std::vector<int32_t>{1000, 4000}));
  // Narrower: the columns with a preferred width shrink towards their minimums.
  const Doc narrow = Load(Tbl(Tr(TcText("a", Dxa("tcW", 3000)) + TcText("b", Dxa("tcW", 3000))), Dxa("tblW", 4000)));
  EXPECT_EQ(narrow.Grid(10000), (std::vector<int32_t>{2000, 2000}));
}

// The inner table needs 1000 + 1200 at least, and at most 1000 + (1200 + 50 + 300) = 2550. The
// outer cell takes both numbers as its own, and "b" gets 100.
TEST(TableGrid, NestedTableCountsAsContent) {
  const std::string nested = Tbl(Tr(TcText(Word(10)) + TcText(Word(12) + " " + Word(3))));
  const Doc doc = Load(Tbl(Tr(Tc(nested + P("")) + TcText("b"))));
  ASSERT_EQ(doc.pieceTable().MyTables().Tables().Count(), 2);
  Table& outer = doc.table(0);
  Table& inner = doc.table(1);
  ASSERT_EQ(inner.GetParentCell(), outer.GetRow(0)->GetCell(0));
  const WidthsContentInfo innerWidths = doc.widths->CalculateTableWidths(inner, 0, false);
  EXPECT_EQ(innerWidths.minWidth, 1000 + 1200);
  EXPECT_EQ(innerWidths.maxWidth, 1000 + 1550);
  const WidthsInfo cell = doc.widths->CalculateCellWidths(*outer.GetRow(0)->GetCell(0), 10000, false);
  EXPECT_EQ(cell.minWidth, 2200);
  EXPECT_EQ(cell.maxWidth, 2550);
  EXPECT_EQ(doc.Grid(10000), (std::vector<int32_t>{2550, 100}));
}

// A nested table's percentage of a cell not measured yet gives no width: its content's widths
// stand, absolute widths still win, so an auto-sized cell around a full-width table is as wide as
// its text wants, not as its longest word.
TEST(TableGrid, NestedPercentTableKeepsItsContentWidths) {
  // The cases differ only in the nested table's width. "percent" and "auto" give the same widths,
  // the minimum 1200 of the longest word and the maximum 1550 of the line; "absolute" pins both to
  // 3000.
  struct Case {
    const char* name;
    std::string width;
    int32_t min, max;
  } cases[] = {
      {"percent", Pct("tblW", 5000), 1200, 1200 + 50 + 300},
      {"absolute", Dxa("tblW", 3000), 3000, 3000},
      {"auto", "", 1200, 1200 + 50 + 300},
  };
  for (const Case& c : cases) {
    const std::string nested = Tbl(Tr(TcText(Word(12) + " " + Word(3))), c.width);
    const Doc doc = Load(Tbl(Tr(Tc(nested + P("")))));
    const WidthsContentInfo widths = doc.widths->CalculateTableWidths(doc.table(1), 0, false);
    EXPECT_EQ(widths.minWidth, c.min) << c.name;
    EXPECT_EQ(widths.maxWidth, c.max) << c.name;
  }
}

// Percentages are resolved against a base that depends on whether the table has a width of its
// own.
TEST(TableGrid, AutoWidthTableEstimatesItsPercentBase) {
  struct Case {
    const char* name;
    std::string table;
    std::vector<int32_t> widths;
  };
  const std::string autoWidth = "<w:tblW w:w=\"0\" w:type=\"auto\"/>";
  const std::string row = Tr(TcText("a", Dxa("tcW", 2000)) + TcText("b", Pct("tcW", 2500)));
  const std::vector<Case> cases = {
      // The absolute 2000 is the other half: a base of 4000.
      {"absolute and percent", Tbl(row, autoWidth), {2000, 2000}},
      {"the same without a table width", Tbl(row), {2000, 5000}},
      // Only percentages: the base comes from the content (the widest word at its share), and the
      // cells, narrower than their percentages, are shrunk back towards their content.
      {"percent only", Tbl(Tr(TcText("aa", Pct("tcW", 2500)) + TcText("bbbb", Pct("tcW", 2500))), autoWidth), {400, 400}},
      {"percent only, shrunk", Tbl(Tr(TcText("a", Pct("tcW", 1250)) + TcText("b", Pct("tcW", 1250))), autoWidth), {100, 100}},
  };
  // Every case is laid out in a room of 10000; without the auto table width the 25 % cell takes 25
  // % of that room, 5000.
  for (const auto& c : cases) EXPECT_EQ(Load(c.table).Grid(10000), c.widths) << c.name;
}

// The continuing cell is empty, yet its minimum is the restart cell's 2000-wide word.
TEST(TableGrid, ContinuingCellIsMeasuredAsItsMergeGroup) {
  const Doc doc = Load(Tbl(Tr(TcText(Word(20), "<w:vMerge w:val=\"restart\"/>") + TcText("b")) +
                           Tr(TcText("", "<w:vMerge/>") + TcText("c"))));
  ASSERT_EQ(doc.cell(1, 0).GetVerticalMerging(), MergingState::Continue);
  EXPECT_EQ(doc.widths->CalculateCellWidths(doc.cell(1, 0), 10000, false).minWidth, 2000);
}

// The merged grid is 990, 10 and 1000. The result still adds up to the fixed tblW of 2000, with
// the middle column raised to 300 and the outer two giving that room back.
TEST(TableGrid, ColumnUnderSpansOnlyKeepsRoomForMargins) {
  // The middle column is never a whole cell; the cell spanning it has 600 of margins, which the
  // merged widths (990 + 10) do not leave it. The other columns give the room back.
  const Doc doc = Load(Tbl(Tr(TcText("a", Dxa("tcW", 1000) + "<w:gridSpan w:val=\"2\"/><w:tcMar>" + Dxa("left", 300) +
                                              Dxa("right", 300) + "</w:tcMar>") +
                              TcText("b", Dxa("tcW", 1000))) +
                               Tr(TcText("c", Dxa("tcW", 990)) + TcText("d", Dxa("tcW", 1010) + "<w:gridSpan w:val=\"2\"/>")),
                           Dxa("tblW", 2000) + "<w:tblLayout w:type=\"fixed\"/>"));
  EXPECT_EQ(doc.Grid(10000), (std::vector<int32_t>{846, 300, 854}));
}

// The same calculator with the same input returns the very same grid object, and the result is
// stored on the table.
TEST(TableGrid, GridIsCachedUntilTheTableChanges) {
  Doc doc = Load(Tbl(Tr(TcText("aa") + TcText("bbb"))));
  Table& table = doc.table();
  TableGridCalculator calculator(*doc.widths, false, false, 10000);
  const TableGrid* first = &calculator.CalculateTableGrid(table, 10000);
  EXPECT_EQ(&calculator.CalculateTableGrid(table, 10000), first);
  ASSERT_NE(table.GetCachedLayoutInfo(), nullptr);

  // Another input: computed again.
  TableGridCalculator narrower(*doc.widths, false, false, 200);
  // Another calculator with a room of 200 gets 200, and the first one then gets its own 500 (200 +
  // 300) again rather than the other's result.
  EXPECT_EQ(narrower.CalculateTableGrid(table, 10000).TotalWidth(), 200);
  EXPECT_EQ(calculator.CalculateTableGrid(table, 10000).TotalWidth(), 500);

  // A property of a cell changes.
  doc.cell(0, 0).Properties().SetPreferredWidth(WidthUnitInfo::Model(3000));
  EXPECT_EQ(table.GetCachedLayoutInfo(), nullptr);
  EXPECT_EQ(calculator.CalculateTableGrid(table, 10000).Columns()[0].width, 3000);

  // Text typed into a cell.
  ASSERT_NE(table.GetCachedLayoutInfo(), nullptr);
  const auto* paragraph = doc.pieceTable().Paragraphs()[doc.cell(0, 1).GetStartParagraphIndex()];
  // Typing "cccc" before "bbb" makes the text 700 wide, and the stored info is dropped here too.
  doc.pieceTable().InsertText(paragraph->GetLogPosition(), u"cccc");
  EXPECT_EQ(table.GetCachedLayoutInfo(), nullptr);
  EXPECT_EQ(calculator.CalculateTableGrid(table, 10000).Columns()[1].width, 700);
}

// The page is 4000 wide with margins of 500 on each side, so the section column is 3000.
TEST(TableGrid, ColumnWidthCalculatorSumsTheGridPerCell) {
  // A body 3000 wide.
  const std::string section =
      "<w:sectPr><w:pgSz w:w=\"4000\" w:h=\"3000\"/><w:pgMar w:top=\"500\" w:bottom=\"500\" w:left=\"500\" "
      "w:right=\"500\" w:header=\"200\" w:footer=\"200\"/></w:sectPr>";
  const Doc doc = Load(Tbl(Tr(TcText("a", Dxa("tcW", 2000) + "<w:gridSpan w:val=\"2\"/>"),
                              "<w:gridBefore w:val=\"1\"/>" + Dxa("wBefore", 1000)) +
                           Tr(TcText("b", Dxa("tcW", 1000)) + TcText("c", Dxa("tcW", 1000)) + TcText("d", Dxa("tcW", 1000)))),
                       section);
  TableColumnWidthCalculator calculator(doc.table(), *doc.measurer);
  EXPECT_EQ(calculator.GetSectionColumnWidth(), 3000);
  const TableColumnWidths widths = calculator.CalculateWidths();
  // widthBefore holds one entry per row, 0 where the row has no gridBefore. cellWidths adds up the
  // grid columns under each cell, so the spanning cell gets 2000.
  EXPECT_EQ(widths.widthBefore, (std::vector<int32_t>{1000, 0}));
  EXPECT_EQ(widths.cellWidths, (std::vector<std::vector<int32_t>>{{2000}, {1000, 1000, 1000}}));
}

}  // namespace
}  // namespace zeda::layout::testing

namespace zeda::layout::testing {
namespace {

// A spanning cell wider than the columns under it raises the minimum of the one column without a
// width of its own by what the columns lack, not to its whole width: together they need no more
// than the cell, and a table squeezed to its minimums keeps the other columns.
TEST(TableGrid, ASpanningCellOnlyMakesUpWhatItsColumnsLack) {
  // This builds a cell with a twips width that spans `columns` grid columns when there is more
  // than one.
  const auto cell = [](const std::string& text, int twips, int columns) {
    return TcText(text, Dxa("tcW", twips) + (columns > 1 ? "<w:gridSpan w:val=\"" + std::to_string(columns) + "\"/>" : ""));
  };
  // The middle column is only ever spanned; the word in the second row's spanning cell is 1200 wide.
  const Doc doc = Load(Tbl(Tr(cell("x", 500, 1) + cell("x", 1000, 2)) + Tr(cell(Word(12), 1000, 2) + cell("x", 500, 1))));
  TableGridCalculator calculator(*doc.widths, false, false, 10000);
  const auto& columns = calculator.CalculateTableGrid(doc.table(), 10000).Columns();
  ASSERT_EQ(columns.size(), 3u);
  // The two columns under the word need 1200 together, which is what the word lacks, no more. The
  // grid then comes out as 500, 700 and 500.
  EXPECT_EQ(columns[0].minWidth + columns[1].minWidth, 1200);
  EXPECT_EQ(doc.Grid(10000), (std::vector<int32_t>{500, 700, 500}));
}

}  // namespace
}  // namespace zeda::layout::testing
