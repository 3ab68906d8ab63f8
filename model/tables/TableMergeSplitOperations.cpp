// Merging and splitting cells, splitting and joining tables.
//
// Every operation checks all of its arguments before it changes anything, then runs in one update
// and one history transaction, so one undo takes back the whole of it. Content moves between cells
// by copying runs within the piece table (the copy command keeps formatting, fields and lists) and
// deleting the originals; rows move between tables as they are, with their cells and nested tables.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "model/commands/DocumentModelCopyCommand.h"
#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/PropertyObjects.h"
#include "model/history/HistoryItems.h"
#include "model/tables/Table.h"
#include "model/tables/TableCellsManager.h"
#include "model/tables/TableHistoryItems.h"
#include "model/tables/TableOperationsUtil.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

// More parts than a row can hold columns is a mistake of the caller, not a table.
constexpr int32_t MaxSplitParts = 63;

bool IsSingleEmptyParagraph(const PieceTable& pieceTable, const TableCell* cell) {
  return cell->GetParagraphCount() == 1 && pieceTable.Paragraphs()[cell->GetStartParagraphIndex()]->Length() == 1;
}

DocumentLogPosition MarkPosition(const PieceTable& pieceTable, ParagraphIndex paragraphIndex) {
  return pieceTable.Paragraphs()[paragraphIndex]->GetEndLogPosition();
}

// How a paragraph looks: its paragraph-level formatting and the character formatting of one of its
// runs, which an empty paragraph's mark takes on.
struct ParagraphLook {
  Paragraph::FormattingState state;
  int32_t characterPropertiesIndex = 0;
  int32_t characterStyleIndex = 0;
};

ParagraphLook TakeLook(const PieceTable& pieceTable, ParagraphIndex paragraphIndex, bool ofMark) {
  const Paragraph* paragraph = pieceTable.Paragraphs()[paragraphIndex];
  const TextRunBase* run =
      pieceTable.Runs()[ofMark ? paragraph->GetLastRunIndex() : paragraph->GetFirstRunIndex()];
  return {paragraph->GetFormattingState(), run->CharacterPropertiesIndex(), run->CharacterStyleIndex()};
}

// Gives the paragraph the look, its mark included; undoable.
void ApplyLook(PieceTable& pieceTable, ParagraphIndex paragraphIndex, const ParagraphLook& look) {
  DocumentHistory& history = pieceTable.GetDocumentModel()->History();
  const Paragraph* paragraph = pieceTable.Paragraphs()[paragraphIndex];
  if (paragraph->GetFormattingState() != look.state)
    history.Execute(std::make_unique<ParagraphFormattingStateHistoryItem>(&pieceTable, paragraphIndex, look.state));
  const RunIndex mark = paragraph->GetLastRunIndex();
  const TextRunBase* run = pieceTable.Runs()[mark];
  if (run->CharacterPropertiesIndex() != look.characterPropertiesIndex) {
    CharacterProperties properties = pieceTable.GetRunCharacterProperties(mark);
    RecordPropertiesIndexChange(properties.Owner(), look.characterPropertiesIndex,
                                ChangeActionsFor(CharacterFormattingChangeType::BatchUpdate));
  }
  if (run->CharacterStyleIndex() != look.characterStyleIndex)
    pieceTable.SetRunCharacterStyleIndex(mark, look.characterStyleIndex);
}

// `count` empty paragraphs right before paragraph `p`, returned from `p` on. They stay inside the
// cells that enclose the boundary before `p` (the cells of tables nested less deep than
// `lowestNestingLevel`), and out of the cells that start at `p`.
ParagraphIndex InsertParagraphsBefore(PieceTable& pieceTable, ParagraphIndex p, int32_t count,
                                      int32_t lowestNestingLevel) {
  std::vector<TableCell*> starting;
  for (TableCell* cell : pieceTable.MyTables().GetCellsByParagraphIndex(p, lowestNestingLevel))
    if (cell->GetStartParagraphIndex() == p) starting.push_back(cell);
  const DocumentLogPosition position = pieceTable.Paragraphs()[p]->GetLogPosition();
  // Each new paragraph is split off the front of paragraph p and joins the cells holding it.
  for (int32_t i = 0; i < count; ++i) pieceTable.InsertParagraph(position);
  for (TableCell* cell : starting) pieceTable.ChangeCellStartParagraphIndex(cell, p + count);
  return p;
}

