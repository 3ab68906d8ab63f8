// Creating tables, and the structural steps every other table operation is made of.
#include <algorithm>
#include <climits>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/PropertyObjects.h"
#include "model/sections/SectionGroups.h"
#include "model/tables/TableCellsManager.h"
#include "model/tables/TableHistoryItems.h"
#include "model/tables/TableOperationsUtil.h"
#include "model/tables/TableStyles.h"
#include "model/text/PieceTable.h"

namespace zeda {

// ---- argument checks ----------------------------------------------------------------------------

void CheckTable(const PieceTable& pieceTable, const Table* table, const char* name) {
  // A table passes only if it is non-null, belongs to this piece table, and the collection entry
  // at its own recorded index is this same table. A table that has been removed or whose index is
  // stale fails.
  if (!table) throw ArgumentNilException(name);
  // The index is range-checked before the collection is indexed, so a stale index never reads past
  // its end.
  if (table->GetPieceTable() != &pieceTable || table->GetIndex() < 0 ||
      table->GetIndex() >= pieceTable.Tables().Count() || pieceTable.Tables()[table->GetIndex()] != table)
    throw ArgumentException(name, "the table is not one of this piece table's tables");
}

void CheckRow(const PieceTable& pieceTable, const TableRow* row, const char* name) {
  // Null is rejected first. The row's table must then pass CheckTable, and any error names the row
  // argument.
  if (!row) throw ArgumentNilException(name);
  CheckTable(pieceTable, row->GetTable(), name);
  // The table's row at the row's own index must be this row, so a detached row, or one with a
  // stale index, is rejected.
  if (row->GetTable()->GetRow(row->GetIndex()) != row)
    throw ArgumentException(name, "the row is not in its table");
}

void CheckCell(const PieceTable& pieceTable, const TableCell* cell, const char* name) {
  // Cells go through the same chain, cell then row then table. The row's cell at this cell's index
  // must be the cell itself.
  if (!cell) throw ArgumentNilException(name);
  CheckRow(pieceTable, cell->GetRow(), name);
  if (cell->GetRow()->GetCell(cell->GetIndexInRow()) != cell)
    throw ArgumentException(name, "the cell is not in its row");
}

// Each step gives the next column the remaining width divided by the columns still left, working
// in 64 bits. Example: 10 over 4 gives 10/4=2 (rest 8), 8/3=2 (rest 6), 6/2=3 (rest 3), 3/1=3, so
// 2, 2, 3, 3.
std::vector<int32_t> DistributeWidth(int32_t width, int32_t columnCount) {
  std::vector<int32_t> result;
  // A zero or negative column count gives an empty vector.
  if (columnCount <= 0) return result;
  result.reserve(static_cast<size_t>(columnCount));
  int64_t rest = width;
  for (int32_t i = 0; i < columnCount; ++i) {
    const int64_t share = rest / (columnCount - i);
    // Only the stored value is clamped to 1; rest drops by the raw share. So width 2 over 4 gives
    // 1, 1, 1, 1, which adds up to more than 2, and any width of zero or below gives all 1s.
    result.push_back(static_cast<int32_t>(std::max<int64_t>(share, 1)));
    rest -= share;
  }
  return result;
}

// ---- creation -----------------------------------------------------------------------------------

namespace {

// Zero and the two int32 extremes count as no width given, so FixedColumnWidth then works the
// widths out itself.
bool IsRealWidth(int32_t width) noexcept { return width != 0 && width != INT32_MAX && width != INT32_MIN; }

// The width of the text between the page margins of the position's section, one column's share.
int32_t SectionTextWidth(PieceTable& pieceTable, ParagraphIndex paragraphIndex) {
  // Only the main piece table looks up the section holding the paragraph. Any other piece table
  // uses section 0, and a negative lookup result is clamped to 0.
  DocumentModel& model = *pieceTable.GetDocumentModel();
  SectionIndex section = 0;
  if (pieceTable.GetIsMain())
    section = std::max<SectionIndex>(0, model.Sections().LookupSectionIndexByParagraphIndex(paragraphIndex));
  // With no such section the width is 0, and DistributeWidth then gives every column 1.
  if (section >= model.Sections().Count()) return 0;
  const int32_t page = GetSectionPage(model, section).GetWidth();
  SectionMargins margins = GetSectionMargins(model, section);
  const int32_t text = page - margins.GetLeft() - margins.GetRight();
  SectionColumns columns = GetSectionColumns(model, section);
  const int32_t count = std::max(1, columns.GetColumnCount());
  // Splits the width between the margins across the section's columns after removing the gaps.
  // Example: a page of 12240 with margins of 1440 leaves 9360; two columns with a space of 720
  // give (9360-720)/2=4320. The result is never below 1.
  return std::max(1, (text - (count - 1) * columns.GetSpace()) / count);
}

void InitializeColumnWidths(PieceTable& pieceTable, Table* table, TableAutoFitBehaviorType behavior,
                            int32_t fixedColumnWidth, int32_t outerColumnWidth, bool matchIndentsToTextEdge) {
  const int32_t columns = table->GetMaxColumnCount();
  // A table with no grid columns keeps whatever widths it already has.
  if (columns <= 0) return;
  switch (behavior) {
    case TableAutoFitBehaviorType::AutoFitToWindow: {
      // Widths are in Percent50 units, where 5000 is the whole width. Each grid column gets
      // 5000/columns, and the last cell of every row also takes the remainder. Example: 3 columns
      // give 1666 each with 1668 for the last cell, 5000 across the row. A cell spanning two
      // columns gets 3332.
      table->Properties().SetPreferredWidth(WidthUnitInfo::Percent50(5000));
      const int32_t share = std::max(5000 / columns, 1);
      for (const auto& row : table->Rows())
        for (const auto& cell : row->Cells()) {
          int32_t width = share * cell->GetColumnSpan();
          if (cell->IsLastCellInRow()) width += 5000 % columns;
          cell->Properties().SetPreferredWidth(WidthUnitInfo::Percent50(width));
        }
      break;
    }
    case TableAutoFitBehaviorType::AutoFitToContents:
      // Cells become auto-width; the table's own preferred width is left unchanged.
      for (const auto& row : table->Rows())
        for (const auto& cell : row->Cells()) cell->Properties().SetPreferredWidth(WidthUnitInfo::AutoWidth());
      break;
    case TableAutoFitBehaviorType::FixedColumnWidth: {
      table->Properties().SetPreferredWidth(WidthUnitInfo::AutoWidth());
      std::vector<int32_t> widths;
      // A real fixed width goes to every column unchanged; the table's total is not used in this
      // case.
      if (IsRealWidth(fixedColumnWidth)) {
        widths.assign(static_cast<size_t>(columns), fixedColumnWidth);
      } else {
        // A positive outer width takes precedence over the width of the section's text area.
        int32_t width = outerColumnWidth > 0 ? outerColumnWidth
                                             : SectionTextWidth(pieceTable, table->GetStartParagraphIndex());
        if (!matchIndentsToTextEdge) {
          const TableRow* first = table->FirstRow();
          // When the indents do not match the text edge, the first row's outer cell margins are
          // added to the width before it is split.
          width += ModelUnitsOrZero(first->FirstCell()->GetActualLeftMargin()) +
                   ModelUnitsOrZero(first->LastCell()->GetActualRightMargin());
        }
        widths = DistributeWidth(width, columns);
      }
      for (const auto& row : table->Rows()) {
        // Widths are read from the grid, starting at the row's grid-before column.
        int32_t column = row->GetGridBefore();
        for (const auto& cell : row->Cells()) {
          int32_t width = 0;
          // Adds the widths of the grid columns the cell spans. Columns past the grid add nothing.
          // Example: widths 2, 2, 3, 3 and a cell at column 1 spanning 2 give 2+3=5.
          for (int32_t k = 0; k < cell->GetColumnSpan() && column + k < columns; ++k)
            width += widths[static_cast<size_t>(column + k)];
          // The column advances by the full span even when part of it ran past the grid.
          column += cell->GetColumnSpan();
          cell->Properties().SetPreferredWidth(WidthUnitInfo::Model(width));
        }
      }
      break;
    }
  }
}

}  // namespace

Table* PieceTable::InsertTable(DocumentLogPosition logPosition, int32_t rowCount, int32_t cellCount,
                               TableAutoFitBehaviorType autoFitBehavior, int32_t fixedColumnWidth,
                               int32_t outerColumnWidth, bool matchHorizontalTableIndentsToTextEdge) {
  // Both counts must be at least 1 before any change is made.
  if (rowCount <= 0) throw ArgumentNilException("ARowCount");
  if (cellCount <= 0) throw ArgumentNilException("ACellCount");
  if (logPosition < 0 || logPosition > GetDocumentEndLogPosition()) throw ArgumentOutOfRangeException("logPosition");
  // The product is taken in 64 bits, and the limit of one million cells keeps rowCount*cellCount
  // in int32 range at the count below.
  if (static_cast<int64_t>(rowCount) * cellCount > 1'000'000) throw ArgumentOutOfRangeException("ACellCount");
  DocumentModelUpdateScope update(*documentModel_);
  // Everything this call records in history goes into one transaction: the split, the new
  // paragraphs, the conversion and the formatting.
  HistoryTransaction transaction(documentModel_->History());
  ParagraphIndex p = FindParagraphIndex(logPosition);
  // A position inside a paragraph splits it first. The table then starts at the new paragraph p+1,
  // from its start position.
  if (paragraphs_[p]->GetLogPosition() != logPosition) {
    InsertParagraph(logPosition);
    ++p;
    logPosition = paragraphs_[p]->GetLogPosition();
  }
  const int32_t count = rowCount * cellCount;
  // Inserts one paragraph per cell at the table's start. The paragraph that was there stays after
  // them, which ConvertParagraphsToTable requires. Example: 2 rows of 3 cells add 6 paragraphs.
  for (int32_t i = 0; i < count; ++i) InsertParagraph(logPosition);
  Table* table = ConvertParagraphsToTable(p, rowCount, cellCount);
  InitializeColumnWidths(*this, table, autoFitBehavior, fixedColumnWidth, outerColumnWidth,
                         matchHorizontalTableIndentsToTextEdge);
  // Runs after the widths are set, so that any paragraph indent the first paragraph sets itself
  // moves into the table indent.
  ValidateTableIndent(table);
  table->Properties().SetTableLook(ApplyFirstRow | ApplyFirstColumn | DoNotApplyColumnBanding);
  return table;
}

Table* PieceTable::ConvertParagraphsToTable(ParagraphIndex firstParagraphIndex, int32_t rowCount, int32_t cellCount) {
  if (rowCount <= 0) throw ArgumentNilException("ARowCount");
  if (cellCount <= 0) throw ArgumentNilException("ACellCount");
  // The check uses >=, so a paragraph must exist after the last cell. Example: first 5 with 2 by 3
  // cells needs more than 11 paragraphs.
  if (firstParagraphIndex < 0 ||
      static_cast<int64_t>(firstParagraphIndex) + static_cast<int64_t>(rowCount) * cellCount >= paragraphs_.Count())
    throw ArgumentOutOfRangeException("firstParagraphIndex");
  DocumentModelUpdateScope update(*documentModel_);
  auto item = std::make_unique<CreateTableHistoryItem>(this, firstParagraphIndex, rowCount, cellCount);
  // A raw pointer is kept because the unique_ptr moves into the history. The item builds the table
  // when Execute runs, and its table is read afterwards.
  CreateTableHistoryItem* raw = item.get();
  documentModel_->History().Execute(std::move(item));
  return raw->GetTable();
}

Table* PieceTable::CreateTableCore(TableCell* sourceCell) {
  // sourceCell is optional and is checked only when one is given.
  if (sourceCell) CheckCell(*this, sourceCell, "sourceCell");
  DocumentModelUpdateScope update(*documentModel_);
  auto item = std::make_unique<CreateEmptyTableHistoryItem>(this, sourceCell);
  CreateEmptyTableHistoryItem* raw = item.get();
  documentModel_->History().Execute(std::move(item));
  return raw->GetTable();
}

TableRow* PieceTable::CreateTableRowCore(Table* table, int32_t rowIndex) {
  if (!table) throw ArgumentNilException("table");
  // rowIndex may equal RowCount, which appends the new row after the last one.
  if (rowIndex < 0 || rowIndex > table->RowCount()) throw ArgumentOutOfRangeException("rowIndex");
  DocumentModelUpdateScope update(*documentModel_);
  auto item = std::make_unique<InsertEmptyTableRowHistoryItem>(this, table, rowIndex);
  InsertEmptyTableRowHistoryItem* raw = item.get();
  documentModel_->History().Execute(std::move(item));
  return raw->GetRow();
}

TableCell* PieceTable::CreateTableCellCore(TableRow* row, int32_t cellIndex, ParagraphIndex start, ParagraphIndex end) {
  if (!row) throw ArgumentNilException("row");
  if (cellIndex < 0 || cellIndex > row->CellCount()) throw ArgumentOutOfRangeException("cellIndex");
  // end must stay before the last paragraph, so a cell can never include the final paragraph.
  if (start < 0 || end < start || end >= paragraphs_.Count() - 1) throw ArgumentOutOfRangeException("start");
  DocumentModelUpdateScope update(*documentModel_);
  auto item = std::make_unique<InsertEmptyTableCellHistoryItem>(this, row, cellIndex, start, end);
  InsertEmptyTableCellHistoryItem* raw = item.get();
  documentModel_->History().Execute(std::move(item));
  return raw->GetCell();
}

void PieceTable::ChangeCellStartParagraphIndex(TableCell* cell, ParagraphIndex value) {
  if (!cell) throw ArgumentNilException("cell");
  if (value < 0 || value >= paragraphs_.Count()) throw ArgumentOutOfRangeException("value");
  // Setting the current value records no history item and opens no update.
  if (value == cell->GetStartParagraphIndex()) return;
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<ChangeCellStartParagraphIndexHistoryItem>(this, cell, value));
}

