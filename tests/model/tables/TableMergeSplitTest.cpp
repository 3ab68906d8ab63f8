// Merging and splitting cells, splitting and joining tables: structure, content, undo and redo.
#include <functional>
#include <string>
#include <vector>

#include "../ModelTestUtil.h"
#include "model/core/Exceptions.h"
#include "model/formatting/PropertyObjects.h"
#include "model/tables/Table.h"
#include "model/tables/TableCellsManager.h"

namespace zeda::modeltest {
namespace {

// Reads the paragraph's text from its start to its end position as UTF-8; the tests compare the
// result with bare strings such as "Before", so cell and paragraph contents can be written as
// plain literals.
std::string ParagraphText(const PieceTable& pt, ParagraphIndex p) {
  const Paragraph* paragraph = pt.Paragraphs()[p];
  return Utf8(pt.GetText(paragraph->GetLogPosition(), paragraph->GetEndLogPosition()));
}

// The texts of a cell's paragraphs.
std::vector<std::string> Texts(const PieceTable& pt, const TableCell* cell) {
  std::vector<std::string> out;
  // Walks the cell's paragraph range with both ends included, so the range also covers paragraphs
  // of tables nested in the cell; an empty cell gives one empty string, as the tests expect with
  // Lines{""}.
  for (ParagraphIndex p = cell->GetStartParagraphIndex(); p <= cell->GetEndParagraphIndex(); ++p)
    out.push_back(ParagraphText(pt, p));
  return out;
}

// Everything the operations change: every table, row and cell with its ranges and formatting
// indexes, and every paragraph's text and formatting.
std::string Dump(const PieceTable& pt) {
  // Builds a text snapshot of the piece table, so that two states can be compared with one string
  // equality; Check relies on this to prove that undo and redo restore exactly what it records.
  std::string out;
  for (const auto& table : pt.Tables()) {
    // A table's parent is written as the start paragraph of its parent cell, a value that can be
    // compared between two dumps, or "-" for a table that has no parent cell.
    out += "T" + std::to_string(table->GetIndex()) + " level " + std::to_string(table->GetNestedLevel()) + " style " +
           std::to_string(table->GetStyleIndex()) + " props " + std::to_string(table->PropertiesIndex()) + " parent " +
           (table->GetParentCell() ? std::to_string(table->GetParentCell()->GetStartParagraphIndex()) : "-") + "\n";
    for (const auto& row : table->Rows()) {
      // Each row shows its properties index and its table-properties exception index, separated by
      // "/".
      out += "  R props " + std::to_string(row->PropertiesIndex()) + "/" +
             std::to_string(row->TablePropertiesExceptionIndex()) + ":";
      for (const auto& cell : row->Cells()) {
        // The preferred width is written as its type cast to an int and its value, so a merge that
        // leaves 1000 where 3000 is expected changes the dump.
        const WidthUnitInfo width = cell->PropertiesInfo().preferredWidth;
        out += " [" + std::to_string(cell->GetStartParagraphIndex()) + "-" + std::to_string(cell->GetEndParagraphIndex()) +
               " span " + std::to_string(cell->GetColumnSpan()) + " vm " +
               std::to_string(static_cast<int>(cell->GetVerticalMerging())) + " w " +
               std::to_string(static_cast<int>(width.type)) + ":" + std::to_string(width.value) + " props " +
               std::to_string(cell->PropertiesIndex()) + " style " + std::to_string(cell->GetStyleIndex()) + "]";
      }
      out += "\n";
    }
  }
  // Every paragraph of the document is listed, those inside cells and nested tables included, so
  // moved or added paragraphs show up even when the table structure looks the same.
  for (ParagraphIndex p = 0; p < pt.Paragraphs().Count(); ++p) {
    const Paragraph* paragraph = pt.Paragraphs()[p];
    const Paragraph::FormattingState state = paragraph->GetFormattingState();
    // "mark" is the character properties index of the paragraph's last run, so formatting that the
    // operations give to or take from that run shows up in the dump.
    out += "P" + std::to_string(p) + " '" + ParagraphText(pt, p) + "' pp " +
           std::to_string(state.paragraphPropertiesIndex) + " ps " + std::to_string(state.paragraphStyleIndex) +
           " mark " + std::to_string(pt.Runs()[paragraph->GetLastRunIndex()]->CharacterPropertiesIndex()) + "\n";
  }
  // Bookmarks are listed by name and normalized range, so content moved without its bookmark
  // changes the dump.
  for (int32_t b = 0; b < pt.Bookmarks().Count(); ++b) {
    const Bookmark* bookmark = pt.Bookmarks()[b];
    out += "B " + Utf8(bookmark->Name()) + " " + std::to_string(bookmark->NormalizedStart()) + "-" +
           std::to_string(bookmark->NormalizedEnd()) + "\n";
  }
  return out;
}

// Adds to Doc a builder for a table between two plain paragraphs and a checker that runs an
// operation and then its undo and redo.
struct TableDoc : Doc {
  // "Before", a table of `rows` x `cells` cells 1000 twips wide holding `texts` (row by row; CR
  // starts another paragraph of the cell), "After".
  Table* Make(int32_t rows, int32_t cells, const std::vector<std::u16string>& texts = {}) {
    // Resets the document to the two paragraphs "Before" and "After".
    Set(u"Before\rAfter");
    // "Before" plus its CR is 7 characters, so position 7 is the start of "After" and the table
    // lands between the two paragraphs; every column is fixed at 1000 twips.
    Table* table = pt->InsertTable(7, rows, cells, TableAutoFitBehaviorType::FixedColumnWidth, 1000);
    // Last cell first, so that the positions of the cells before stay put.
    for (size_t i = texts.size(); i-- > 0;) {
      // An empty string leaves the cell with its one empty paragraph.
      if (texts[i].empty()) continue;
      // Texts are laid out row by row: with 3 cells a row, i = 4 gives row 4 / 3 = 1 and cell 4 %
      // 3 = 1.
      const TableCell* cell = Cell(table, static_cast<int32_t>(i) / cells, static_cast<int32_t>(i) % cells);
      pt->InsertPlainText(pt->Paragraphs()[cell->GetStartParagraphIndex()]->GetLogPosition(), texts[i]);
    }
    return table;
  }
  // Shorthand for the cell at a row and a cell index of that row.
  static TableCell* Cell(const Table* table, int32_t row, int32_t cell) { return table->GetRow(row)->GetCell(cell); }