// Removes whole paragraphs [first, last]; none of them may end a cell.
void DeleteParagraphs(PieceTable& pieceTable, ParagraphIndex first, ParagraphIndex last) {
  if (last < first) return;
  DeleteParagraphsWithContent(pieceTable, first, last);
}

WidthUnitInfo SumWidths(const WidthUnitInfo& a, const WidthUnitInfo& b) {
  // Twips and percentages do not add up; a width of another unit is left as it is.
  if (a.type != b.type) return a;
  return {a.type, static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a.value) + b.value, INT32_MIN,
                                                            INT32_MAX))};
}

// `total` over `parts`, the first parts taking one more until the sum is `total` again.
std::vector<int32_t> DivideEvenly(int32_t total, int32_t parts) {
  std::vector<int32_t> result(static_cast<size_t>(parts), total / parts);
  const int32_t rest = total % parts;
  for (int32_t i = 0; i < std::abs(rest); ++i) result[static_cast<size_t>(i)] += rest > 0 ? 1 : -1;
  return result;
}

// The first and last row of the vertical merge group the cell belongs to.
std::pair<int32_t, int32_t> VerticalExtent(const TableCell* cell) {
  const std::vector<TableCell*> group = cell->GetVerticalSpanCells();
  const int32_t top = group.front()->GetRow()->GetIndex();
  return {top, top + static_cast<int32_t>(group.size()) - 1};
}

// The cells of the row covering exactly grid columns [firstColumn, firstColumn + columns); empty
// when the row's cells do not start and end there.
std::vector<TableCell*> CellsCoveringColumns(const TableRow* row, int32_t firstColumn, int32_t columns) {
  std::vector<TableCell*> result;
  int32_t index = row->GetCellIndexByStartColumn(firstColumn);
  if (index < 0) return result;
  int32_t covered = 0;
  for (; index < row->CellCount() && covered < columns; ++index) {
    result.push_back(row->GetCell(index));
    covered += row->GetCell(index)->GetColumnSpan();
  }
  if (covered != columns) result.clear();
  return result;
}

// The cells of nested tables keep pointing at the cell that holds them.
std::vector<Table*> TablesNestedIn(const PieceTable& pieceTable, const TableCell* cell) {
  std::vector<Table*> result;
  for (const auto& table : pieceTable.Tables())
    if (table->GetParentCell() == cell) result.push_back(table.get());
  return result;
}

// The second cell's content joins the first cell's (the next cell in the row): the second cell's
// paragraphs simply become the first cell's last ones. The first cell takes both spans and widths.
void MergeTwoCellsHorizontally(PieceTable& pieceTable, TableCell* first, TableCell* second) {
  DocumentHistory& history = pieceTable.GetDocumentModel()->History();
  const int32_t span = first->GetColumnSpan() + second->GetColumnSpan();
  const WidthUnitInfo width = SumWidths(first->GetPreferredWidth(), second->GetPreferredWidth());
  const bool firstEmpty = IsSingleEmptyParagraph(pieceTable, first);
  const bool secondEmpty = IsSingleEmptyParagraph(pieceTable, second);
  const ParagraphIndex secondStart = second->GetStartParagraphIndex();
  const ParagraphIndex secondEnd = second->GetEndParagraphIndex();
  const std::vector<Table*> nested = TablesNestedIn(pieceTable, second);
  pieceTable.DeleteEmptyTableCellCore(second);
  if (secondEmpty) {
    // Nothing to keep: no blank line is left behind.
    DeleteParagraphs(pieceTable, secondStart, secondStart);
  } else {
    pieceTable.ChangeCellEndParagraphIndex(first, secondEnd);
    for (Table* table : nested)
      history.Execute(std::make_unique<ChangeTableParentCellHistoryItem>(&pieceTable, table, first));
    // The first cell's own blank line goes; it no longer ends the cell.
    if (firstEmpty) DeleteParagraphs(pieceTable, first->GetStartParagraphIndex(), first->GetStartParagraphIndex());
  }
  first->Properties().Modify([&](TableCellPropertiesInfo& info) {
    info.generalSettings.columnSpan = span;
    if (width.type != WidthUnitType::Nil) {
      info.preferredWidth = width;
      info.options |= CellUsePreferredWidth;
    }
  });
}

