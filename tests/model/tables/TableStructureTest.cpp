// Tables over paragraphs: creating them, the cell index as paragraphs come and go around and inside
// them, and text deletion that keeps the cell structure whole.
#include <gtest/gtest.h>

#include "model/commands/DocumentModelCopyCommand.h"
#include "model/core/Exceptions.h"
#include "model/sections/SectionGroups.h"
#include "model/tables/TableCellsManager.h"
#include "model/tables/TableOperationsUtil.h"
#include "tests/formats/TableTestDocuments.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using modeltest::Doc;
using modeltest::Structure;

// The text of each cell, row by row: "a|b/c|d".
std::string CellTexts(const PieceTable& pt, const Table& table) {
  // Builds the string by walking rows and cells in order. Rows are joined by "/", cells by "|" and
  // a cell's paragraphs by "~", so an empty 2 x 3 table reads "||/||".
  std::string out;
  for (const auto& row : table.Rows()) {
    if (!out.empty()) out += "/";
    for (const auto& cell : row->Cells()) {
      if (cell->GetIndexInRow() > 0) out += "|";
      // Walks every paragraph index between the cell's first and last paragraph. A nested table
      // inside the cell therefore shows up as extra "~" parts of the host cell's text.
      for (ParagraphIndex p = cell->GetStartParagraphIndex(); p <= cell->GetEndParagraphIndex(); ++p) {
        if (p > cell->GetStartParagraphIndex()) out += "~";
        const Paragraph* paragraph = pt.Paragraphs()[p];
        out += modeltest::Utf8(pt.GetText(paragraph->GetLogPosition(), paragraph->GetEndLogPosition()));
      }
    }
  }
  return out;
}

// The log position of the cell's first paragraph. Tests insert text and nested tables there.
DocumentLogPosition CellStart(const PieceTable& pt, const TableCell* cell) {
  return pt.Paragraphs()[cell->GetStartParagraphIndex()]->GetLogPosition();
}

// Consumes the texts one per cell, row by row. Cells past the end of the list stay as they are.
void Fill(PieceTable& pt, Table* table, std::initializer_list<const char16_t*> texts) {
  auto it = texts.begin();
  for (const auto& row : table->Rows())
    for (const auto& cell : row->Cells())
      if (it != texts.end()) {
        // The first character is checked so that an empty string inserts nothing.
        if (**it) pt.InsertText(CellStart(pt, cell.get()), *it);
        ++it;
      }
}

TEST(TableStructure, InsertingATableMidParagraphSplitsIt) {
  Doc doc;
  doc.Set(u"Hello world");
  // Position 5 falls right after "Hello", so that paragraph is split. "Hello" stays at paragraph
  // 0, the six cells of the 2 x 3 table take paragraphs 1 to 6, and " world" moves to paragraph 7,
  // giving 8 in all.
  Table* table = doc.pt->InsertTable(5, 2, 3);
  ASSERT_EQ(doc.pt->CheckIntegrity(), "");
  EXPECT_EQ(doc.pt->GetParagraphCount(), 8);
  EXPECT_EQ(modeltest::Utf8(doc.pt->GetText(0, 5)), "Hello");
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->FirstRow()->CellCount(), 3);
  EXPECT_EQ(table->GetStartParagraphIndex(), 1);
  EXPECT_EQ(table->GetEndParagraphIndex(), 6);
  EXPECT_EQ(CellTexts(*doc.pt, *table), "||/||");
  const Paragraph* after = doc.pt->Paragraphs()[7];
  EXPECT_EQ(modeltest::Utf8(doc.pt->GetText(after->GetLogPosition(), after->GetEndLogPosition())), " world");
  EXPECT_EQ(table->GetTableLook(), ApplyFirstRow | ApplyFirstColumn | DoNotApplyColumnBanding);
  // Row 0 takes paragraphs 1, 2 and 3, so paragraph 3 belongs to its third cell. Paragraph 7,
  // after the table, belongs to no cell.
  EXPECT_EQ(doc.pt->Paragraphs()[3]->GetCell(), table->GetRow(0)->GetCell(2));
  EXPECT_EQ(doc.pt->Paragraphs()[7]->GetCell(), nullptr);

  // The structure after the insertion is kept so a redo can be checked against it exactly.
  const std::string after1 = Structure(*doc.pt);
  doc.model.Undo();
  EXPECT_EQ(doc.pt->Tables().Count(), 0);
  EXPECT_EQ(doc.pt->GetParagraphCount(), 1);
  doc.model.Redo();
  EXPECT_EQ(Structure(*doc.pt), after1);
  EXPECT_EQ(doc.pt->CheckIntegrity(), "");
}