void PieceTable::ChangeCellEndParagraphIndex(TableCell* cell, ParagraphIndex value) {
  if (!cell) throw ArgumentNilException("cell");
  if (value < 0 || value >= paragraphs_.Count()) throw ArgumentOutOfRangeException("value");
  if (value == cell->GetEndParagraphIndex()) return;
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<ChangeCellEndParagraphIndexHistoryItem>(this, cell, value));
}

void PieceTable::ConvertParagraphsIntoTableRow(TableRow* row, ParagraphIndex firstParagraphIndex, int32_t count) {
  if (!row) throw ArgumentNilException("row");
  if (count <= 0) throw ArgumentOutOfRangeException("count");
  // As in ConvertParagraphsToTable, a paragraph must remain after the converted range.
  if (firstParagraphIndex < 0 || firstParagraphIndex + count >= paragraphs_.Count())
    throw ArgumentOutOfRangeException("firstParagraphIndex");
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(
      std::make_unique<ConvertParagraphsIntoTableRowHistoryItem>(this, row, firstParagraphIndex, count));
}

void PieceTable::MoveTableRowToOtherTable(Table* target, TableRow* row) {
  CheckTable(*this, target, "targetTable");
  CheckRow(*this, row, "row");
  // Moving a row into the table it is already in does nothing.
  if (row->GetTable() == target) return;
  DocumentModelUpdateScope update(*documentModel_);
  // Rows of a following table join at the end; of a preceding one at the start.
  const int32_t index = row->GetStartParagraphIndex() > target->GetEndParagraphIndex() ? target->RowCount() : 0;
  documentModel_->History().Execute(std::make_unique<MoveTableRowToOtherTableHistoryItem>(this, row, target, index));
}

