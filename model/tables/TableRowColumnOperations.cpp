// Inserting and deleting rows, columns and cells.
//
// New cells need new paragraphs. A paragraph inserted in front of paragraph p joins every cell that
// holds p, so the helpers below insert in front of the paragraph that follows the place of the new
// cell and then move the start of the cells that begin there (the cell in front of which we insert,
// and any nested cell starting with it) past the new paragraphs. Cells of enclosing tables keep the
// new paragraphs, which is what they need.
#include <algorithm>
#include <map>

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/PropertyObjects.h"
#include "model/history/HistoryItems.h"
#include "model/tables/Table.h"
#include "model/tables/TableCellsManager.h"
#include "model/tables/TableHistoryItems.h"
#include "model/tables/TableOperationsUtil.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

// `count` empty paragraphs in front of paragraph `before`, belonging to no cell of a table nested
// `level` deep or deeper (enclosing cells keep them). They are [before, before + count).
void InsertParagraphsBefore(PieceTable& pieceTable, ParagraphIndex before, int32_t count, int32_t level) {
  const std::vector<TableCell*> starting = pieceTable.MyTables().GetCellsByParagraphIndex(before, level);
  const DocumentLogPosition position = pieceTable.Paragraphs()[before]->GetLogPosition();
  for (int32_t i = 0; i < count; ++i) pieceTable.InsertParagraph(position);
  for (TableCell* cell : starting)
    if (cell->GetStartParagraphIndex() == before) pieceTable.ChangeCellStartParagraphIndex(cell, before + count);
}

// A new paragraph looks like the pattern paragraph: style, list, own properties and tabs, and its
// mark takes the character formatting of the pattern's first run.
void FormatLike(PieceTable& pieceTable, ParagraphIndex target, ParagraphIndex pattern) {
  const auto& paragraphs = pieceTable.Paragraphs();
  const Paragraph* source = paragraphs[pattern];
  if (paragraphs[target]->GetFormattingState() != source->GetFormattingState())
    pieceTable.GetDocumentModel()->History().Execute(
        std::make_unique<ParagraphFormattingStateHistoryItem>(&pieceTable, target, source->GetFormattingState()));
  const TextRunBase* firstRun = pieceTable.Runs()[source->GetFirstRunIndex()];
  const RunIndex mark = paragraphs[target]->GetLastRunIndex();
  if (pieceTable.Runs()[mark]->CharacterPropertiesIndex() != firstRun->CharacterPropertiesIndex())
    RecordPropertiesIndexChange(pieceTable.GetRunCharacterProperties(mark).Owner(), firstRun->CharacterPropertiesIndex(),
                                ChangeActionsFor(CharacterFormattingChangeType::BatchUpdate));
  if (pieceTable.Runs()[mark]->CharacterStyleIndex() != firstRun->CharacterStyleIndex())
    pieceTable.SetRunCharacterStyleIndex(mark, firstRun->CharacterStyleIndex());
}

void CopyCellStyleIndex(PieceTable& pieceTable, TableCell* target, const TableCell* source) {
  if (target->GetStyleIndex() == source->GetStyleIndex()) return;
  pieceTable.GetDocumentModel()->History().Execute(
      std::make_unique<ChangeTableCellStyleIndexHistoryItem>(&pieceTable, target, source->GetStyleIndex()));
}

// A one-paragraph cell at `cellIndex` of the row over the new paragraph in front of `before`.
TableCell* InsertOneParagraphCell(PieceTable& pieceTable, TableRow* row, int32_t cellIndex, ParagraphIndex before) {
  InsertParagraphsBefore(pieceTable, before, 1, row->GetTable()->GetNestedLevel());
  return pieceTable.CreateTableCellCore(row, cellIndex, before, before);
}