// Copies the content of `from` to the end of `to` (which lies before it) and empties `from` down to
// one paragraph. Tables nested in `from` arrive as their text.
void MoveCellContentToEnd(PieceTable& pieceTable, TableCell* to, TableCell* from) {
  if (IsSingleEmptyParagraph(pieceTable, from)) return;
  DocumentModel& model = *pieceTable.GetDocumentModel();
  DeleteNestedTables(pieceTable, from->GetStartParagraphIndex(), from->GetEndParagraphIndex(),
                     from->GetTable()->GetNestedLevel() + 1);
  const ParagraphLook lastLook = TakeLook(pieceTable, from->GetEndParagraphIndex(), true);

  // Bookmarks would meet their own names in the copy and be dropped, then go with the original:
  // they are taken off here and set again over the copy.
  struct MovedBookmark {
    std::u16string name;
    int32_t start, end;  // from the start of the moved content
  };
  std::vector<MovedBookmark> bookmarks;
  {
    const DocumentLogPosition start = pieceTable.Paragraphs()[from->GetStartParagraphIndex()]->GetLogPosition();
    const DocumentLogPosition end = MarkPosition(pieceTable, from->GetEndParagraphIndex());
    std::vector<Bookmark*> inside;
    for (int32_t i = 0; i < pieceTable.Bookmarks().Count(); ++i) {
      Bookmark* b = pieceTable.Bookmarks()[i];
      if (b->NormalizedStart() >= start && b->NormalizedEnd() <= end) inside.push_back(b);
    }
    for (Bookmark* b : inside) {
      bookmarks.push_back({b->Name(), b->NormalizedStart() - start, b->NormalizedEnd() - start});
      pieceTable.DeleteBookmark(b);
    }
  }

  // A blank first cell gives way to the content; otherwise the content starts a paragraph of its own
  // after the first cell's text.
  if (!IsSingleEmptyParagraph(pieceTable, to))
    pieceTable.InsertParagraph(MarkPosition(pieceTable, to->GetEndParagraphIndex()));
  const DocumentLogPosition target = pieceTable.Paragraphs()[to->GetEndParagraphIndex()]->GetLogPosition();
  const DocumentLogPosition start = pieceTable.Paragraphs()[from->GetStartParagraphIndex()]->GetLogPosition();
  const DocumentLogPosition end = MarkPosition(pieceTable, from->GetEndParagraphIndex());
  if (end > start) {
    DocumentModelCopyOptions options;
    options.sourcePieceTable = &pieceTable;
    options.selectionRanges.push_back({start, end - start});
    DocumentModelCopyCommand(model, pieceTable, target, options).Execute();
  }
  // The last paragraph holds the copied text before the first cell's old mark: it looks like the
  // paragraph the text came from.
  ApplyLook(pieceTable, to->GetEndParagraphIndex(), lastLook);
  for (const MovedBookmark& b : bookmarks)
    pieceTable.CreateBookmark(target + b.start, b.end - b.start, b.name);

  const DocumentLogPosition fromStart = pieceTable.Paragraphs()[from->GetStartParagraphIndex()]->GetLogPosition();
  const DocumentLogPosition fromEnd = MarkPosition(pieceTable, from->GetEndParagraphIndex());
  if (fromEnd > fromStart) {
    DeleteContentOptions options;
    options.forceRemoveInnerFields = true;
    options.allowPartiallyDeletingField = true;
    pieceTable.DeleteContent(fromStart, fromEnd - fromStart, options);
  }
}

void SetVerticalMerging(TableCell* cell, MergingState state) {
  if (cell->GetVerticalMerging() != state) cell->Properties().SetVerticalMerging(state);
}

// A new cell's paragraphs look like the first paragraph of the cell it was made from.
void CopyCellFormatting(PieceTable& pieceTable, const TableCell* pattern, TableCell* cell,
                        const TableCellPropertiesInfo& properties, const ParagraphLook& look) {
  cell->Properties().Modify([&](TableCellPropertiesInfo& info) { info = properties; });
  if (pattern->GetStyleIndex() != cell->GetStyleIndex())
    pieceTable.GetDocumentModel()->History().Execute(
        std::make_unique<ChangeTableCellStyleIndexHistoryItem>(&pieceTable, cell, pattern->GetStyleIndex()));
  for (ParagraphIndex p = cell->GetStartParagraphIndex(); p <= cell->GetEndParagraphIndex(); ++p)
    ApplyLook(pieceTable, p, look);
}

// The paragraph a split leaves between tables: no style, no own formatting, not in a list.
void MakePlainParagraph(PieceTable& pieceTable, ParagraphIndex paragraphIndex) {
  ApplyLook(pieceTable, paragraphIndex, ParagraphLook{});
}

}  // namespace