  // Runs the operation and checks the structure; one undo gives back the state before, one redo the
  // state after.
  void Check(const std::function<void()>& operation) {
    const std::string before = Dump(*pt);
    operation();
    // CheckIntegrity returns an empty string for a consistent table; a failed ASSERT here returns
    // from Check only, and the gtest failure is still recorded for the test.
    ASSERT_EQ(pt->CheckIntegrity(), "");
    const std::string after = Dump(*pt);
    // A single undo has to bring back the dump taken before, so each operation must form one
    // undoable step.
    model.Undo();
    ASSERT_EQ(pt->CheckIntegrity(), "");
    EXPECT_EQ(Dump(*pt), before);
    model.Redo();
    ASSERT_EQ(pt->CheckIntegrity(), "");
    EXPECT_EQ(Dump(*pt), after);
  }
};

using Lines = std::vector<std::string>;

// Empty cells add no paragraph to the merged cell, and a merge of empty cells keeps one empty
// paragraph; the merged cell's span and width grow by the number of cells merged.
TEST(TableMergeSplit, MergeHorizontallyKeepsTextInOrderWithoutBlankLines) {
  struct Case {
    std::vector<std::u16string> row;  // the first row of a 2 x 3 table
    int32_t count;
    Lines merged;
    int32_t cellsLeft;
  };
  // For example {"a", "", "c"} with count 3 gives the paragraphs "a" and "c" in one cell, while
  // count 2 merges only "a" and "" and leaves two cells.
  const Case cases[] = {
      {{u"a", u"b", u"c"}, 3, {"a", "b", "c"}, 1},
      {{u"a", u"", u"c"}, 3, {"a", "c"}, 1},
      {{u"", u"b\rx", u""}, 3, {"b", "x"}, 1},
      {{u"", u"", u""}, 3, {""}, 1},
      {{u"a", u"", u"c"}, 2, {"a"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.merged.front() + " count " + std::to_string(c.count));
    TableDoc d;
    std::vector<std::u16string> texts = c.row;
    // A second row d, e, f is added; it must keep its three cells whatever happens to the first
    // row.
    texts.insert(texts.end(), {u"d", u"e", u"f"});
    Table* table = d.Make(2, 3, texts);
    d.Check([&] { d.pt->MergeTableCellsHorizontally(TableDoc::Cell(table, 0, 0), c.count); });
    const TableRow* row = table->GetRow(0);
    ASSERT_EQ(row->CellCount(), c.cellsLeft);
    EXPECT_EQ(Texts(*d.pt, row->GetCell(0)), c.merged);
    EXPECT_EQ(row->GetCell(0)->GetColumnSpan(), c.count);
    // The width is the sum of the merged widths: count 3 gives 3000.
    EXPECT_EQ(row->GetCell(0)->PropertiesInfo().preferredWidth, WidthUnitInfo::Model(1000 * c.count));
    EXPECT_EQ(table->GetRow(1)->CellCount(), 3);
    EXPECT_EQ(ParagraphText(*d.pt, 0), "Before");
    // The paragraph right after the table must still be "After", so the merge neither leaves
    // paragraphs outside the table nor takes them from outside.
    EXPECT_EQ(ParagraphText(*d.pt, table->GetEndParagraphIndex() + 1), "After");
  }
}

// Merging down a column moves the text of the lower cells into the top one, skipping empty cells;
// the top cell becomes Restart, and each lower cell becomes Continue with one empty paragraph.
TEST(TableMergeSplit, MergeVerticallyGathersTheColumnInTheTopCell) {
  struct Case {
    std::vector<std::u16string> column;  // the first column of a 3 x 2 table
    Lines merged;
  };
  const Case cases[] = {
      {{u"a", u"", u"c\rd"}, {"a", "c", "d"}},
      {{u"", u"b", u""}, {"b"}},
      {{u"a", u"b", u"c"}, {"a", "b", "c"}},
      {{u"", u"", u""}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.merged.back());
    TableDoc d;
    // Texts run row by row, so the column's values alternate with x, y and z in the second column.
    Table* table = d.Make(3, 2, {c.column[0], u"x", c.column[1], u"y", c.column[2], u"z"});
    d.Check([&] { d.pt->MergeTableCellsVertically(TableDoc::Cell(table, 0, 0), 3); });
    EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(table, 0, 0)), c.merged);
    EXPECT_EQ(TableDoc::Cell(table, 0, 0)->GetVerticalMerging(), MergingState::Restart);
    for (int32_t r = 1; r < 3; ++r) {
      EXPECT_EQ(TableDoc::Cell(table, r, 0)->GetVerticalMerging(), MergingState::Continue);
      EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(table, r, 0)), Lines{""});
    }
    // The second column keeps its text.
    EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(table, 2, 1)), Lines{"z"});
  }
}