// Row insertion shared by above and below: new paragraphs in front of `before`, a row at `rowIndex`.
TableRow* InsertRowLike(PieceTable& pieceTable, TableRow* pattern, int32_t rowIndex, ParagraphIndex before,
                        bool below) {
  Table* table = pattern->GetTable();
  const int32_t count = pattern->CellCount();
  InsertParagraphsBefore(pieceTable, before, count, table->GetNestedLevel());
  TableRow* row = pieceTable.CreateTableRowCore(table, rowIndex);
  row->Properties().Modify([&](TableRowPropertiesInfo& info) { info = pattern->PropertiesInfo(); });
  row->TablePropertiesException().Modify(
      [&](TablePropertiesInfo& info) { info = pattern->TablePropertiesExceptionInfo(); });
  TableRow* after = below ? table->GetRow(rowIndex + 1) : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    TableCell* patternCell = pattern->GetCell(i);
    TableCell* cell = pieceTable.CreateTableCellCore(row, i, before + i, before + i);
    CopyCellStyleIndex(pieceTable, cell, patternCell);
    // Below, the new cell belongs to the merge group the pattern cell is in: the group's first
    // cell has the group's look.
    const TableCell* source = below ? table->GetFirstCellInVerticalMergingGroup(patternCell) : patternCell;
    MergingState merging = source->GetVerticalMerging();
    if (below) {
      if (merging == MergingState::Restart) {
        merging = MergingState::Continue;
      } else if (merging == MergingState::Continue) {
        const TableCell* next = after ? after->GetCellByColumnIndex(patternCell->GetStartColumnIndexConsiderRowGrid()) : nullptr;
        if (!next || next->GetVerticalMerging() != MergingState::Continue) merging = MergingState::None;
      }
    } else if (merging == MergingState::Restart) {
      merging = MergingState::None;
    }
    const int32_t span = patternCell->GetColumnSpan();
    cell->Properties().Modify([&](TableCellPropertiesInfo& info) {
      info = source->PropertiesInfo();
      info.generalSettings.verticalMerging = merging;
      // The group's first cell may be laid out over other columns; the new row follows the pattern.
      info.generalSettings.columnSpan = span;
    });
    FormatLike(pieceTable, before + i, patternCell->GetStartParagraphIndex());
  }
  return row;
}

// The cells of a row with the grid columns they cover, before anything changes.
struct CellColumns {
  TableCell* cell;
  int32_t start;
  int32_t end;
};
std::vector<CellColumns> ColumnsOf(const TableRow* row) {
  std::vector<CellColumns> result;
  int32_t column = row->GetGridBefore();
  for (const auto& cell : row->Cells()) {
    const int32_t span = cell->GetColumnSpan();
    result.push_back({cell.get(), column, column + span - 1});
    column += span;
  }
  return result;
}

int32_t Overlap(int32_t start, int32_t end, int32_t from, int32_t to) {
  return std::max(0, std::min(end, to) - std::max(start, from) + 1);
}

// Removes a cell with its paragraphs and the tables nested in it; a row left without cells goes too.
void RemoveCellWithContent(PieceTable& pieceTable, TableCell* cell) {
  TableRow* row = cell->GetRow();
  if (row->CellCount() == 1) {
    pieceTable.DeleteTableRowWithContent(row);
    return;
  }
  const ParagraphIndex first = cell->GetStartParagraphIndex();
  const ParagraphIndex last = cell->GetEndParagraphIndex();
  DeleteNestedTables(pieceTable, first, last, row->GetTable()->GetNestedLevel() + 1);
  pieceTable.DeleteEmptyTableCellCore(cell);
  DeleteParagraphsWithContent(pieceTable, first, last);
}

void CheckSelectedCells(const PieceTable& pieceTable, const std::vector<TableCell*>& cells) {
  if (cells.empty()) throw ArgumentException("selectedCells", "no cell selected");
  for (const TableCell* cell : cells) CheckCell(pieceTable, cell, "selectedCells");
  const Table* table = cells.front()->GetTable();
  for (const TableCell* cell : cells)
    if (cell->GetTable() != table) throw ArgumentException("selectedCells", "the cells belong to different tables");
}

}  // namespace

// ---- rows ---------------------------------------------------------------------------------------

TableRow* PieceTable::InsertTableRowAbove(TableRow* patternRow) {
  CheckRow(*this, patternRow, "patternRow");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  return InsertRowLike(*this, patternRow, patternRow->GetIndex(), patternRow->GetStartParagraphIndex(), false);
}

TableRow* PieceTable::InsertTableRowBelow(TableRow* patternRow) {
  CheckRow(*this, patternRow, "patternRow");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  return InsertRowLike(*this, patternRow, patternRow->GetIndex() + 1, patternRow->GetEndParagraphIndex() + 1, true);
}

// ---- columns ------------------------------------------------------------------------------------