void PieceTable::SetTableStyleIndex(Table* table, int32_t styleIndex) {
  CheckTable(*this, table, "table");
  const auto& styles = documentModel_->TableStyles();
  // The style must exist and not be marked deleted; choosing the current style records nothing.
  if (styleIndex < 0 || styleIndex >= styles.Count() || styles[styleIndex]->Deleted())
    throw ArgumentException("styleIndex", "no such table style");
  if (styleIndex == table->GetStyleIndex()) return;
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<ChangeTableStyleIndexHistoryItem>(this, table, styleIndex));
}

void PieceTable::SetTableCellStyleIndex(TableCell* cell, int32_t styleIndex) {
  CheckCell(*this, cell, "cell");
  const auto& styles = documentModel_->TableCellStyles();
  if (styleIndex < 0 || styleIndex >= styles.Count() || styles[styleIndex]->Deleted())
    throw ArgumentException("styleIndex", "no such table cell style");
  if (styleIndex == cell->GetStyleIndex()) return;
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<ChangeTableCellStyleIndexHistoryItem>(this, cell, styleIndex));
}

void PieceTable::ValidateTableIndent(Table* table) {
  CheckTable(*this, table, "table");
  const ParagraphIndex first = table->GetStartParagraphIndex();
  const ParagraphFormattingInfo& formatting = GetMergedParagraphFormatting(first);
  ParagraphProperties own = GetParagraphProperties(first);
  // Returns unless the first paragraph itself sets a left indent, a first-line indent or an indent
  // type; inherited indents alone are left as they are.
  if (!own.GetUseLeftIndent() && !own.GetUseFirstLineIndent() && !own.GetUseFirstLineIndentType()) return;
  DocumentModelUpdateScope update(*documentModel_);
  // The merged left indent is read from formatting that was taken before any paragraph is changed
  // below.
  const int32_t leftIndent = formatting.GetLeftIndent();
  // A zero indent leaves the table indent untouched, but the paragraph indents are still cleared
  // below.
  if (leftIndent != 0) table->Properties().SetTableIndent(WidthUnitInfo::Model(leftIndent));
  // Clears the indents on every paragraph of the table, nested ones included, inside one
  // BeginUpdate and EndUpdate per paragraph.
  for (ParagraphIndex p = first; p <= table->GetEndParagraphIndex(); ++p) {
    ParagraphProperties properties = GetParagraphProperties(p);
    properties.BeginUpdate();
    properties.SetLeftIndent(0);
    properties.SetFirstLineIndent(0);
    properties.SetFirstLineIndentType(ParagraphFirstLineIndent::None);
    properties.EndUpdate();
  }
}