TEST(TableMergeSplit, MovedContentKeepsItsFormattingAndBookmarks) {
  TableDoc d;
  Table* table = d.Make(2, 2, {u"top", u"x", u"bold\rcentred", u"y"});
  const TableCell* lower = TableDoc::Cell(table, 1, 0);
  const ParagraphIndex bold = lower->GetStartParagraphIndex();
  // Makes the first run of the "bold" paragraph bold and centres the paragraph "centred", then
  // places a bookmark over its first 3 characters, "cen".
  d.pt->GetRunCharacterProperties(d.pt->Paragraphs()[bold]->GetFirstRunIndex()).SetFontBold(true);
  d.pt->GetParagraphProperties(bold + 1).SetAlignment(ParagraphAlignment::Center);
  d.pt->CreateBookmark(d.pt->Paragraphs()[bold + 1]->GetLogPosition(), 3, u"mark");
  d.Check([&] { d.pt->MergeTableCellsVertically(TableDoc::Cell(table, 0, 0), 2); });
  const TableCell* merged = TableDoc::Cell(table, 0, 0);
  ASSERT_EQ(Texts(*d.pt, merged), (Lines{"top", "bold", "centred"}));
  const ParagraphIndex p = merged->GetStartParagraphIndex() + 1;
  EXPECT_TRUE(d.pt->GetMergedCharacterFormatting(d.pt->Paragraphs()[p]->GetFirstRunIndex()).GetFontBold());
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(p + 1).GetAlignment(), ParagraphAlignment::Center);
  // The "top" paragraph stays Left, so the moved paragraphs keep their own alignment without
  // passing it to the target cell's paragraph.
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(p - 1).GetAlignment(), ParagraphAlignment::Left);
  const Bookmark* bookmark = d.pt->Bookmarks().FindByName(u"mark");
  ASSERT_NE(bookmark, nullptr);
  EXPECT_EQ(d.pt->GetText(bookmark->NormalizedStart(), bookmark->NormalizedEnd()), u"cen");
}