void PieceTable::MergeTableCellsHorizontally(TableCell* cell, int32_t count) {
  CheckCell(*this, cell, "cell");
  if (count < 1) throw ArgumentOutOfRangeException("count", "fewer than one column to merge");
  const TableRow* row = cell->GetRow();
  Table* table = cell->GetTable();
  const int32_t firstColumn = cell->GetStartColumnIndexConsiderRowGrid();
  if (cell->GetColumnSpan() >= count) return;
  if (firstColumn + count > row->GetTotalCellsInRowConsiderGrid() - row->GetGridAfter())
    throw ArgumentOutOfRangeException("count", "the columns reach past the end of the row");
  // A vertically merged cell is merged in every row of its group, so the group stays a rectangle.
  const auto [top, bottom] = VerticalExtent(cell);
  std::vector<std::vector<TableCell*>> rows;
  for (int32_t r = top; r <= bottom; ++r) {
    std::vector<TableCell*> cells = CellsCoveringColumns(table->GetRow(r), firstColumn, count);
    if (cells.empty()) throw ArgumentException("count", "the cells' columns do not line up with the merged range");
    for (const TableCell* c : cells)
      if (VerticalExtent(c) != std::make_pair(top, bottom))
        throw ArgumentException("count", "the cells span different rows");
    rows.push_back(std::move(cells));
  }
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  // From the right, so that each merge appends what lies after the first cell in order.
  for (const auto& cells : rows)
    for (size_t i = cells.size() - 1; i > 0; --i) MergeTwoCellsHorizontally(*this, cells[i - 1], cells[i]);
  table->NormalizeCellColumnSpans();
  table->NormalizeRows();
}

void PieceTable::MergeTableCellsVertically(TableCell* cell, int32_t count) {
  CheckCell(*this, cell, "cell");
  if (count < 1) throw ArgumentOutOfRangeException("count", "fewer than one row to merge");
  Table* table = cell->GetTable();
  const int32_t rowIndex = cell->GetRow()->GetIndex();
  if (static_cast<int64_t>(rowIndex) + count > table->RowCount())
    throw ArgumentOutOfRangeException("count", "the rows reach past the end of the table");
  if (count == 1) return;
  if (cell->GetVerticalMerging() == MergingState::Continue)
    throw ArgumentException("cell", "the cell continues a vertical merge from the row above");
  const int32_t firstColumn = cell->GetStartColumnIndexConsiderRowGrid();
  const int32_t span = cell->GetColumnSpan();
  std::vector<TableCell*> cells{cell};
  for (int32_t r = rowIndex + 1; r < rowIndex + count; ++r) {
    std::vector<TableCell*> below = CellsCoveringColumns(table->GetRow(r), firstColumn, span);
    if (below.size() != 1) throw ArgumentException("count", "the cells below do not cover the same columns");
    cells.push_back(below.front());
  }
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  // Bottom-up, so that the content of every row gathers in the top cell in row order.
  for (size_t i = cells.size() - 1; i > 0; --i) {
    MoveCellContentToEnd(*this, cells[i - 1], cells[i]);
    SetVerticalMerging(cells[i - 1], MergingState::Restart);
    SetVerticalMerging(cells[i], MergingState::Continue);
  }
  table->NormalizeCellColumnSpans();
  table->NormalizeRows();
}