// ---- deletion -----------------------------------------------------------------------------------

void PieceTable::DeleteEmptyTableRowCore(TableRow* row) {
  CheckRow(*this, row, "row");
  DocumentModelUpdateScope update(*documentModel_);
  // Removes only the row structure; this call deletes none of its paragraphs.
  documentModel_->History().Execute(std::make_unique<DeleteTableRowHistoryItem>(this, row));
}

void PieceTable::DeleteEmptyTableCellCore(TableCell* cell) {
  CheckCell(*this, cell, "cell");
  DocumentModelUpdateScope update(*documentModel_);
  documentModel_->History().Execute(std::make_unique<DeleteEmptyTableCellHistoryItem>(this, cell));
}

void PieceTable::DeleteTableCore(Table* table) {
  CheckTable(*this, table, "table");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  // Deeper tables inside this table's paragraph range go first, then this table. The paragraphs
  // stay; DeleteTableWithContent removes them.
  DeleteNestedTables(*this, table->GetStartParagraphIndex(), table->GetEndParagraphIndex(), table->GetNestedLevel() + 1);
  documentModel_->History().Execute(std::make_unique<DeleteTableFromTableCollectionHistoryItem>(this, table));
}

void DeleteNestedTables(PieceTable& pieceTable, ParagraphIndex first, ParagraphIndex last, int32_t lowestNestingLevel) {
  // Innermost first, so that each table still has its parent when it goes.
  std::vector<Table*> doomed;
  // Picks tables at least lowestNestingLevel deep that lie wholly inside [first, last]. Tables
  // only partly inside the range are not touched.
  for (const auto& table : pieceTable.Tables())
    if (table->GetNestedLevel() >= lowestNestingLevel && table->GetStartParagraphIndex() >= first &&
        table->GetEndParagraphIndex() <= last)
      doomed.push_back(table.get());
  // The sort is stable, deepest first. Example: levels 2, 1, 2 become 2, 2, 1, and the two level-2
  // tables keep their collection order.
  std::stable_sort(doomed.begin(), doomed.end(),
                   [](const Table* a, const Table* b) { return a->GetNestedLevel() > b->GetNestedLevel(); });
  DocumentModel& model = *pieceTable.GetDocumentModel();
  // All pointers are gathered before any history item runs, so no loop is still walking the
  // collection while items change it.
  for (Table* table : doomed)
    model.History().Execute(std::make_unique<DeleteTableFromTableCollectionHistoryItem>(&pieceTable, table));
}