TEST(TableMergeSplit, MergingACellHoldingATableKeepsTheNestedTable) {
  TableDoc d;
  Table* table = d.Make(1, 2, {u"a", u"b"});
  const TableCell* second = TableDoc::Cell(table, 0, 1);
  // The nested table is inserted at the start of the second cell's paragraph, so its two cell
  // paragraphs come before "b".
  Table* nested = d.pt->InsertTable(d.pt->Paragraphs()[second->GetStartParagraphIndex()]->GetLogPosition(), 1, 2);
  ASSERT_EQ(nested->GetParentCell(), second);
  d.Check([&] { d.pt->MergeTableCellsHorizontally(TableDoc::Cell(table, 0, 0), 2); });
  EXPECT_EQ(nested->GetParentCell(), TableDoc::Cell(table, 0, 0));
  EXPECT_EQ(nested->GetNestedLevel(), 1);
  // The merged cell holds "a", the nested table's two empty cell paragraphs, then "b"; the nested
  // table stays at level 1, now under the merged cell.
  EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(table, 0, 0)), (Lines{"a", "", "", "b"}));
}

TEST(TableMergeSplit, MergingVerticallyOverANestedTableKeepsItsText) {
  TableDoc d;
  Table* table = d.Make(2, 2, {u"a", u"x", u"b", u"y"});
  const TableCell* lower = TableDoc::Cell(table, 1, 0);
  Table* nested = d.pt->InsertTable(d.pt->Paragraphs()[lower->GetStartParagraphIndex()]->GetLogPosition(), 1, 1);
  // Puts "n" in the nested table's only cell.
  d.pt->InsertText(d.pt->Paragraphs()[nested->GetStartParagraphIndex()]->GetLogPosition(), u"n");
  d.Check([&] { d.pt->MergeTableCellsVertically(TableDoc::Cell(table, 0, 0), 2); });
  // After a vertical merge only one table is left, while the nested cell's "n" stays as a
  // paragraph of the merged cell between "a" and "b".
  EXPECT_EQ(d.pt->Tables().Count(), 1);
  EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(table, 0, 0)), (Lines{"a", "n", "b"}));
}

TEST(TableMergeSplit, SplittingHorizontallyDividesTheWidth) {
  struct Case {
    bool mergedFirst;  // split the cell of three merged ones back into three
    Lines widths;
  };
  // A plain 1000-wide cell split into 3 gives 334, 333, 333, with the 1 left over going to the
  // first part; a cell of three merged cells, 3000 wide, splits into three parts of 1000.
  for (const Case& c : {Case{false, {"334", "333", "333"}}, Case{true, {"1000", "1000", "1000"}}}) {
    SCOPED_TRACE(c.mergedFirst);
    TableDoc d;
    Table* table = d.Make(1, 3, {u"a", u"b", u"c"});
    if (c.mergedFirst) d.pt->MergeTableCellsHorizontally(TableDoc::Cell(table, 0, 0), 3);
    const int32_t before = table->GetRow(0)->CellCount();
    // The first part keeps all of the cell's text, and the new parts start with one empty
    // paragraph.
    d.Check([&] { d.pt->SplitTableCellsHorizontally(TableDoc::Cell(table, 0, 0), 3); });
    const TableRow* row = table->GetRow(0);
    ASSERT_EQ(row->CellCount(), before + 2);
    Lines widths;
    for (int32_t i = 0; i < 3; ++i) {
      widths.push_back(std::to_string(row->GetCell(i)->PropertiesInfo().preferredWidth.value));
      EXPECT_EQ(row->GetCell(i)->GetColumnSpan(), 1);
    }
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(Texts(*d.pt, row->GetCell(0)), c.mergedFirst ? (Lines{"a", "b", "c"}) : Lines{"a"});
    EXPECT_EQ(Texts(*d.pt, row->GetCell(1)), Lines{""});
  }
}