TEST(TableStructure, ColumnWidths) {
  struct Case {
    TableAutoFitBehaviorType behavior;
    int32_t columns, fixed, outer;
    WidthUnitType type;
    std::vector<int32_t> widths;
  };
  // The expected widths all follow one rule: the last column takes the remainder. For window fit,
  // 3 columns share 5000 fiftieths as 1666 + 1666 + 1668, and 7 columns as six of 714 plus 716. A
  // fixed width given per column (1440) is used for every column as it is, and content fit leaves
  // Auto widths of 0.
  const Case cases[] = {
      {TableAutoFitBehaviorType::AutoFitToWindow, 3, 0, 0, WidthUnitType::FiftiethsOfPercent, {1666, 1666, 1668}},
      {TableAutoFitBehaviorType::AutoFitToWindow, 7, 0, 0, WidthUnitType::FiftiethsOfPercent,
       {714, 714, 714, 714, 714, 714, 716}},
      {TableAutoFitBehaviorType::FixedColumnWidth, 3, 0, 1000, WidthUnitType::ModelUnits, {333, 333, 334}},
      {TableAutoFitBehaviorType::FixedColumnWidth, 2, 1440, 0, WidthUnitType::ModelUnits, {1440, 1440}},
      {TableAutoFitBehaviorType::AutoFitToContents, 2, 0, 0, WidthUnitType::Auto, {0, 0}},
  };
  for (const Case& c : cases) {
    Doc doc;
    // Indents matched to the text edge: the outer width is divided as it is.
    Table* table = doc.pt->InsertTable(0, 1, c.columns, c.behavior, c.fixed, c.outer, true);
    std::vector<int32_t> widths;
    for (const auto& cell : table->FirstRow()->Cells()) {
      EXPECT_EQ(cell->PropertiesInfo().preferredWidth.type, c.type);
      widths.push_back(cell->PropertiesInfo().preferredWidth.value);
    }
    EXPECT_EQ(widths, c.widths) << static_cast<int>(c.behavior) << " x" << c.columns;
  }
  EXPECT_EQ(DistributeWidth(1000, 3), (std::vector<int32_t>{333, 333, 334}));
  // Each column gets at least 1 even when the total is smaller, so here the widths sum to 3, not
  // 2.
  EXPECT_EQ(DistributeWidth(2, 3), (std::vector<int32_t>{1, 1, 1}));
}

TEST(TableStructure, FixedWidthsFillTheSectionTextWidth) {
  Doc doc;
  Table* table = doc.pt->InsertTable(0, 1, 4);
  // The text between the section's margins, widened by the default 108-twip cell margins on both
  // outer edges.
  int32_t total = 0;
  for (const auto& cell : table->FirstRow()->Cells()) total += cell->PropertiesInfo().preferredWidth.value;
  // Margins and page are read from section 0, the only section of a new document.
  SectionMargins margins = GetSectionMargins(doc.model, 0);
  EXPECT_EQ(total, GetSectionPage(doc.model, 0).GetWidth() - margins.GetLeft() - margins.GetRight() + 2 * 108);
}