void DeleteParagraphsWithContent(PieceTable& pieceTable, ParagraphIndex first, ParagraphIndex last) {
  const auto& paragraphs = pieceTable.Paragraphs();
  const DocumentLogPosition start = paragraphs[first]->GetLogPosition();
  // The end is one past the last paragraph's end position, so the last paragraph's mark is deleted
  // too.
  const DocumentLogPosition end = paragraphs[last]->GetEndLogPosition() + 1;
  DeleteContentOptions options;
  // Fields inside the range are removed outright, and fields crossing either boundary may be cut.
  options.forceRemoveInnerFields = true;
  options.allowPartiallyDeletingField = true;
  pieceTable.DeleteContent(start, end - start, options);
}

void PieceTable::DeleteTableRowWithContent(TableRow* row) {
  CheckRow(*this, row, "row");
  DeleteTableRowsWithContent(row->GetTable(), row->GetIndex(), row->GetIndex());
}

void PieceTable::DeleteTableRowsWithContent(Table* table, int32_t firstRow, int32_t lastRow) {
  CheckTable(*this, table, "table");
  if (firstRow < 0 || lastRow < firstRow || lastRow >= table->RowCount()) throw ArgumentOutOfRangeException("firstRow");
  // Deleting every row is the same as deleting the table, so that case takes the whole-table path.
  if (firstRow == 0 && lastRow == table->RowCount() - 1) {
    DeleteTableWithContent(table);
    return;
  }
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  // The paragraph range is read before any row goes, while the row indexes are still valid.
  const ParagraphIndex first = table->GetRow(firstRow)->GetStartParagraphIndex();
  const ParagraphIndex last = table->GetRow(lastRow)->GetEndParagraphIndex();
  DeleteNestedTables(*this, first, last, table->GetNestedLevel() + 1);
  // Last first, so that the rows still to go keep their indexes.
  for (int32_t r = lastRow; r >= firstRow; --r)
    documentModel_->History().Execute(std::make_unique<DeleteTableRowHistoryItem>(this, table->GetRow(r)));
  // Paragraphs go only after their rows have left the table.
  DeleteParagraphsWithContent(*this, first, last);
  // Runs last, so it sees only the rows that remain.
  table->NormalizeTableCellVerticalMerging();
}

void PieceTable::DeleteTableWithContent(Table* table) {
  CheckTable(*this, table, "table");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  // The range is saved first, because the table no longer exists after DeleteTableCore.
  const ParagraphIndex first = table->GetStartParagraphIndex();
  const ParagraphIndex last = table->GetEndParagraphIndex();
  DeleteTableCore(table);
  DeleteParagraphsWithContent(*this, first, last);
}

void PieceTable::FixTables() {
  // A piece table with no tables opens no update and no transaction.
  if (Tables().Empty()) return;
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  std::vector<Table*> tables;
  // Works on a copy of the pointers, because normalizing may remove tables from the collection.
  for (const auto& table : Tables()) tables.push_back(table.get());
  for (Table* table : tables) {
    // A negative index marks a table already removed. It is checked again after NormalizeRows,
    // which can remove the table.
    if (table->GetIndex() < 0) continue;
    table->Normalize(false);
    table->NormalizeRows();
    if (table->GetIndex() < 0) continue;
    table->NormalizeTableGrid();
    table->NormalizeCellColumnSpans();
  }
}

}  // namespace zeda