TEST(TableMergeSplit, SplittingAVerticallyMergedCellHorizontallySplitsEveryRowOfIt) {
  TableDoc d;
  Table* table = d.Make(2, 2, {u"a", u"x", u"", u"y"});
  d.pt->MergeTableCellsVertically(TableDoc::Cell(table, 0, 0), 2);
  // The split is asked for on the Continue cell of row 1, yet both rows of the merged cell gain a
  // cell, and each new cell takes the merging state of the cell it comes from.
  d.Check([&] { d.pt->SplitTableCellsHorizontally(TableDoc::Cell(table, 1, 0), 2); });
  for (int32_t r = 0; r < 2; ++r) {
    ASSERT_EQ(table->GetRow(r)->CellCount(), 3);
    const MergingState expected = r == 0 ? MergingState::Restart : MergingState::Continue;
    EXPECT_EQ(TableDoc::Cell(table, r, 0)->GetVerticalMerging(), expected);
    EXPECT_EQ(TableDoc::Cell(table, r, 1)->GetVerticalMerging(), expected);
  }
}

TEST(TableMergeSplit, SplittingVerticallyAddsRowsAndMergesTheOtherCellsOverThem) {
  TableDoc d;
  Table* table = d.Make(1, 2, {u"a", u"b"});
  // An exact height of 900 split into 3 rows gives 300 for each row.
  table->GetRow(0)->Properties().SetHeight({HeightUnitType::Exact, 900});
  d.Check([&] { d.pt->SplitTableCellsVertically(TableDoc::Cell(table, 0, 1), 3, 1); });
  ASSERT_EQ(table->RowCount(), 3);
  for (int32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(table->GetRow(r)->GetHeight(), (HeightUnitInfo{HeightUnitType::Exact, 300}));
    // The cell beside the split one is merged over the new rows: Restart in the first row,
    // Continue below it.
    EXPECT_EQ(TableDoc::Cell(table, r, 0)->GetVerticalMerging(), r == 0 ? MergingState::Restart : MergingState::Continue);
    EXPECT_EQ(TableDoc::Cell(table, r, 1)->GetVerticalMerging(), MergingState::None);
    EXPECT_EQ(TableDoc::Cell(table, r, 1)->PropertiesInfo().preferredWidth, WidthUnitInfo::Model(1000));
  }
  // The text stays in the top part; the added parts are empty, and every part keeps the width of
  // 1000.
  EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(table, 0, 1)), Lines{"b"});
  EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(table, 2, 1)), Lines{""});
}

TEST(TableMergeSplit, SplittingAMergedCellVerticallyDividesItsRowsAgain) {
  struct Case {
    int32_t rows, parts;
    std::vector<MergingState> states;
  };
  using M = MergingState;
  // The merged rows are shared out with the first parts taking any extra row: 5 rows into 2 gives
  // 3 and 2, 3 into 2 gives 2 and 1, and a part of one row has no merging (None).
  const Case cases[] = {
      {2, 2, {M::None, M::None}},
      {4, 2, {M::Restart, M::Continue, M::Restart, M::Continue}},
      {5, 2, {M::Restart, M::Continue, M::Continue, M::Restart, M::Continue}},
      {3, 2, {M::Restart, M::Continue, M::None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows into " + std::to_string(c.parts));
    TableDoc d;
    // A second column keeps the rows from consisting of continued cells only.
    Table* table = d.Make(c.rows, 2);
    d.pt->MergeTableCellsVertically(TableDoc::Cell(table, 0, 0), c.rows);
    d.Check([&] { d.pt->SplitTableCellsVertically(TableDoc::Cell(table, 0, 0), c.parts, 1); });
    // No rows are added here, since the parts reuse the rows the cell was already merged over.
    ASSERT_EQ(table->RowCount(), c.rows);
    for (int32_t r = 0; r < c.rows; ++r)
      EXPECT_EQ(TableDoc::Cell(table, r, 0)->GetVerticalMerging(), c.states[static_cast<size_t>(r)]) << r;
  }
}

TEST(TableMergeSplit, SplitTableAtTheFirstRowOnlyAddsAParagraphAbove) {
  TableDoc d;
  Table* table = d.Make(2, 2, {u"a", u"b", u"c", u"d"});
  d.pt->GetParagraphProperties(table->GetStartParagraphIndex()).SetAlignment(ParagraphAlignment::Center);
  const ParagraphIndex start = table->GetStartParagraphIndex();
  // Splitting table 0 before row 0 only inserts an empty paragraph before the table, so the table
  // moves down by one paragraph.
  d.Check([&] { d.pt->SplitTable(0, 0); });
  ASSERT_EQ(d.pt->Tables().Count(), 1);
  EXPECT_EQ(table->GetStartParagraphIndex(), start + 1);
  EXPECT_EQ(ParagraphText(*d.pt, start), "");
  // The new paragraph lies outside any cell and has default formatting, while the first cell's
  // paragraph keeps its centred alignment.
  EXPECT_EQ(d.pt->MyTables().GetCell(start), nullptr);
  EXPECT_EQ(d.pt->Paragraphs()[start]->GetFormattingState(), Paragraph::FormattingState{});
  EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(table, 0, 0)), Lines{"a"});
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(start + 1).GetAlignment(), ParagraphAlignment::Center);
}