namespace {

// A new grid column left of `column` (or right of it) in every row. A cell that reaches across the
// place of the new column widens over it instead of being cut apart from its own content, and a
// row whose grid-before columns hold the place gets one more of them.
void InsertColumn(PieceTable& pieceTable, TableCell* patternCell, bool right) {
  Table* table = patternCell->GetTable();
  const int32_t column =
      right ? patternCell->GetEndColumnIndexConsiderRowGrid() : patternCell->GetStartColumnIndexConsiderRowGrid();
  const WidthUnitInfo width = patternCell->GetPreferredWidth();
  for (int32_t r = 0; r < table->RowCount(); ++r) {
    TableRow* row = table->GetRow(r);
    TableCell* found = row->GetCellByColumnIndex(column);
    if (!found) {
      const int32_t gridBefore = row->GetGridBefore();
      if (column < gridBefore) {
        TableRowProperties properties = row->Properties();
        properties.BeginUpdate();
        properties.SetGridBefore(gridBefore + 1);
        const WidthUnitInfo before = row->GetWidthBefore();
        if (before.type == WidthUnitType::ModelUnits && width.type == WidthUnitType::ModelUnits)
          properties.SetWidthBefore(WidthUnitInfo::Model(before.value + width.value));
        properties.EndUpdate();
      }
      // Past the row's cells: the grid normalization below gives the row its missing column.
      continue;
    }
    const int32_t start = found->GetStartColumnIndexConsiderRowGrid();
    const int32_t end = found->GetEndColumnIndexConsiderRowGrid();
    if (right ? end != column : start != column) {
      TableCellProperties properties = found->Properties();
      properties.BeginUpdate();
      properties.SetColumnSpan(found->GetColumnSpan() + 1);
      const WidthUnitInfo own = found->GetPreferredWidth();
      if (own.type == width.type && (own.type == WidthUnitType::ModelUnits || own.type == WidthUnitType::FiftiethsOfPercent))
        properties.SetPreferredWidth({own.type, own.value + width.value});
      properties.EndUpdate();
      continue;
    }
    // To the right the new cell looks like the cell that will follow it, when there is one.
    TableCell* source = right && found->GetNextCellInRow() ? found->GetNextCellInRow() : found;
    const int32_t index = found->GetIndexInRow() + (right ? 1 : 0);
    const ParagraphIndex before = right ? found->GetEndParagraphIndex() + 1 : found->GetStartParagraphIndex();
    TableCell* cell = InsertOneParagraphCell(pieceTable, row, index, before);
    CopyCellStyleIndex(pieceTable, cell, source);
    cell->Properties().Modify([&](TableCellPropertiesInfo& info) {
      info = source->PropertiesInfo();
      info.preferredWidth = width;
      info.options |= CellUsePreferredWidth;
      info.generalSettings.columnSpan = 1;
      info.generalSettings.verticalMerging = MergingState::None;
    });
    FormatLike(pieceTable, cell->GetStartParagraphIndex(), source->GetStartParagraphIndex());
  }
  table->NormalizeTableGrid();
  table->NormalizeCellColumnSpans();
}

// One new cell beside the pattern cell in its row only; the row grows by one column.
void InsertCellBeside(PieceTable& pieceTable, TableCell* patternCell, bool right) {
  TableRow* row = patternCell->GetRow();
  const int32_t index = patternCell->GetIndexInRow() + (right ? 1 : 0);
  const ParagraphIndex before =
      right ? patternCell->GetEndParagraphIndex() + 1 : patternCell->GetStartParagraphIndex();
  TableCell* cell = InsertOneParagraphCell(pieceTable, row, index, before);
  CopyCellStyleIndex(pieceTable, cell, patternCell);
  cell->Properties().Modify([&](TableCellPropertiesInfo& info) {
    info = patternCell->PropertiesInfo();
    info.generalSettings.verticalMerging = MergingState::None;
  });
  FormatLike(pieceTable, cell->GetStartParagraphIndex(), patternCell->GetStartParagraphIndex());
  Table* table = row->GetTable();
  table->RemoveInvalidVerticalSpans();
  table->NormalizeTableGrid();
  table->NormalizeCellColumnSpans();
}

}  // namespace

void PieceTable::InsertColumnToTheLeft(TableCell* patternCell) {
  CheckCell(*this, patternCell, "patternCell");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  InsertColumn(*this, patternCell, false);
}

void PieceTable::InsertColumnToTheRight(TableCell* patternCell) {
  CheckCell(*this, patternCell, "patternCell");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  InsertColumn(*this, patternCell, true);
}

// ---- cells --------------------------------------------------------------------------------------

void PieceTable::InsertTableCellToTheLeft(TableCell* patternCell) {
  CheckCell(*this, patternCell, "patternCell");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  InsertCellBeside(*this, patternCell, false);
}

void PieceTable::InsertTableCellToTheRight(TableCell* patternCell) {
  CheckCell(*this, patternCell, "patternCell");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  InsertCellBeside(*this, patternCell, true);
}

// Shifting cells down a column would move text between rows; like the usual word processors we
// make room with a whole new row above the pattern cell's row instead, so no text moves.
void PieceTable::InsertTableCellWithShiftToTheDown(TableCell* patternCell) {
  CheckCell(*this, patternCell, "patternCell");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  InsertRowLike(*this, patternCell->GetRow(), patternCell->GetRow()->GetIndex(),
                patternCell->GetRow()->GetStartParagraphIndex(), false);
}