void PieceTable::SplitTableCellsHorizontally(TableCell* cell, int32_t partsCount) {
  CheckCell(*this, cell, "cell");
  if (partsCount < 1 || partsCount > MaxSplitParts) throw ArgumentOutOfRangeException("partsCount");
  if (partsCount == 1) return;
  Table* table = cell->GetTable();
  const std::vector<TableCell*> group = cell->GetVerticalSpanCells();
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  // Every row of a vertically merged cell is split alike, so the parts stay merged column by column.
  for (TableCell* original : group) {
    TableRow* row = original->GetRow();
    const TableCellPropertiesInfo properties = original->PropertiesInfo();
    const WidthUnitInfo width = original->GetPreferredWidth();
    const std::vector<int32_t> widths = DivideEvenly(width.value, partsCount);
    // A span wide enough is shared out and the row keeps its columns; a narrower one gives every
    // part one column and the grid is worked out again from the widths.
    const int32_t span = original->GetColumnSpan();
    const std::vector<int32_t> spans =
        span >= partsCount ? DivideEvenly(span, partsCount) : std::vector<int32_t>(static_cast<size_t>(partsCount), 1);
    const ParagraphLook look = TakeLook(*this, original->GetStartParagraphIndex(), false);
    auto withPart = [&](size_t i) {
      TableCellPropertiesInfo info = properties;
      info.generalSettings.columnSpan = spans[i];
      if (width.type != WidthUnitType::Nil) {
        info.preferredWidth = {width.type, widths[i]};
        info.options |= CellUsePreferredWidth;
      }
      return info;
    };
    const ParagraphIndex first =
        InsertParagraphsBefore(*this, original->GetEndParagraphIndex() + 1, partsCount - 1, table->GetNestedLevel());
    for (int32_t i = 1; i < partsCount; ++i) {
      TableCell* part = CreateTableCellCore(row, original->GetIndexInRow() + i, first + i - 1, first + i - 1);
      CopyCellFormatting(*this, original, part, withPart(static_cast<size_t>(i)), look);
    }
    const TableCellPropertiesInfo own = withPart(0);
    original->Properties().Modify([&](TableCellPropertiesInfo& info) { info = own; });
  }
  table->NormalizeTableGrid();
  table->NormalizeCellColumnSpans();
}

void PieceTable::SplitTableCellsVertically(TableCell* cell, int32_t partsCount, int32_t columnsCount) {
  CheckCell(*this, cell, "cell");
  if (partsCount < 1 || partsCount > MaxSplitParts) throw ArgumentOutOfRangeException("partsCount");
  TableRow* row = cell->GetRow();
  if (columnsCount < 1 || static_cast<int64_t>(cell->GetIndexInRow()) + columnsCount > row->CellCount())
    throw ArgumentOutOfRangeException("columnsCount");
  if (partsCount == 1) return;
  Table* table = cell->GetTable();
  std::vector<TableCell*> cells;
  for (int32_t i = 0; i < columnsCount; ++i) cells.push_back(row->GetCell(cell->GetIndexInRow() + i));
  const auto extent = VerticalExtent(cell);
  for (const TableCell* c : cells)
    if (VerticalExtent(c) != extent) throw ArgumentException("columnsCount", "the cells span different rows");
  const int32_t groupRows = extent.second - extent.first + 1;

  if (groupRows > 1) {
    // Merged cells are split by dividing their rows among the parts again.
    if (partsCount > groupRows)
      throw ArgumentOutOfRangeException("partsCount", "more parts than the merged cell has rows");
    const std::vector<int32_t> sizes = DivideEvenly(groupRows, partsCount);
    DocumentModelUpdateScope update(*documentModel_);
    HistoryTransaction transaction(documentModel_->History());
    for (const TableCell* c : cells) {
      const std::vector<TableCell*> group = c->GetVerticalSpanCells();
      size_t k = 0;
      for (int32_t size : sizes) {
        for (int32_t j = 0; j < size; ++j, ++k)
          SetVerticalMerging(group[k], size == 1 ? MergingState::None
                                       : j == 0  ? MergingState::Restart
                                                 : MergingState::Continue);
      }
    }
    return;
  }

  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  const int32_t rowIndex = row->GetIndex();
  const int32_t firstSplit = cell->GetIndexInRow();
  auto isSplit = [&](int32_t index) { return index >= firstSplit && index < firstSplit + columnsCount; };
  TableRowPropertiesInfo rowProperties = row->PropertiesInfo();
  if (rowProperties.Uses(RowUseHeight) && rowProperties.height.type != HeightUnitType::Auto) {
    rowProperties.height.value /= partsCount;
    row->Properties().Modify([&](TableRowPropertiesInfo& info) { info = rowProperties; });
  }
  const TablePropertiesInfo exception = row->TablePropertiesExceptionInfo();
  std::vector<TableCellPropertiesInfo> patterns;
  std::vector<ParagraphLook> looks;
  for (const auto& c : row->Cells()) {
    patterns.push_back(c->PropertiesInfo());
    looks.push_back(TakeLook(*this, c->GetStartParagraphIndex(), false));
  }
  for (int32_t k = 1; k < partsCount; ++k) {
    const ParagraphIndex first = InsertParagraphsBefore(*this, table->GetRow(rowIndex + k - 1)->GetEndParagraphIndex() + 1,
                                                        row->CellCount(), table->GetNestedLevel());
    TableRow* added = CreateTableRowCore(table, rowIndex + k);
    added->Properties().Modify([&](TableRowPropertiesInfo& info) { info = rowProperties; });
    added->TablePropertiesException().Modify([&](TablePropertiesInfo& info) { info = exception; });
    for (int32_t j = 0; j < row->CellCount(); ++j) {
      TableCell* created = CreateTableCellCore(added, j, first + j, first + j);
      TableCellPropertiesInfo info = patterns[static_cast<size_t>(j)];
      // The cells beside the split ones grow over the new rows instead of being divided.
      info.generalSettings.verticalMerging = isSplit(j) ? MergingState::None : MergingState::Continue;
      CopyCellFormatting(*this, row->GetCell(j), created, info, looks[static_cast<size_t>(j)]);
    }
  }
  for (int32_t j = 0; j < row->CellCount(); ++j)
    if (!isSplit(j) && row->GetCell(j)->GetVerticalMerging() == MergingState::None)
      SetVerticalMerging(row->GetCell(j), MergingState::Restart);
}