TEST(TableMergeSplit, SplitTableMakesTwoTablesAndJoinTablesMakesOneAgain) {
  TableDoc d;
  Table* table = d.Make(3, 2, {u"a", u"b", u"c", u"d", u"e", u"f"});
  // Gives the table an indent of 120, which the lower table must share through the same properties
  // index.
  table->Properties().SetTableIndent(WidthUnitInfo::Model(120));
  d.pt->GetParagraphProperties(TableDoc::Cell(table, 1, 0)->GetStartParagraphIndex())
      .SetAlignment(ParagraphAlignment::Center);
  const std::string original = Dump(*d.pt);
  // Splitting before row 1 leaves one row above and two rows below, with one empty paragraph
  // between the tables.
  d.Check([&] { d.pt->SplitTable(0, 1); });
  ASSERT_EQ(d.pt->Tables().Count(), 2);
  Table* lower = d.pt->Tables()[1];
  EXPECT_EQ(table->RowCount(), 1);
  ASSERT_EQ(lower->RowCount(), 2);
  EXPECT_EQ(lower->PropertiesIndex(), table->PropertiesIndex());
  EXPECT_EQ(Texts(*d.pt, TableDoc::Cell(lower, 0, 0)), Lines{"c"});
  const ParagraphIndex between = table->GetEndParagraphIndex() + 1;
  EXPECT_EQ(lower->GetStartParagraphIndex(), between + 1);
  EXPECT_EQ(ParagraphText(*d.pt, between), "");
  // The paragraph between the tables is Left, while the centred paragraph of the old row 1 keeps
  // its alignment.
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(between).GetAlignment(), ParagraphAlignment::Left);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(between + 1).GetAlignment(), ParagraphAlignment::Center);

  // Joining the two halves must give back the dump taken before the split, paragraph between the
  // tables included.
  d.Check([&] { d.pt->JoinTables(table, lower); });
  EXPECT_EQ(Dump(*d.pt), original);
}

TEST(TableMergeSplit, JoinTables) {
  // The same table: nothing happens.
  TableDoc d;
  Table* table = d.Make(2, 1, {u"a", u"b"});
  const std::string before = Dump(*d.pt);
  // Joining a table with itself neither throws nor changes the document.
  d.pt->JoinTables(table, table);
  EXPECT_EQ(Dump(*d.pt), before);

  // Given bottom first, two tables with two empty paragraphs between.
  d.pt->SplitTable(0, 1);
  Table* lower = d.pt->Tables()[1];
  // Adds a second empty paragraph between the split tables.
  d.pt->InsertParagraph(d.pt->Paragraphs()[table->GetEndParagraphIndex() + 1]->GetLogPosition());
  // The lower table is given first, and the join must still give back the single table and remove
  // both empty paragraphs.
  d.Check([&] { d.pt->JoinTables(lower, table); });
  ASSERT_EQ(d.pt->Tables().Count(), 1);
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(Dump(*d.pt), before);
}