// Cells by grid column past GridBefore and spans, and answers that follow spans and cells changed
// (and changed back) afterwards.
TEST(TableStructure, CellsByGridColumn) {
  Doc doc;
  doc.Set(u"x");
  Table* table = doc.pt->InsertTable(0, 1, 3);
  TableRow* row = table->FirstRow();
  // Two grid columns before the first cell, plus spans of 2, 1 and 3, make eight grid columns in
  // the row.
  row->Properties().SetGridBefore(2);
  row->GetCell(0)->Properties().SetColumnSpan(2);
  row->GetCell(2)->Properties().SetColumnSpan(3);
  // Columns 0-1 before the cells, cell 0 over 2-3, cell 1 over 4, cell 2 over 5-7.
  struct Case {
    int32_t column;
    int32_t holder;    // cell index, -1 for none
    int32_t starting;  // cell index, -1 for none
  };
  // "holder" is the cell covering a column, "starting" the cell that begins there. Column 3 lies
  // inside cell 0 but starts no cell, and column 8 is past the row.
  const Case cases[] = {{-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {2, 0, 0}, {3, 0, -1},
                        {4, 1, 1},    {5, 2, 2},   {7, 2, -1},  {8, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(row->GetCellByColumnIndex(c.column), row->GetCell(c.holder)) << c.column;
    EXPECT_EQ(row->GetCellIndexByStartColumn(c.column), c.starting) << c.column;
  }
  // 2 before + 2 + 1 + 3 = 8, so the row's grid after adds nothing here.
  EXPECT_EQ(row->GetTotalCellsInRowConsiderGrid(), 8);
  EXPECT_EQ(row->GetCell(2)->GetStartColumnIndexConsiderRowGrid(), 5);
  EXPECT_EQ(row->GetCell(2)->GetEndColumnIndexConsiderRowGrid(), 7);

  // Widening the middle cell to 2 pushes cell 2 to start at column 6 and hands column 5 to cell 1.
  // The lookups must reflect the change at once.
  row->GetCell(1)->Properties().SetColumnSpan(2);
  EXPECT_EQ(row->GetCell(2)->GetStartColumnIndexConsiderRowGrid(), 6);
  EXPECT_EQ(row->GetCellByColumnIndex(5), row->GetCell(1));
  // Undoing the span change must bring the earlier answers back, so nothing cached may outlive the
  // edit.
  doc.model.Undo();
  EXPECT_EQ(row->GetCell(2)->GetStartColumnIndexConsiderRowGrid(), 5);
  EXPECT_EQ(row->GetCellByColumnIndex(5), row->GetCell(2));
  // Deleting a cell normalizes the row's grid: the answers sum the spans as they are now.
  TableCell* second = row->GetCell(1);
  doc.pt->DeleteTableCellWithContent(row->GetCell(0));
  ASSERT_EQ(row->CellCount(), 2);
  // Start columns are rebuilt by summing spans from GridBefore. Each cell must start exactly where
  // the previous one ended.
  int32_t column = row->GetGridBefore();
  for (const auto& cell : row->Cells()) {
    EXPECT_EQ(cell->GetStartColumnIndexConsiderRowGrid(), column);
    EXPECT_EQ(row->GetCellByColumnIndex(column), cell.get());
    column += cell->GetColumnSpan();
  }
  EXPECT_EQ(row->GetCell(0), second);
  EXPECT_EQ(row->GetTotalCellsInRowConsiderGrid(), column + row->GetGridAfter());
}

TEST(TableStructure, RefusesBadCountsAndChangesNothing) {
  Doc doc;
  doc.Set(u"abc");
  const std::string before = Structure(*doc.pt);
  try {
    // A zero row count is refused with an ArgumentNilException that names the parameter.
    doc.pt->InsertTable(1, 0, 2);
    FAIL();
  } catch (const ArgumentNilException& e) {
    EXPECT_NE(std::string(e.what()).find("ARowCount"), std::string::npos);
  }
  try {
    // A negative cell count is refused in the same way, naming the cell count parameter.
    doc.pt->InsertTable(1, 2, -1);
    FAIL();
  } catch (const ArgumentNilException& e) {
    EXPECT_NE(std::string(e.what()).find("ACellCount"), std::string::npos);
  }
  // Position 100 lies beyond the three-character document.
  EXPECT_THROW(doc.pt->InsertTable(100, 1, 1), ArgumentOutOfRangeException);
  EXPECT_THROW(doc.pt->DeleteTableRowWithContent(nullptr), ArgumentNilException);
  EXPECT_THROW(doc.pt->DeleteTableWithContent(nullptr), ArgumentNilException);
  EXPECT_EQ(Structure(*doc.pt), before);

  // An object of another document is refused too.
  Doc other;
  // The table belongs to a different piece table, so both calls below must throw instead of acting
  // on it.
  Table* foreign = other.pt->InsertTable(0, 1, 1);
  EXPECT_THROW(doc.pt->DeleteTableWithContent(foreign), ArgumentException);
  EXPECT_THROW(doc.pt->SetTableStyleIndex(foreign, 1), ArgumentException);
  EXPECT_EQ(Structure(*doc.pt), before);
}

TEST(TableStructure, ParagraphInsertedInANestedCellExtendsEveryEnclosingCell) {
  Doc doc;
  Table* outer = doc.pt->InsertTable(0, 2, 2);
  TableCell* host = outer->GetRow(0)->GetCell(1);
  // The 2 x 1 inner table goes at the start of the host cell, ahead of the host's own paragraph.
  Table* inner = doc.pt->InsertTable(CellStart(*doc.pt, host), 2, 1);
  ASSERT_EQ(doc.pt->CheckIntegrity(), "");
  EXPECT_EQ(inner->GetParentCell(), host);
  EXPECT_EQ(inner->GetNestedLevel(), 1);
  // The host cell holds the nested table and its own last paragraph.
  EXPECT_EQ(host->GetParagraphCount(), 3);
  TableCell* innerCell = inner->GetRow(1)->GetCell(0);
  TableCell* later = outer->GetRow(1)->GetCell(0);
  const ParagraphIndex laterStart = later->GetStartParagraphIndex();
  const int32_t hostCount = host->GetParagraphCount();

  // "xy" is typed, then split after "x", so the inner cell gets a second paragraph. That one
  // insertion must grow the host cell and shift every cell after it by one paragraph.
  doc.pt->InsertText(CellStart(*doc.pt, innerCell), u"xy");
  doc.pt->InsertParagraph(CellStart(*doc.pt, innerCell) + 1);
  ASSERT_EQ(doc.pt->CheckIntegrity(), "");
  EXPECT_EQ(innerCell->GetParagraphCount(), 2);
  EXPECT_EQ(host->GetParagraphCount(), hostCount + 1);
  EXPECT_EQ(later->GetStartParagraphIndex(), laterStart + 1);
  // Cells come outermost first: the host at nesting level 0, then the inner cell.
  EXPECT_EQ(doc.pt->MyTables().GetCellsByParagraphIndex(innerCell->GetStartParagraphIndex()),
            (std::vector<TableCell*>{host, innerCell}));
  EXPECT_EQ(doc.pt->MyTables().GetCellByNestingLevel(innerCell->GetEndParagraphIndex(), 0), host);

  // Two undos, one for the paragraph and one for the typed text, must restore the old counts and
  // indices.
  doc.model.Undo();
  doc.model.Undo();
  EXPECT_EQ(later->GetStartParagraphIndex(), laterStart);
  EXPECT_EQ(host->GetParagraphCount(), hostCount);
  EXPECT_EQ(doc.pt->CheckIntegrity(), "");
}

TEST(TableStructure, ReaderBuiltNestedTablesAreAdopted) {
  // Readers close a nested table before the table around it: the outer one adopts it.
  Doc doc;
  // Five paragraphs, "a" to "e", at indices 0 to 4.
  doc.Set(u"a\rb\rc\rd\re");
  auto inner = std::make_unique<Table>(doc.pt, nullptr, 1, 1);
  // The inner 1 x 1 table covers only paragraph 1 and is registered before any outer table exists.
  inner->GetRow(0)->GetCell(0)->SetStartParagraphIndexCore(1);
  inner->GetRow(0)->GetCell(0)->SetEndParagraphIndexCore(1);
  Table* innerRaw = inner.get();
  doc.pt->MyTables().CreateTableCore(std::move(inner));
  auto outer = std::make_unique<Table>(doc.pt, nullptr, 1, 2);
  // The outer first cell spans paragraphs 0 to 2 and so encloses the inner table. Its second cell
  // is paragraph 3.
  outer->GetRow(0)->GetCell(0)->SetStartParagraphIndexCore(0);
  outer->GetRow(0)->GetCell(0)->SetEndParagraphIndexCore(2);
  outer->GetRow(0)->GetCell(1)->SetStartParagraphIndexCore(3);
  outer->GetRow(0)->GetCell(1)->SetEndParagraphIndexCore(3);
  Table* outerRaw = outer.get();
  doc.pt->MyTables().CreateTableCore(std::move(outer));
  EXPECT_EQ(doc.pt->CheckIntegrity(), "");
  EXPECT_EQ(innerRaw->GetParentCell(), outerRaw->GetRow(0)->GetCell(0));
  EXPECT_EQ(innerRaw->GetNestedLevel(), 1);
  // The outer table, registered second, still takes index 0, and the inner one moves to 1.
  EXPECT_EQ(outerRaw->GetIndex(), 0);
  EXPECT_EQ(innerRaw->GetIndex(), 1);
  EXPECT_EQ(doc.pt->Paragraphs()[1]->GetCell(), innerRaw->GetRow(0)->GetCell(0));
  // Paragraph 2 comes after the inner table but is still inside the outer first cell.
  EXPECT_EQ(doc.pt->Paragraphs()[2]->GetCell(), outerRaw->GetRow(0)->GetCell(0));
}

// A reader registering table after table, looking up a cell between them, with nested tables closed
// before the tables around them: directly at a cell's first paragraph, further into a cell, and two
// deep. The index built along the way must answer as one rebuilt from scratch.
TEST(TableStructure, ReaderRegisteredTablesMatchARebuiltIndex) {
  using tabletest::AddTable;
  constexpr int kTables = 200;
  Doc doc;
  std::u16string text;
  // Each table below uses four paragraphs, followed by a gap of two paragraphs outside any table.
  // So 200 tables need 1200 paragraphs, and "end" is the 1201st.
  for (int i = 0; i < kTables * 6; ++i) text += u"p\r";
  doc.Set(text + u"end");
  PieceTable* pt = doc.pt;
  struct Expected {
    ParagraphIndex paragraph;
    TableCell* cell;
  };
  std::vector<Expected> expected;
  std::vector<Table*> outers;
  ParagraphIndex p = 0;
  for (int t = 0; t < kTables; ++t) {
    Table* outer = nullptr;
    switch (t % 4) {
      case 0:  // 2 x 2, no nesting
        // Each inner vector is a row, and each pair gives a cell's first and last paragraph.
        outer = AddTable(pt, {{{p, p}, {p + 1, p + 1}}, {{p + 2, p + 2}, {p + 3, p + 3}}});
        p += 4;
        break;
      case 1: {  // 1 x 2 at the first paragraph of the first cell
        Table* inner = AddTable(pt, {{{p, p}, {p + 1, p + 1}}});
        // The outer first cell starts at the same paragraph as the nested table inside it.
        outer = AddTable(pt, {{{p, p + 2}, {p + 3, p + 3}}});
        // Paragraph p + 1 is the inner table's second cell. Paragraph p + 2 comes after the inner
        // table and belongs to the outer cell again.
        expected.push_back({p + 1, inner->GetRow(0)->GetCell(1)});
        expected.push_back({p + 2, outer->GetRow(0)->GetCell(0)});
        p += 4;
        break;
      }
      case 2: {  // 1 x 1 in the middle of the second cell
        Table* inner = AddTable(pt, {{{p + 2, p + 2}}});
        // Here the nested table sits in the middle of the outer second cell. Paragraph p + 1 is
        // outer content and p + 2 is inner content.
        outer = AddTable(pt, {{{p, p}, {p + 1, p + 3}}});
        expected.push_back({p + 1, outer->GetRow(0)->GetCell(1)});
        expected.push_back({p + 2, inner->GetRow(0)->GetCell(0)});
        p += 4;
        break;
      }
      case 3: {  // innermost, middle, outer
        // Three tables share paragraph p as their first, so the innermost sits two levels deep.
        Table* innermost = AddTable(pt, {{{p, p}}});
        Table* middle = AddTable(pt, {{{p, p + 1}}});
        outer = AddTable(pt, {{{p, p + 2}}, {{p + 3, p + 3}}});
        EXPECT_EQ(innermost->GetNestedLevel(), 2);
        EXPECT_EQ(middle->GetParentCell(), outer->GetRow(0)->GetCell(0));
        expected.push_back({p, innermost->GetRow(0)->GetCell(0)});
        expected.push_back({p + 1, middle->GetRow(0)->GetCell(0)});
        p += 4;
        break;
      }
    }
    outers.push_back(outer);
    // The paragraph after the table, as a reader asks before going on.
    EXPECT_EQ(pt->MyTables().GetCell(p), nullptr) << "after table " << t;
    // The last paragraph of the table, p - 1, belongs to its last cell.
    expected.push_back({p - 1, outer->LastRow()->LastCell()});
    // Skips the paragraph after the table and one more, so consecutive tables are never adjacent.
    p += 2;
  }
  ASSERT_EQ(pt->CheckIntegrity(), "");
  for (const Expected& e : expected) EXPECT_EQ(pt->MyTables().GetCell(e.paragraph), e.cell) << e.paragraph;
  // Outer tables keep document order in the index, even though nested tables were registered ahead
  // of them.
  for (int t = 1; t < kTables; ++t) EXPECT_LT(outers[t - 1]->GetIndex(), outers[t]->GetIndex());

  // The incrementally built answers are recorded for every paragraph, including those outside
  // tables.
  std::vector<std::vector<TableCell*>> incremental;
  for (ParagraphIndex i = 0; i < pt->GetParagraphCount(); ++i)
    incremental.push_back(pt->MyTables().GetCellsByParagraphIndex(i));
  // Rebuilds the cell index from scratch. Every paragraph must then give the same cells as before.
  pt->MyTables().OnStructureChanged();
  for (ParagraphIndex i = 0; i < pt->GetParagraphCount(); ++i)
    ASSERT_EQ(pt->MyTables().GetCellsByParagraphIndex(i), incremental[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(pt->CheckIntegrity(), "");
}

// Deletions around and inside tables: cell end marks stay, paragraphs never join across a cell
// boundary, whole rows and tables go with their structure, and undo brings everything back.
TEST(TableStructure, DeletionKeepsCellsWhole) {
  struct Case {
    const char* name;
    // From the start of cell `fromCell` (-1: the paragraph before the table) plus `fromOffset`,
    // to the start of cell `toCell` (-2: the paragraph after) plus `toOffset`.
    int fromCell, fromOffset, toCell, toOffset;
    bool backspace;
    std::string cells;   // the table's cell texts afterwards; "-" when the table is gone
    std::string before;  // the paragraph before the table afterwards
  };
  const Case cases[] = {
      {"inside one cell", 0, 1, 0, 2, false, "a|bb/cc|dd", "xx"},
      {"over a cell mark", 0, 1, 1, 1, false, "a|b/cc|dd", "xx"},
      {"across rows", 1, 1, 2, 1, false, "aa|b/c|dd", "xx"},
      {"whole first row", 0, 0, 2, 0, false, "cc|dd", "xx"},
      {"whole table", -1, 2, -2, 0, false, "-", "xxyy"},
      {"into the table from before", -1, 1, 0, 1, false, "a|bb/cc|dd", "x"},
      {"delete at the end of the paragraph before", -1, 2, 0, 0, false, "aa|bb/cc|dd", "xx"},
      {"backspace after the table", 3, 2, -2, 0, true, "aa|bb/cc|dd", "xx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc;
    doc.Set(u"xx\ryy");
    // Position 3 is the start of "yy". The 2 x 2 table takes paragraphs 1 to 4 and "yy" moves to
    // 5.
    Table* table = doc.pt->InsertTable(3, 2, 2);
    Fill(*doc.pt, table, {u"aa", u"bb", u"cc", u"dd"});
    ASSERT_EQ(CellTexts(*doc.pt, *table), "aa|bb/cc|dd");
    std::vector<TableCell*> cells;
    table->ForEachCell([&](TableCell* cell) { cells.push_back(cell); });
    auto at = [&](int cell, int offset) -> DocumentLogPosition {
      if (cell == -1) return offset;
      if (cell == -2) return doc.pt->Paragraphs()[table->GetEndParagraphIndex() + 1]->GetLogPosition() + offset;
      return CellStart(*doc.pt, cells[static_cast<size_t>(cell)]) + offset;
    };
    const std::string before = Structure(*doc.pt);
    // The history index shows whether the deletion recorded anything. A deletion that recorded
    // nothing must have left the structure unchanged, and undo is then skipped.
    const int32_t historyBefore = doc.model.History().CurrentIndex();
    const DocumentLogPosition from = at(c.fromCell, c.fromOffset);
    const DocumentLogPosition to = at(c.toCell, c.toOffset);
    if (c.backspace)
      doc.pt->DeleteBackContent(from, to - from);
    else
      doc.pt->DeleteContent(from, to - from);
    ASSERT_EQ(doc.pt->CheckIntegrity(), "");
    if (c.cells == "-") {
      EXPECT_EQ(doc.pt->Tables().Count(), 0);
    } else {
      ASSERT_EQ(doc.pt->Tables().Count(), 1);
      EXPECT_EQ(CellTexts(*doc.pt, *doc.pt->Tables()[0]), c.cells);
    }
    const Paragraph* first = doc.pt->Paragraphs()[0];
    EXPECT_EQ(modeltest::Utf8(doc.pt->GetText(0, first->GetEndLogPosition())), c.before);
    const std::string after = Structure(*doc.pt);
    if (doc.model.History().CurrentIndex() == historyBefore) {
      EXPECT_EQ(after, before);
      continue;
    }
    doc.model.Undo();
    EXPECT_EQ(Structure(*doc.pt), before);
    EXPECT_EQ(doc.pt->CheckIntegrity(), "");
    doc.model.Redo();
    EXPECT_EQ(Structure(*doc.pt), after);
  }
}

TEST(TableStructure, RemovingTheParagraphBeforeATableUndoesIntoPlace) {
  // Whether a removed paragraph was in a cell cannot be told from its neighbours: an empty
  // paragraph right before a table comes back outside it.
  Doc doc;
  // An empty paragraph at 0, then "yy".
  doc.Set(u"\ryy");
  // The table takes paragraphs 1 and 2, ahead of "yy".
  Table* table = doc.pt->InsertTable(1, 1, 2);
  Fill(*doc.pt, table, {u"aa", u"bb"});
  const std::string before = Structure(*doc.pt);
  // Deleting the empty paragraph's mark makes the table start the document, at paragraph 0.
  doc.pt->DeleteContent(0, 1);
  ASSERT_EQ(doc.pt->CheckIntegrity(), "");
  EXPECT_EQ(table->GetStartParagraphIndex(), 0);
  doc.model.Undo();
  EXPECT_EQ(Structure(*doc.pt), before);
  // After undo the restored paragraph must again be outside the table, not inside its first cell.
  EXPECT_EQ(doc.pt->Paragraphs()[0]->GetCell(), nullptr);
  EXPECT_EQ(doc.pt->CheckIntegrity(), "");
}

TEST(TableStructure, DeletingRowsAndTablesWithContent) {
  Doc doc;
  doc.Set(u"xx\ryy");
  // A 3 x 1 table with one cell per row.
  Table* table = doc.pt->InsertTable(3, 3, 1);
  Fill(*doc.pt, table, {u"a", u"b", u"c"});
  const std::string before = Structure(*doc.pt);
  doc.pt->DeleteTableRowWithContent(table->GetRow(1));
  ASSERT_EQ(doc.pt->CheckIntegrity(), "");
  EXPECT_EQ(CellTexts(*doc.pt, *table), "a/c");
  doc.pt->DeleteTableWithContent(table);
  ASSERT_EQ(doc.pt->CheckIntegrity(), "");
  EXPECT_EQ(doc.pt->Tables().Count(), 0);
  // Removing the table and its content leaves the text exactly as it was before insertion.
  EXPECT_EQ(doc.pt->GetText(0, doc.pt->GetDocumentEndLogPosition()), u"xx\ryy");
  doc.model.Undo();
  doc.model.Undo();
  EXPECT_EQ(Structure(*doc.pt), before);
}

TEST(TableStructure, StyleChangesAreUndoable) {
  Doc doc;
  Table* table = doc.pt->InsertTable(0, 1, 1);
  doc.pt->SetTableStyleIndex(table, 1);
  EXPECT_EQ(table->GetStyleIndex(), 1);
  // Style 1 gives the table a single top border, where the default style index is 0.
  EXPECT_EQ(table->GetActualBorder(TableBorderKind::Top).Style(), BorderLineStyle::Single);
  doc.model.Undo();
  EXPECT_EQ(table->GetStyleIndex(), 0);
  // Index 99 names no style and is refused.
  EXPECT_THROW(doc.pt->SetTableStyleIndex(table, 99), ArgumentException);
}

TEST(TableStructure, CopyingTakesWholeTablesAlong) {
  Doc doc;
  doc.Set(u"xx\ryy");
  Table* table = doc.pt->InsertTable(3, 2, 2);
  Fill(*doc.pt, table, {u"aa", u"bb", u"cc", u"dd"});
  TableCell* host = table->GetRow(1)->GetCell(1);
  // The nested 1 x 2 table goes in front of "dd" in the last outer cell.
  Table* inner = doc.pt->InsertTable(CellStart(*doc.pt, host), 1, 2);
  table->GetRow(0)->GetCell(0)->Properties().SetBackgroundColor(0xFF00FF00u);
  doc.pt->SetTableStyleIndex(table, 1);
  const DocumentLogPosition tableStart = CellStart(*doc.pt, table->GetRow(0)->GetCell(0));
  // The last paragraph's end plus one includes its mark, so the range covers the whole table.
  const DocumentLogPosition tableEnd = doc.pt->Paragraphs()[table->GetEndParagraphIndex()]->GetEndLogPosition() + 1;
  const std::string innerCells = CellTexts(*doc.pt, *inner);

  struct Case {
    const char* name;
    DocumentLogPosition start, end;
    int tables;
  };
  const Case cases[] = {
      {"the whole table", tableStart, tableEnd, 2},
      {"with text around", 1, tableEnd + 2, 2},
      {"a part of it", tableStart + 1, tableEnd, 1},  // the nested table is still whole
      {"only a cell's text", tableStart, tableStart + 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc target;
    target.Set(u"zz");
    DocumentModelCopyOptions options;
    options.selectionRanges = {{c.start, c.end - c.start}};
    // Position 1 falls in the middle of "zz".
    target.pt->InsertDocumentModelContent(doc.model, 1, options);
    ASSERT_EQ(target.pt->CheckIntegrity(), "");
    ASSERT_EQ(target.pt->Tables().Count(), c.tables);
    if (c.tables == 2) {
      const Table* copy = target.pt->Tables()[0];
      // Only the first eight characters are compared. The rest of the host cell's text includes
      // the nested table's paragraphs.
      EXPECT_EQ(CellTexts(*target.pt, *copy).substr(0, 8), "aa|bb/cc");
      EXPECT_EQ(copy->GetStyleIndex(), 1);
      EXPECT_EQ(copy->GetRow(0)->GetCell(0)->GetBackgroundColor(), 0xFF00FF00u);
      EXPECT_EQ(target.pt->Tables()[1]->GetParentCell(), copy->GetRow(1)->GetCell(1));
      EXPECT_EQ(CellTexts(*target.pt, *target.pt->Tables()[1]), innerCells);
    }
    // The whole insertion is one undo step that removes every copied table.
    target.model.Undo();
    EXPECT_EQ(target.pt->Tables().Count(), 0);
    EXPECT_EQ(target.pt->CheckIntegrity(), "");
  }
}

}  // namespace
}  // namespace zeda
