/*
 * Carries out each structural table edit as a reversible step on the piece table's table
 * collection. The first Redo builds the new table, row or cell. Later Redo calls reinsert the
 * object that Undo kept in the item's owned_ pointer, so the same objects come back each time and
 * raw pointers to them stay usable. Items that change a value or an index record the old one
 * inside RedoCore, so RedoCore must run before UndoCore. Most steps end in Changed, which
 * refreshes the cell index and relays the paragraphs they touched; the two items that add an empty
 * table or row only refresh the cell index.
 */
#include "model/tables/TableHistoryItems.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/text/PieceTable.h"

namespace zeda {

TableCellsManager& TableHistoryItem::Cells() const { return pieceTable_->MyTables(); }

// The cell index is refreshed first, even when the range turns out empty. The range is then
// clamped to existing paragraphs: with 5 paragraphs, Changed(-1, 10) works on 0 to 4, and
// Changed(3, 2) stops after the refresh. The runs from the first run of `first` to the last run of
// `last` get the same change actions as an inserted paragraph.
void TableHistoryItem::Changed(ParagraphIndex first, ParagraphIndex last) const {
  Cells().OnStructureChanged();
  const auto& paragraphs = pieceTable_->Paragraphs();
  first = std::max<ParagraphIndex>(first, 0);
  last = std::min<ParagraphIndex>(last, paragraphs.Count() - 1);
  if (first > last) return;
  // Paragraphs that came into or left a table take formatting from its style, or no longer do.
  pieceTable_->ResetMergedFormattingCaches(first, last);
  pieceTable_->ApplyChangesCore(ChangeActionsFor(DocumentModelChangeType::InsertParagraph),
                                paragraphs[first]->GetFirstRunIndex(), paragraphs[last]->GetLastRunIndex());
}

// ---- tables -------------------------------------------------------------------------------------

void CreateTableHistoryItem::RedoCore() {
  // On the first run this takes the prebuilt table if one was given, or else builds one. Later
  // runs reinsert the table that UndoCore kept.
  if (!table_) {
    std::unique_ptr<Table> table = std::move(prebuilt_);
    if (!table) {
      // Cells cover consecutive single paragraphs in ForEachCell order, so a 2 x 3 table at
      // paragraph 10 gets cells over paragraphs 10 through 15.
      table = std::make_unique<Table>(pieceTable_, nullptr, rowCount_, cellCount_);
      ParagraphIndex p = firstParagraphIndex_;
      table->ForEachCell([&](TableCell* cell) {
        cell->SetStartParagraphIndexCore(p);
        cell->SetEndParagraphIndexCore(p);
        ++p;
      });
    }
    table_ = table.get();
    Cells().CreateTableCore(std::move(table));
    // Tables whose parent cell now belongs to the new table are remembered, so that undo can lift
    // them out and redo can put them back.
    for (const auto& other : Cells().Tables())
      if (other->GetParentCell() && other->GetParentCell()->GetTable() == table_) adopted_.push_back(other.get());
  } else {
    Cells().InsertTable(std::move(owned_));
    // Each adopted table goes back under whichever cell of the restored table contains its first
    // paragraph.
    for (Table* t : adopted_) {
      // Back under the cell that held it.
      for (const auto& row : table_->Rows())
        for (const auto& cell : row->Cells())
          if (cell->ContainsParagraph(t->GetStartParagraphIndex())) t->SetParentCellCore(cell.get());
    }
  }
  // The nesting depth changed for the new table and for anything adopted under it, so every
  // table's level is recomputed.
  for (const auto& t : Cells().Tables()) t->RecalcNestedLevel();
  Changed(table_->GetStartParagraphIndex(), table_->GetEndParagraphIndex());
}

void CreateTableHistoryItem::UndoCore() {
  // Adopted tables step up to the removed table's own parent cell (null at the top level), so none
  // of them keeps pointing into the removed table.
  for (Table* t : adopted_) t->SetParentCellCore(table_->GetParentCell());
  const ParagraphIndex first = table_->GetStartParagraphIndex();
  const ParagraphIndex last = table_->GetEndParagraphIndex();
  // The table, with its rows and cells, is held here until the next RedoCore.
  owned_ = Cells().RemoveTable(table_);
  for (const auto& t : Cells().Tables()) t->RecalcNestedLevel();
  Changed(first, last);
}

void CreateEmptyTableHistoryItem::RedoCore() {
  // The table is built once; later redos reinsert the same object, so the pointer returned by
  // GetTable stays valid.
  if (!table_) {
    owned_ = std::make_unique<Table>(pieceTable_, parentCell_);
    table_ = owned_.get();
  }
  Cells().InsertTable(std::move(owned_));
  // A table without rows covers no paragraphs, so only the cell index is refreshed.
  Cells().OnStructureChanged();
}

void CreateEmptyTableHistoryItem::UndoCore() {
  owned_ = Cells().RemoveTable(table_);
  Cells().OnStructureChanged();
}

void DeleteTableFromTableCollectionHistoryItem::RedoCore() {
  const ParagraphIndex first = table_->GetStartParagraphIndex();
  const ParagraphIndex last = table_->GetEndParagraphIndex();
  owned_ = Cells().RemoveTable(table_);
  Changed(first, last);
}

void DeleteTableFromTableCollectionHistoryItem::UndoCore() {
  Cells().InsertTable(std::move(owned_));
  Changed(table_->GetStartParagraphIndex(), table_->GetEndParagraphIndex());
}

// ---- rows ---------------------------------------------------------------------------------------

void InsertEmptyTableRowHistoryItem::RedoCore() {
  // The row is built once and kept across undo, so GetRow keeps returning the same object.
  if (!row_) {
    owned_ = std::make_unique<TableRow>(table_);
    row_ = owned_.get();
  }
  table_->InsertRowCore(rowIndex_, std::move(owned_));
  Cells().OnStructureChanged();
}

void InsertEmptyTableRowHistoryItem::UndoCore() {
  // The row is removed at the index read from the row itself, not at rowIndex_.
  owned_ = table_->RemoveRowCore(row_->GetIndex());
  Cells().OnStructureChanged();
}

void DeleteTableRowHistoryItem::RedoCore() {
  // The index is read on every redo, so UndoCore puts the row back where it actually was.
  rowIndex_ = row_->GetIndex();
  const ParagraphIndex first = row_->GetStartParagraphIndex();
  const ParagraphIndex last = row_->GetEndParagraphIndex();
  owned_ = table_->RemoveRowCore(rowIndex_);
  Changed(first, last);
}

void DeleteTableRowHistoryItem::UndoCore() {
  table_->InsertRowCore(rowIndex_, std::move(owned_));
  // The range is read from the restored row after it has been reinserted.
  Changed(row_->GetStartParagraphIndex(), row_->GetEndParagraphIndex());
}

void MoveTableRowToOtherTableHistoryItem::RedoCore() {
  // The source position is recorded for UndoCore. The row object passes straight between the two
  // tables and is never held by the item.
  sourceIndex_ = row_->GetIndex();
  auto row = source_->RemoveRowCore(sourceIndex_);
  target_->InsertRowCore(targetIndex_, std::move(row));
  Changed(row_->GetStartParagraphIndex(), row_->GetEndParagraphIndex());
}

void MoveTableRowToOtherTableHistoryItem::UndoCore() {
  // The row is taken from wherever it now sits in the target and goes back to its recorded source
  // index.
  auto row = target_->RemoveRowCore(row_->GetIndex());
  source_->InsertRowCore(sourceIndex_, std::move(row));
  Changed(row_->GetStartParagraphIndex(), row_->GetEndParagraphIndex());
}

// ---- cells --------------------------------------------------------------------------------------

void InsertEmptyTableCellHistoryItem::RedoCore() {
  if (!cell_) {
    owned_ = std::make_unique<TableCell>(row_);
    // The paragraph range is set only once, when the cell is first built.
    owned_->SetStartParagraphIndexCore(start_);
    owned_->SetEndParagraphIndexCore(end_);
    cell_ = owned_.get();
  }
  row_->InsertCellCore(cellIndex_, std::move(owned_));
  // The positions of the cells within the row changed, so the row's conditional formatting is
  // reset before relayout.
  row_->GetTable()->ResetConditionalFormatting(row_->GetIndex());
  Changed(start_, end_);
}

void InsertEmptyTableCellHistoryItem::UndoCore() {
  owned_ = row_->RemoveCellCore(cell_->GetIndexInRow());
  row_->GetTable()->ResetConditionalFormatting(row_->GetIndex());
  Changed(start_, end_);
}

void DeleteEmptyTableCellHistoryItem::RedoCore() {
  // The index is recorded on each redo so the cell is reinserted at the same place.
  cellIndex_ = cell_->GetIndexInRow();
  owned_ = row_->RemoveCellCore(cellIndex_);
  row_->GetTable()->ResetConditionalFormatting(row_->GetIndex());
  Changed(cell_->GetStartParagraphIndex(), cell_->GetEndParagraphIndex());
}

void DeleteEmptyTableCellHistoryItem::UndoCore() {
  row_->InsertCellCore(cellIndex_, std::move(owned_));
  row_->GetTable()->ResetConditionalFormatting(row_->GetIndex());
  Changed(cell_->GetStartParagraphIndex(), cell_->GetEndParagraphIndex());
}

void ChangeCellStartParagraphIndexHistoryItem::RedoCore() {
  // The old value is taken on each redo. The relaid range starts at the lower start: moving the
  // start from 8 to 10 relays 8 to the cell end, which covers paragraphs 8 and 9 that have left
  // the cell.
  oldValue_ = cell_->GetStartParagraphIndex();
  cell_->SetStartParagraphIndexCore(newValue_);
  Changed(std::min(oldValue_, newValue_), cell_->GetEndParagraphIndex());
}

void ChangeCellStartParagraphIndexHistoryItem::UndoCore() {
  cell_->SetStartParagraphIndexCore(oldValue_);
  Changed(std::min(oldValue_, newValue_), cell_->GetEndParagraphIndex());
}

void ChangeCellEndParagraphIndexHistoryItem::RedoCore() {
  // This mirrors the start case: the range ends at the larger end, so moving the end from 12 to 9
  // relays from the cell start to 12.
  oldValue_ = cell_->GetEndParagraphIndex();
  cell_->SetEndParagraphIndexCore(newValue_);
  Changed(cell_->GetStartParagraphIndex(), std::max(oldValue_, newValue_));
}

void ChangeCellEndParagraphIndexHistoryItem::UndoCore() {
  cell_->SetEndParagraphIndexCore(oldValue_);
  Changed(cell_->GetStartParagraphIndex(), std::max(oldValue_, newValue_));
}

// Both RedoCore and UndoCore use this; only the parent passed in differs.
void ChangeTableParentCellHistoryItem::Apply(TableCell* parent) {
  table_->SetParentCellCore(parent);
  // Tables nested further down take their levels from this one; the collection lists outer
  // tables first.
  for (const auto& t : Cells().Tables()) t->RecalcNestedLevel();
  Changed(table_->GetStartParagraphIndex(), table_->GetEndParagraphIndex());
}

void ChangeTableParentCellHistoryItem::RedoCore() {
  // The current parent is stored so that UndoCore can restore it.
  oldParent_ = table_->GetParentCell();
  Apply(newParent_);
}

void ChangeTableParentCellHistoryItem::UndoCore() { Apply(oldParent_); }

void ConvertParagraphsIntoTableRowHistoryItem::RedoCore() {
  // Cells are made once, one per paragraph: a first index of 5 and a count of 3 give cells over 5,
  // 6 and 7, appended in that order.
  if (cells_.empty()) {
    for (int32_t i = 0; i < count_; ++i) {
      auto cell = std::make_unique<TableCell>(row_);
      cell->SetStartParagraphIndexCore(firstParagraphIndex_ + i);
      cell->SetEndParagraphIndexCore(firstParagraphIndex_ + i);
      cells_.push_back(cell.get());
      owned_.push_back(std::move(cell));
    }
  }
  // Cells are appended after the row's existing cells. owned_ is emptied because ownership has
  // passed to the row.
  for (auto& cell : owned_) row_->InsertCellCore(row_->CellCount(), std::move(cell));
  owned_.clear();
  row_->GetTable()->ResetConditionalFormatting(row_->GetIndex());
  Changed(firstParagraphIndex_, firstParagraphIndex_ + count_ - 1);
}

void ConvertParagraphsIntoTableRowHistoryItem::UndoCore() {
  owned_.resize(cells_.size());
  // Each cell is found by its current index, and its pointer goes back to owned_[i], so the next
  // redo appends the cells in their original order.
  for (size_t i = cells_.size(); i-- > 0;) owned_[i] = row_->RemoveCellCore(cells_[i]->GetIndexInRow());
  row_->GetTable()->ResetConditionalFormatting(row_->GetIndex());
  Changed(firstParagraphIndex_, firstParagraphIndex_ + count_ - 1);
}

// ---- styles -------------------------------------------------------------------------------------

void ChangeTableStyleIndexHistoryItem::RedoCore() {
  // The old value is captured on each redo, so undo restores whatever value was there at that
  // time.
  oldValue_ = table_->GetStyleIndex();
  table_->SetStyleIndexCore(newValue_);
  Changed(table_->GetStartParagraphIndex(), table_->GetEndParagraphIndex());
}

void ChangeTableStyleIndexHistoryItem::UndoCore() {
  table_->SetStyleIndexCore(oldValue_);
  Changed(table_->GetStartParagraphIndex(), table_->GetEndParagraphIndex());
}

void ChangeTableCellStyleIndexHistoryItem::RedoCore() {
  // This follows the same pattern as the table style, limited to the paragraphs of one cell.
  oldValue_ = cell_->GetStyleIndex();
  cell_->SetStyleIndexCore(newValue_);
  Changed(cell_->GetStartParagraphIndex(), cell_->GetEndParagraphIndex());
}

void ChangeTableCellStyleIndexHistoryItem::UndoCore() {
  cell_->SetStyleIndexCore(oldValue_);
  Changed(cell_->GetStartParagraphIndex(), cell_->GetEndParagraphIndex());
}

}  // namespace zeda