TEST(TableMergeSplit, BadArgumentsChangeNothing) {
  TableDoc d;
  Table* table = d.Make(3, 3);
  TableDoc other;
  // A table owned by another document.
  Table* foreign = other.Make(1, 2);
  // Row 2's second cell spans two columns; cells 0,1 and 1,1 are merged vertically.
  d.pt->MergeTableCellsHorizontally(TableDoc::Cell(table, 2, 1), 2);
  d.pt->MergeTableCellsVertically(TableDoc::Cell(table, 0, 1), 2);
  TableDoc stale;
  Table* staleTable = stale.Make(2, 1);
  TableCell* staleCell = TableDoc::Cell(staleTable, 1, 0);
  // Deletes the row that holds staleCell, so that the pointer still refers to a cell whose row is
  // gone from its table.
  stale.pt->DeleteTableRowWithContent(staleCell->GetRow());

  const std::string before = Dump(*d.pt);
  auto c = [&](int32_t r, int32_t i) { return TableDoc::Cell(table, r, i); };
  // Among these, cell 0,1 is merged over two rows while cell 0,0 is not ("vertical extents
  // differ"); cell 1,1 is the Continue part of that merge; row 2's second cell spans two columns
  // ("cell below wider"); the table has 3 rows and is the only table, so row 3 and table 1 are out
  // of range.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"null cell", [&] { d.pt->MergeTableCellsHorizontally(nullptr, 2); }},
      {"other document", [&] { d.pt->MergeTableCellsVertically(TableDoc::Cell(foreign, 0, 0), 1); }},
      {"row deleted", [&] { stale.pt->MergeTableCellsHorizontally(staleCell, 1); }},
      {"count 0", [&] { d.pt->MergeTableCellsHorizontally(c(0, 0), 0); }},
      {"past the row", [&] { d.pt->MergeTableCellsHorizontally(c(0, 1), 3); }},
      {"past the table", [&] { d.pt->MergeTableCellsVertically(c(1, 0), 3); }},
      {"vertical extents differ", [&] { d.pt->MergeTableCellsHorizontally(c(0, 0), 2); }},
      {"span does not line up", [&] { d.pt->MergeTableCellsHorizontally(c(2, 0), 2); }},
      {"cell below wider", [&] { d.pt->MergeTableCellsVertically(c(1, 2), 2); }},
      {"continued cell", [&] { d.pt->MergeTableCellsVertically(c(1, 1), 2); }},
      {"split parts 0", [&] { d.pt->SplitTableCellsHorizontally(c(0, 0), 0); }},
      {"split vertical columns past row", [&] { d.pt->SplitTableCellsVertically(c(0, 2), 2, 2); }},
      {"more parts than merged rows", [&] { d.pt->SplitTableCellsVertically(c(0, 1), 3, 1); }},
      {"split extents differ", [&] { d.pt->SplitTableCellsVertically(c(0, 0), 2, 2); }},
      {"table index", [&] { d.pt->SplitTable(1, 0); }},
      {"row index", [&] { d.pt->SplitTable(0, 3); }},
      {"null table", [&] { d.pt->JoinTables(nullptr, table); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // Every call must throw ArgumentException and leave the dump and integrity as they were, so no
    // check may come after a change has started.
    EXPECT_THROW(call(), ArgumentException);
    EXPECT_EQ(Dump(*d.pt), before);
    EXPECT_EQ(d.pt->CheckIntegrity(), "");
  }
}

TEST(TableMergeSplit, JoinRefusesTextBetweenTheTables) {
  TableDoc d;
  Table* table = d.Make(2, 1, {u"a", u"b"});
  d.pt->SplitTable(0, 1);
  Table* lower = d.pt->Tables()[1];
  // Text in the paragraph between the tables makes the join throw and leaves the document
  // unchanged.
  d.pt->InsertText(d.pt->Paragraphs()[table->GetEndParagraphIndex() + 1]->GetLogPosition(), u"keep");
  const std::string before = Dump(*d.pt);
  EXPECT_THROW(d.pt->JoinTables(table, lower), ArgumentException);
  EXPECT_EQ(Dump(*d.pt), before);
}

}  // namespace
}  // namespace zeda::modeltest