void PieceTable::DeleteTableColumns(const std::vector<TableCell*>& selectedCells) {
  CheckSelectedCells(*this, selectedCells);
  Table* table = selectedCells.front()->GetTable();
  int32_t first = INT32_MAX, last = -1;
  for (const TableCell* cell : selectedCells) {
    first = std::min(first, cell->GetStartColumnIndexConsiderRowGrid());
    last = std::max(last, cell->GetEndColumnIndexConsiderRowGrid());
  }
  // A row goes when every one of its cells lies in the columns; the table when every row does.
  auto covered = [&](const TableRow* row) {
    for (const CellColumns& c : ColumnsOf(row))
      if (c.start < first || c.end > last) return false;
    return true;
  };
  bool all = true;
  for (const auto& row : table->Rows()) all = all && covered(row.get());
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  if (all) {
    DeleteTableWithContent(table);
    return;
  }
  for (int32_t r = table->RowCount() - 1; r >= 0; --r) {
    TableRow* row = table->GetRow(r);
    if (covered(row)) {
      DeleteTableRowWithContent(row);
      continue;
    }
    const std::vector<CellColumns> cells = ColumnsOf(row);
    const int32_t gridBefore = row->GetGridBefore();
    const int32_t gridAfter = row->GetGridAfter();
    const int32_t total = (cells.empty() ? gridBefore : cells.back().end + 1) + gridAfter;
    // Right to left, so that the columns of the cells still to do stay as they were.
    const int32_t afterCut = Overlap(total - gridAfter, total - 1, first, last);
    if (afterCut > 0) row->Properties().SetGridAfter(gridAfter - afterCut);
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
      const int32_t cut = Overlap(it->start, it->end, first, last);
      if (cut == 0) continue;
      const int32_t span = it->end - it->start + 1;
      if (cut == span) {
        RemoveCellWithContent(*this, it->cell);
        continue;
      }
      // A cell reaching out of the columns keeps its text and loses only the deleted columns.
      TableCellProperties properties = it->cell->Properties();
      properties.BeginUpdate();
      properties.SetColumnSpan(span - cut);
      const WidthUnitInfo width = it->cell->GetPreferredWidth();
      if (width.type == WidthUnitType::ModelUnits || width.type == WidthUnitType::FiftiethsOfPercent)
        properties.SetPreferredWidth({width.type, std::max(1, static_cast<int32_t>(
                                                                  static_cast<int64_t>(width.value) * (span - cut) / span))});
      properties.EndUpdate();
    }
    const int32_t beforeCut = Overlap(0, gridBefore - 1, first, last);
    if (beforeCut > 0) row->Properties().SetGridBefore(gridBefore - beforeCut);
  }
  table->Normalize();
  table->NormalizeTableGrid();
  table->NormalizeCellColumnSpans();
}

void PieceTable::DeleteTableCellWithContent(TableCell* cell) {
  CheckCell(*this, cell, "cell");
  Table* table = cell->GetTable();
  const bool lastCellOfTable = table->RowCount() == 1 && cell->GetRow()->CellCount() == 1;
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  RemoveCellWithContent(*this, cell);
  if (lastCellOfTable) return;
  // The cells after it move left; the row ends early and the columns that no row divides any
  // more join.
  table->Normalize();
  table->NormalizeTableGrid();
  table->NormalizeCellColumnSpans();
}

// Deleting cells "with shift up" would move text up a column between rows; like the usual word
// processors we delete the rows of the selected cells instead.
void PieceTable::DeleteTableCellsWithShiftToTheUp(const std::vector<TableCell*>& selectedCells) {
  CheckSelectedCells(*this, selectedCells);
  Table* table = selectedCells.front()->GetTable();
  std::vector<TableRow*> rows;
  for (TableCell* cell : selectedCells)
    if (std::find(rows.begin(), rows.end(), cell->GetRow()) == rows.end()) rows.push_back(cell->GetRow());
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  if (static_cast<int32_t>(rows.size()) == table->RowCount()) {
    DeleteTableWithContent(table);
    return;
  }
  std::sort(rows.begin(), rows.end(), [](const TableRow* a, const TableRow* b) { return a->GetIndex() > b->GetIndex(); });
  for (TableRow* row : rows) DeleteTableRowWithContent(row);
  table->Normalize();
  table->NormalizeRows();
}

// The step other deletions are made of: the cell goes with its text and nested tables (its row
// too when it was the row's only cell); the grid is left to the caller.
void PieceTable::DeleteTableCellWithNestedTables(TableCell* cell) {
  CheckCell(*this, cell, "cell");
  DocumentModelUpdateScope update(*documentModel_);
  HistoryTransaction transaction(documentModel_->History());
  RemoveCellWithContent(*this, cell);
}

}  // namespace zeda