void PieceTable::SplitTable(int32_t tableIndex, int32_t rowIndex) {
  if (tableIndex < 0 || tableIndex >= Tables().Count()) throw ArgumentOutOfRangeException("tableIndex");
  Table* table = Tables()[tableIndex];
  if (rowIndex < 0 || rowIndex >= table->RowCount()) throw ArgumentOutOfRangeException("rowIndex");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  const int32_t level = table->GetNestedLevel();
  const ParagraphIndex at = table->GetRow(rowIndex)->GetStartParagraphIndex();
  MakePlainParagraph(*this, InsertParagraphsBefore(*this, at, 1, level));
  if (rowIndex == 0) return;

  Table* lower = CreateTableCore(table->GetParentCell());
  lower->Properties().Modify([&](TablePropertiesInfo& info) { info = table->PropertiesInfo(); });
  if (lower->GetStyleIndex() != table->GetStyleIndex())
    documentModel_->History().Execute(
        std::make_unique<ChangeTableStyleIndexHistoryItem>(this, lower, table->GetStyleIndex()));
  std::vector<TableRow*> moving;
  for (int32_t r = rowIndex; r < table->RowCount(); ++r) moving.push_back(table->GetRow(r));
  for (TableRow* row : moving) MoveTableRowToOtherTable(lower, row);
  // Merges that crossed the split end at it: neither table's edge row may continue or start one.
  for (Table* t : {table, lower}) {
    t->NormalizeCellColumnSpans();
    t->NormalizeTableCellVerticalMerging();
  }
}

void PieceTable::JoinTables(Table* topTable, Table* bottomTable) {
  CheckTable(*this, topTable, "topTable");
  CheckTable(*this, bottomTable, "bottomTable");
  if (topTable == bottomTable) return;
  if (topTable->GetParentCell() != bottomTable->GetParentCell())
    throw ArgumentException("bottomTable", "the tables do not lie in the same cell");
  if (topTable->GetStartParagraphIndex() > bottomTable->GetStartParagraphIndex()) std::swap(topTable, bottomTable);
  // Only empty paragraphs may stand between the tables: they go. Text there would have nowhere to
  // go in a joined table, so such a join is refused rather than losing the text.
  const ParagraphIndex gapFirst = topTable->GetEndParagraphIndex() + 1;
  const ParagraphIndex gapLast = bottomTable->GetStartParagraphIndex() - 1;
  for (ParagraphIndex p = gapFirst; p <= gapLast; ++p) {
    const Paragraph* paragraph = paragraphs_[p];
    if (!myTables_->GetCellsByParagraphIndex(p, topTable->GetNestedLevel()).empty())
      throw ArgumentException("bottomTable", "another table lies between the tables");
    if (paragraph->Length() != 1 || runs_[paragraph->GetLastRunIndex()]->Kind() != RunKind::Paragraph)
      throw ArgumentException("bottomTable", "text or a section break lies between the tables");
  }
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  DeleteParagraphs(*this, gapFirst, gapLast);
  std::vector<TableRow*> moving;
  for (const auto& row : bottomTable->Rows()) moving.push_back(row.get());
  for (TableRow* row : moving) MoveTableRowToOtherTable(topTable, row);
  DeleteTableCore(bottomTable);
  topTable->Normalize();
  topTable->NormalizeTableGrid();
  topTable->NormalizeCellColumnSpans();
}

}  // namespace zeda
