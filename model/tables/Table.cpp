/*
 * Keeps the structure of a piece table's tables. A Table owns its rows and each row owns its
 * cells, through unique_ptr. Each child keeps a back pointer and its index, and the Renumber
 * helpers restore these after every insert or removal. Cells map onto grid columns through per-row
 * column ends, which are summed from the cells' spans and cleared when a span or the cell list
 * changes. Changes to cells, rows, paragraph ranges and styles drop the layout cache of the table
 * and of every table enclosing it. TableCollection keeps the tables sorted by first paragraph,
 * then nesting level, and writes each table's position back into it.
 */
#include "model/tables/Table.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/formatting/DocumentCache.h"
#include "model/tables/TableStyles.h"
#include "model/text/PieceTable.h"

namespace zeda {

// ---- TableCell ----------------------------------------------------------------------------------

Table* TableCell::GetTable() const noexcept { return row_ ? row_->GetTable() : nullptr; }
// Null when the cell has no row or its row has no table.
PieceTable* TableCell::GetPieceTable() const noexcept {
  Table* table = GetTable();
  return table ? table->GetPieceTable() : nullptr;
}
// At either end of the row this yields null through GetCell's range check: index 0 asks for cell
// -1.
TableCell* TableCell::GetPreviousCellInRow() const noexcept { return row_->GetCell(indexInRow_ - 1); }
TableCell* TableCell::GetNextCellInRow() const noexcept { return row_->GetCell(indexInRow_ + 1); }
bool TableCell::IsLastCellInRow() const noexcept { return indexInRow_ == row_->CellCount() - 1; }

// An index outside the document's cell styles gives null. A deleted style is replaced by its
// nearest non-deleted ancestor, or null if none remains.
TableCellStyle* TableCell::GetTableCellStyle() const {
  const auto& styles = GetPieceTable()->GetDocumentModel()->TableCellStyles();
  TableCellStyle* style = styleIndex_ >= 0 && styleIndex_ < styles.Count() ? styles[styleIndex_] : nullptr;
  while (style && style->Deleted()) style = style->Parent();
  return style;
}

// The owner holds the address of propertiesIndex_, so edits through the returned wrapper store the
// new index directly in this cell.
TableCellProperties TableCell::Properties() {
  return TableCellProperties(std::make_unique<TableElementPropertiesOwner>(
      GetPieceTable(), &propertiesIndex_, TableElementPropertiesOwner::Kind::Cell, this));
}

// The record comes from the document model's cache by index, and the reference belongs to that
// cache.
const TableCellPropertiesInfo& TableCell::PropertiesInfo() const {
  return TableCellPropertiesTraits::GetCachedItem(*GetPieceTable()->GetDocumentModel(), propertiesIndex_);
}

// A span of zero or below counts as 1, so stored 0 gives 1 and stored 3 gives 3.
int32_t TableCell::GetColumnSpan() const { return std::max(1, PropertiesInfo().generalSettings.columnSpan); }
MergingState TableCell::GetVerticalMerging() const { return PropertiesInfo().generalSettings.verticalMerging; }
MergingState TableCell::GetHorizontalMerging() const { return PropertiesInfo().generalSettings.horizontalMerging; }

// GridBefore plus the spans of the cells before this one. With GridBefore 1 and spans 2,1,3, cell
// 2 starts at 1+3=4. The sum is taken in 64 bits and capped at INT32_MAX.
int32_t TableCell::GetStartColumnIndexConsiderRowGrid() const {
  const int64_t column = static_cast<int64_t>(row_->GetGridBefore()) + row_->GetCellStartColumnAfterGridBefore(indexInRow_);
  return static_cast<int32_t>(std::min<int64_t>(column, INT32_MAX));
}

// The end is inclusive: the cell above with span 3 ends at 4+3-1=6.
int32_t TableCell::GetEndColumnIndexConsiderRowGrid() const {
  return GetStartColumnIndexConsiderRowGrid() + GetColumnSpan() - 1;
}

// Starts from the group's first cell, which is returned alone unless it is a Restart. Otherwise it
// walks down that column, collecting Continue cells that start exactly at the same column. It
// stops at the first row that has none.
std::vector<TableCell*> TableCell::GetVerticalSpanCells() const {
  std::vector<TableCell*> result;
  Table* table = GetTable();
  TableCell* first = table->GetFirstCellInVerticalMergingGroup(const_cast<TableCell*>(this));
  result.push_back(first);
  if (first->GetVerticalMerging() != MergingState::Restart) return result;
  const int32_t column = first->GetStartColumnIndexConsiderRowGrid();
  for (int32_t r = first->row_->GetIndex() + 1; r < table->RowCount(); ++r) {
    TableCell* below = table->GetCell(r, column);
    if (!below || below->GetVerticalMerging() != MergingState::Continue ||
        below->GetStartColumnIndexConsiderRowGrid() != column)
      break;
    result.push_back(below);
  }
  return result;
}

// The paragraph range feeds layout, so this table's cache and those of enclosing tables are
// dropped.
void TableCell::SetStartParagraphIndexCore(ParagraphIndex value) noexcept {
  startParagraphIndex_ = value;
  if (Table* table = GetTable()) table->ResetCachedLayoutInfo();
}

void TableCell::SetEndParagraphIndexCore(ParagraphIndex value) noexcept {
  endParagraphIndex_ = value;
  if (Table* table = GetTable()) table->ResetCachedLayoutInfo();
}

// A new properties record may carry a different span, so the row's column ends must be summed
// again.
void TableCell::SetPropertiesIndexCore(int32_t value) noexcept {
  propertiesIndex_ = value;
  if (row_) row_->ResetCellColumns();
}

// Cell styles take part in conditional formatting, which is reset for every row.
void TableCell::SetStyleIndexCore(int32_t value) noexcept {
  styleIndex_ = value;
  if (Table* table = GetTable()) table->OnPropertiesChanged();
}

// ---- TableRow -----------------------------------------------------------------------------------

TableRow* TableRow::GetPrevious() const noexcept { return table_->GetRow(index_ - 1); }
// Past the last row this yields null through GetRow's range check.
TableRow* TableRow::GetNext() const noexcept { return table_->GetRow(index_ + 1); }
bool TableRow::IsLastRowInTable() const noexcept { return index_ == table_->RowCount() - 1; }

TableRowProperties TableRow::Properties() {
  return TableRowProperties(std::make_unique<TableElementPropertiesOwner>(
      table_->GetPieceTable(), &propertiesIndex_, TableElementPropertiesOwner::Kind::Row, this));
}

const TableRowPropertiesInfo& TableRow::PropertiesInfo() const {
  return TableRowPropertiesTraits::GetCachedItem(*table_->GetDocumentModel(), propertiesIndex_);
}

// The owner is of row kind but writes to tablePropertiesExceptionIndex_, not to the row's own
// properties index.
TableProperties TableRow::TablePropertiesException() {
  return TableProperties(std::make_unique<TableElementPropertiesOwner>(
      table_->GetPieceTable(), &tablePropertiesExceptionIndex_, TableElementPropertiesOwner::Kind::Row, this));
}

const TablePropertiesInfo& TableRow::TablePropertiesExceptionInfo() const {
  return TablePropertiesTraits::GetCachedItem(*table_->GetDocumentModel(), tablePropertiesExceptionIndex_);
}

// The cache counts as current when it has one entry per cell, and ResetCellColumns empties it.
// Spans 2,1,3 give ends 2,3,6.
const std::vector<int32_t>& TableRow::CellColumnEnds() const {
  if (cellColumnEnds_.size() == cells_.size()) return cellColumnEnds_;
  cellColumnEnds_.clear();
  cellColumnEnds_.reserve(cells_.size());
  // Spans come from files; their sum must not overflow whatever they say.
  int64_t column = 0;
  for (const auto& cell : cells_) {
    column = std::min<int64_t>(column + cell->GetColumnSpan(), INT32_MAX);
    cellColumnEnds_.push_back(static_cast<int32_t>(column));
  }
  return cellColumnEnds_;
}

// Index 0 or below starts at 0. Any other index takes the end of the cell before it, and an index
// past the count takes the last end. With ends 2,3,6, index 2 starts at 3.
int32_t TableRow::GetCellStartColumnAfterGridBefore(int32_t index) const {
  if (index <= 0) return 0;
  const std::vector<int32_t>& ends = CellColumnEnds();
  return ends[static_cast<size_t>(std::min(index, CellCount()) - 1)];
}

// With GridBefore 1, GridAfter 2 and ends 2,3,6, the total is 9, capped at INT32_MAX.
int32_t TableRow::GetTotalCellsInRowConsiderGrid() const {
  const std::vector<int32_t>& ends = CellColumnEnds();
  const int64_t total = static_cast<int64_t>(GetGridBefore()) + GetGridAfter() + (ends.empty() ? 0 : ends.back());
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// With GridBefore 1 and ends 2,3,6, column 3 becomes 2. The first end above 2 is 3, at index 1, so
// cell 1 is returned. Column 7 becomes 6, no end exceeds it, and the result is null.
TableCell* TableRow::GetCellByColumnIndex(int32_t columnIndex) const {
  const int64_t column = static_cast<int64_t>(columnIndex) - GetGridBefore();
  if (column < 0) return nullptr;
  // The first cell ending after the column holds it.
  const std::vector<int32_t>& ends = CellColumnEnds();
  const auto it = std::upper_bound(ends.begin(), ends.end(), column);
  return it == ends.end() ? nullptr : cells_[static_cast<size_t>(it - ends.begin())].get();
}

// With ends 2,3,6 and no GridBefore, column 3 matches the end of cell 1, so cell 2 starts there.
// Column 4 matches no end and gives -1. Column 6 would point past the last cell and also gives -1.
int32_t TableRow::GetCellIndexByStartColumn(int32_t columnIndex) const {
  const int64_t column = static_cast<int64_t>(columnIndex) - GetGridBefore();
  if (column < 0 || cells_.empty()) return -1;
  if (column == 0) return 0;
  // The cell starting there follows the one ending there.
  const std::vector<int32_t>& ends = CellColumnEnds();
  const auto it = std::lower_bound(ends.begin(), ends.end(), column);
  if (it == ends.end() || *it != column) return -1;
  const auto index = static_cast<size_t>(it - ends.begin()) + 1;
  return index < cells_.size() ? static_cast<int32_t>(index) : -1;
}

// An out-of-range index is clamped, so the cell goes at the front or back. Every cell from the
// insertion point on is renumbered, because each has moved one place.
void TableRow::InsertCellCore(int32_t index, std::unique_ptr<TableCell> cell) {
  index = std::clamp(index, 0, CellCount());
  cell->row_ = this;
  cells_.insert(cells_.begin() + index, std::move(cell));
  RenumberCells(static_cast<size_t>(index));
  ResetCellColumns();
  if (table_) table_->ResetCachedLayoutInfo();
}

// Ownership goes back to the caller, so a history item can insert the same cell again later.
std::unique_ptr<TableCell> TableRow::RemoveCellCore(int32_t index) {
  auto cell = std::move(cells_[static_cast<size_t>(index)]);
  cells_.erase(cells_.begin() + index);
  RenumberCells(static_cast<size_t>(index));
  ResetCellColumns();
  if (table_) table_->ResetCachedLayoutInfo();
  return cell;
}

// Also resets row_, so cells moved in from another row point at this one.
void TableRow::RenumberCells(size_t from) noexcept {
  for (size_t i = from; i < cells_.size(); ++i) {
    cells_[i]->indexInRow_ = static_cast<int32_t>(i);
    cells_[i]->row_ = this;
  }
}

// ---- Table --------------------------------------------------------------------------------------

Table::Table(PieceTable* pieceTable, TableCell* parentCell, int32_t rowCount, int32_t cellCount)
    : pieceTable_(pieceTable), parentCell_(parentCell) {
  // Needs parentCell_, which the initializer list has already set.
  RecalcNestedLevel();
  // Cells go into a row before the row goes into the table. The new cells have no paragraph range
  // (-1).
  for (int32_t r = 0; r < rowCount; ++r) {
    auto row = std::make_unique<TableRow>(this);
    for (int32_t c = 0; c < cellCount; ++c) row->InsertCellCore(c, std::make_unique<TableCell>(row.get()));
    InsertRowCore(r, std::move(row));
  }
}

DocumentModel* Table::GetDocumentModel() const noexcept { return pieceTable_->GetDocumentModel(); }

// A top-level table is level 0, and a table in a cell of a level-1 table is level 2. The parent's
// stored level is read, not recomputed, so the parent must be current first.
void Table::RecalcNestedLevel() noexcept {
  nestedLevel_ = parentCell_ && parentCell_->GetTable() ? parentCell_->GetTable()->GetNestedLevel() + 1 : 0;
}

void Table::SetParentCellCore(TableCell* cell) noexcept {
  // The old parent's table measured this one as its content, and so will the new one's.
  ResetCachedLayoutInfo();
  parentCell_ = cell;
  RecalcNestedLevel();
}

// The first row that has cells gives the start, or -1 when no row has any.
ParagraphIndex Table::GetStartParagraphIndex() const noexcept {
  for (const auto& row : rows_)
    if (!row->Cells().empty()) return row->GetStartParagraphIndex();
  return -1;
}

// Searched from the last row back, for the same reason.
ParagraphIndex Table::GetEndParagraphIndex() const noexcept {
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
    if (!(*it)->Cells().empty()) return (*it)->GetEndParagraphIndex();
  return -1;
}

TableStyle* Table::GetTableStyle() const {
  const auto& styles = GetDocumentModel()->TableStyles();
  TableStyle* style = styleIndex_ >= 0 && styleIndex_ < styles.Count() ? styles[styleIndex_] : nullptr;
  // A table whose style was deleted looks as the style's parent made it look: its children took
  // their properties from it the same way.
  while (style && style->Deleted()) style = style->Parent();
  return style;
}

TableProperties Table::Properties() {
  return TableProperties(std::make_unique<TableElementPropertiesOwner>(
      pieceTable_, &propertiesIndex_, TableElementPropertiesOwner::Kind::Table, this));
}

const TablePropertiesInfo& Table::PropertiesInfo() const {
  return TablePropertiesTraits::GetCachedItem(*GetDocumentModel(), propertiesIndex_);
}

// Null when the row index is out of range.
TableCell* Table::GetCell(int32_t rowIndex, int32_t columnIndex) const {
  TableRow* row = GetRow(rowIndex);
  return row ? row->GetCellByColumnIndex(columnIndex) : nullptr;
}

// Walks up the cell's start column and stops at the first cell that is not a Continue, normally
// its Restart. If a row has no cell at that column, the last Continue cell found so far is
// returned.
TableCell* Table::GetFirstCellInVerticalMergingGroup(TableCell* cell) const {
  if (!cell || cell->GetVerticalMerging() != MergingState::Continue) return cell;
  const int32_t column = cell->GetStartColumnIndexConsiderRowGrid();
  TableCell* first = cell;
  for (int32_t r = cell->GetRow()->GetIndex() - 1; r >= 0; --r) {
    TableCell* above = GetCell(r, column);
    if (!above) break;
    first = above;
    if (above->GetVerticalMerging() != MergingState::Continue) break;
  }
  return first;
}

// 0 for a table with no rows.
int32_t Table::GetMaxColumnCount() const {
  int32_t result = 0;
  for (const auto& row : rows_) result = std::max(result, row->GetTotalCellsInRowConsiderGrid());
  return result;
}

// The index is clamped like a cell insert. The rows after it are renumbered, and their conditional
// formatting is reset.
void Table::InsertRowCore(int32_t index, std::unique_ptr<TableRow> row) {
  index = std::clamp(index, 0, RowCount());
  row->table_ = this;
  rows_.insert(rows_.begin() + index, std::move(row));
  RenumberRows(static_cast<size_t>(index));
  // The row before may have been the last one.
  ResetConditionalFormatting(std::max(0, index - 1));
}

// When the last row is removed, ResetConditionalFormatting pulls the index back to the new last
// row, whose kind may now change.
std::unique_ptr<TableRow> Table::RemoveRowCore(int32_t index) {
  auto row = std::move(rows_[static_cast<size_t>(index)]);
  rows_.erase(rows_.begin() + index);
  RenumberRows(static_cast<size_t>(index));
  ResetConditionalFormatting(index);
  return row;
}

// Also resets table_, for rows moved in from another table.
void Table::RenumberRows(size_t from) noexcept {
  for (size_t i = from; i < rows_.size(); ++i) {
    rows_[i]->index_ = static_cast<int32_t>(i);
    rows_[i]->table_ = this;
  }
}

void Table::SetStyleIndexCore(int32_t value) noexcept {
  styleIndex_ = value;
  OnPropertiesChanged();
}

// Any property or style may change the kind of every row, so the reset starts at row 0.
void Table::OnPropertiesChanged() { ResetConditionalFormatting(0); }

// Walks up through each parent cell's table until it reaches a top-level table.
void Table::ResetCachedLayoutInfo() noexcept {
  for (Table* table = this; table; table = table->parentCell_ ? table->parentCell_->GetTable() : nullptr)
    table->cachedTableLayoutInfo_.reset();
}

void Table::ResetConditionalFormatting(int32_t rowIndex) {
  // Every caller changed the table's rows, cells or properties: its grid no longer holds.
  ResetCachedLayoutInfo();
  // An index past the end is pulled back to the last row. An empty table then gets -1 and stops
  // after the layout reset.
  if (rowIndex >= RowCount()) rowIndex = RowCount() - 1;
  if (rowIndex < 0) return;
  // first takes the first cell start that is not -1, and last takes the largest cell end, giving
  // one paragraph range to refresh.
  ParagraphIndex first = -1, last = -1;
  for (int32_t r = rowIndex; r < RowCount(); ++r) {
    TableRow* row = rows_[static_cast<size_t>(r)].get();
    row->ResetConditionalType();
    for (const auto& cell : row->Cells()) {
      cell->ResetConditionalType();
      if (first < 0) first = cell->GetStartParagraphIndex();
      last = std::max(last, cell->GetEndParagraphIndex());
    }
  }
  // Paragraphs and runs in the cells take formatting from the table style.
  if (index_ >= 0 && first >= 0) pieceTable_->ResetMergedFormattingCaches(first, last);
}

// Returns the first problem found. Rows and cells must point back to their owner with the right
// index, and no row may be empty. Each cell must cover at least one paragraph, directly after the
// cell before it, across row boundaries too: a cell ending at paragraph 4 must be followed by one
// starting at 5.
std::string Table::CheckIntegrity() const {
  ParagraphIndex expected = -1;
  for (int32_t r = 0; r < RowCount(); ++r) {
    const TableRow* row = rows_[static_cast<size_t>(r)].get();
    if (row->GetTable() != this || row->GetIndex() != r) return "row " + std::to_string(r) + " has a wrong owner or index";
    if (row->Cells().empty()) return "row " + std::to_string(r) + " has no cells";
    for (int32_t c = 0; c < row->CellCount(); ++c) {
      const TableCell* cell = row->GetCell(c);
      const std::string where = "cell " + std::to_string(r) + "," + std::to_string(c);
      if (cell->GetRow() != row || cell->GetIndexInRow() != c) return where + " has a wrong owner or index";
      if (cell->GetStartParagraphIndex() < 0 || cell->GetStartParagraphIndex() > cell->GetEndParagraphIndex())
        return where + " covers no paragraph";
      if (expected >= 0 && cell->GetStartParagraphIndex() != expected)
        return where + " does not follow the cell before it";
      expected = cell->GetEndParagraphIndex() + 1;
      if (cell->GetColumnSpan() < 1) return where + " has a span below 1";
    }
  }
  return {};
}

// ---- TableCollection ----------------------------------------------------------------------------

int32_t TableCollection::Add(std::unique_ptr<Table> table) {
  // upper_bound on the pair (start, level) puts an outer table before tables nested in it at the
  // same paragraph. A table equal to existing ones goes after them. Only the positions from the
  // insertion point on are renumbered.
  const ParagraphIndex start = table->GetStartParagraphIndex();
  const int32_t level = table->GetNestedLevel();
  auto it = std::upper_bound(tables_.begin(), tables_.end(), std::make_pair(start, level),
                             [](const std::pair<ParagraphIndex, int32_t>& key, const std::unique_ptr<Table>& t) {
                               const ParagraphIndex s = t->GetStartParagraphIndex();
                               return key.first < s || (key.first == s && key.second < t->GetNestedLevel());
                             });
  const auto index = static_cast<size_t>(it - tables_.begin());
  tables_.insert(it, std::move(table));
  Renumber(index);
  return static_cast<int32_t>(index);
}

std::unique_ptr<Table> TableCollection::Remove(Table* table) {
  // The table's own index finds it at once; the search is a safety net for a stale index.
  const int32_t known = table ? table->GetIndex() : -1;
  auto it = known >= 0 && known < Count() && tables_[static_cast<size_t>(known)].get() == table
                ? tables_.begin() + known
                : std::find_if(tables_.begin(), tables_.end(), [&](const auto& t) { return t.get() == table; });
  // An unknown or null table leaves the collection unchanged and yields null.
  if (it == tables_.end()) return nullptr;
  const auto index = static_cast<size_t>(it - tables_.begin());
  auto result = std::move(*it);
  tables_.erase(it);
  // -1 marks a table that is no longer in the collection.
  result->SetIndexCore(-1);
  Renumber(index);
  return result;
}

void TableCollection::Sort() {
  // A stable sort keeps tables with equal start and level in their present order.
  std::stable_sort(tables_.begin(), tables_.end(), [](const auto& a, const auto& b) {
    const ParagraphIndex sa = a->GetStartParagraphIndex();
    const ParagraphIndex sb = b->GetStartParagraphIndex();
    return sa < sb || (sa == sb && a->GetNestedLevel() < b->GetNestedLevel());
  });
  Renumber(0);
}

void TableCollection::Renumber(size_t from) noexcept {
  // Writes each table's position into it, so Remove can use that position as a shortcut.
  for (size_t i = from; i < tables_.size(); ++i) tables_[i]->SetIndexCore(static_cast<int32_t>(i));
}

}  // namespace zeda
