// Keeping a table's vertical merges, rows and grid consistent. Every step goes through the property
// objects or the piece table's operations, so it is recorded and undone with the operation that
// called it.
#include <algorithm>
#include <climits>
#include <set>

#include "model/document/DocumentModel.h"
#include "model/history/History.h"
#include "model/tables/Table.h"
#include "model/tables/TableOperationsUtil.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

void SetMerging(TableCell* cell, MergingState state) {
  if (cell->GetVerticalMerging() != state) cell->Properties().SetVerticalMerging(state);
}

bool IsContinue(const TableCell* cell) { return cell && cell->GetVerticalMerging() == MergingState::Continue; }

// One update and one transaction per normalization, so that each is undone as a whole when called
// on its own.
struct Step {
  explicit Step(Table& table)
      : update(*table.GetDocumentModel()), transaction(table.GetDocumentModel()->History()) {}
  DocumentModelUpdateScope update;
  HistoryTransaction transaction;
};

// Structure notifications go out even while a document is being loaded.
class ForceStructureNotifications {
 public:
  explicit ForceStructureNotifications(DocumentModel& model) : model_(model), saved_(model.ForceNotifyStructureChanged()) {
    model_.SetForceNotifyStructureChanged(true);
  }
  ~ForceStructureNotifications() { model_.SetForceNotifyStructureChanged(saved_); }
  ForceStructureNotifications(const ForceStructureNotifications&) = delete;
  ForceStructureNotifications& operator=(const ForceStructureNotifications&) = delete;

 private:
  DocumentModel& model_;
  bool saved_;
};

}  // namespace

void Table::Normalize(bool fixLastRow) {
  Step step(*this);
  RemoveInvalidVerticalSpans(fixLastRow);
  RemoveVerticalSpanFromLastRowCells();
}

void Table::RemoveInvalidVerticalSpans(bool fixLastRow) {
  if (rows_.empty()) return;
  Step step(*this);
  if (RowCount() == 1) {
    for (const auto& cell : rows_.front()->Cells())
      if (IsContinue(cell.get())) SetMerging(cell.get(), MergingState::None);
    return;
  }
  // Top down: a cell is judged by the cell above as already mended.
  for (int32_t r = fixLastRow ? RowCount() - 1 : 0; r < RowCount(); ++r) {
    for (const auto& owned : rows_[static_cast<size_t>(r)]->Cells()) {
      TableCell* cell = owned.get();
      const int32_t column = cell->GetStartColumnIndexConsiderRowGrid();
      const TableCell* below = GetCell(r + 1, column);
      switch (cell->GetVerticalMerging()) {
        case MergingState::Restart:
          if (!IsContinue(below)) SetMerging(cell, MergingState::None);
          break;
        case MergingState::Continue: {
          if (r == 0) {
            SetMerging(cell, MergingState::None);
            break;
          }
          const TableCell* above = GetCell(r - 1, column);
          if (!above || above->GetVerticalMerging() == MergingState::None)
            SetMerging(cell, IsContinue(below) ? MergingState::Restart : MergingState::None);
          break;
        }
        case MergingState::None:
          break;
      }
    }
  }
}

void Table::RemoveVerticalSpanFromLastRowCells() {
  if (rows_.empty()) return;
  Step step(*this);
  for (const auto& cell : rows_.back()->Cells())
    if (cell->GetVerticalMerging() == MergingState::Restart) SetMerging(cell.get(), MergingState::None);
}

void Table::NormalizeTableCellVerticalMerging() {
  if (rows_.empty()) return;
  Step step(*this);
  for (const auto& owned : rows_.front()->Cells()) {
    TableCell* cell = owned.get();
    if (cell->GetVerticalMerging() != MergingState::Continue) continue;
    const TableCell* below = GetCell(1, cell->GetStartColumnIndexConsiderRowGrid());
    SetMerging(cell, IsContinue(below) ? MergingState::Restart : MergingState::None);
  }
  RemoveVerticalSpanFromLastRowCells();
}

void Table::NormalizeRows() {
  if (RowCount() < 2) return;
  Step step(*this);
  DocumentModel& model = *GetDocumentModel();
  const auto onlyContinued = [&](int32_t r) {
    const TableRow* row = GetRow(r);
    return std::all_of(row->Cells().begin(), row->Cells().end(), [](const auto& cell) { return IsContinue(cell.get()); });
  };
  // Row 0 has no row above to take its height; a Continue there is mended by RemoveInvalidVerticalSpans.
  bool removed = false;
  for (int32_t last = RowCount() - 1; last >= 1; --last) {
    if (!onlyContinued(last)) continue;
    // Such rows next to each other go in one deletion: deleting a merge of thousands of rows one
    // row at a time rebuilt the piece table's cell index for every row.
    int32_t first = last;
    while (first > 1 && onlyContinued(first - 1)) --first;
    ForceStructureNotifications force(model);
    // From the bottom up, each row's fixed height goes to the row above it, the last to the row
    // above the run.
    for (int32_t r = last; r >= first; --r) {
      const HeightUnitInfo height = GetRow(r)->GetHeight();
      if (height.type == HeightUnitType::Auto) continue;
      TableRow* above = GetRow(r - 1);
      const HeightUnitInfo aboveHeight = above->GetHeight();
      // An automatic height has no value to add to: the merged rows keep at least the removed one's.
      const int64_t total = static_cast<int64_t>(aboveHeight.value) + height.value;
      HeightUnitInfo sum = aboveHeight.type == HeightUnitType::Auto
                               ? height
                               : HeightUnitInfo{aboveHeight.type, static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX))};
      above->Properties().SetHeight(sum);
    }
    pieceTable_->DeleteTableRowsWithContent(this, first, last);
    removed = true;
    last = first;
  }
  // A merge that only the removed rows continued now starts nothing: left as it is, it would claim
  // the next row's cells the moment that row is edited or the table is saved and read again.
  if (removed) RemoveInvalidVerticalSpans();
}

void Table::NormalizeTableGrid() {
  if (rows_.empty()) return;
  Step step(*this);
  const int32_t columns = GetMaxColumnCount();
  for (const auto& row : rows_) {
    const int32_t missing = columns - row->GetTotalCellsInRowConsiderGrid();
    if (missing > 0) row->Properties().SetGridAfter(row->GetGridAfter() + missing);
  }
}

// The grid intervals here are taken from the rows' column boundaries: the layout's merge of the
// rows' intervals ends an interval wherever some row has a boundary, and widths only decide how wide
// each interval is, so the boundaries are all a span needs. This also holds for automatic and
// percentage widths, which have no position of their own.
void Table::NormalizeCellColumnSpans() {
  if (rows_.empty()) return;
  Step step(*this);
  int32_t commonBefore = INT32_MAX, commonAfter = INT32_MAX;
  for (const auto& row : rows_) {
    commonBefore = std::min(commonBefore, row->GetGridBefore());
    commonAfter = std::min(commonAfter, row->GetGridAfter());
  }
  for (const auto& row : rows_) {
    if (commonBefore == 0 && commonAfter == 0) break;
    TableRowProperties properties = row->Properties();
    properties.BeginUpdate();
    const int32_t before = row->GetGridBefore();
    const int32_t after = row->GetGridAfter();
    if (commonBefore > 0) {
      properties.SetGridBefore(before - commonBefore);
      if (before == commonBefore && row->GetWidthBefore() != WidthUnitInfo{})
        properties.SetWidthBefore(WidthUnitInfo{});
    }
    if (commonAfter > 0) {
      properties.SetGridAfter(after - commonAfter);
      if (after == commonAfter && row->GetWidthAfter() != WidthUnitInfo{}) properties.SetWidthAfter(WidthUnitInfo{});
    }
    properties.EndUpdate();
  }

  std::set<int32_t> boundaries{0};
  for (const auto& row : rows_) {
    int32_t column = row->GetGridBefore();
    boundaries.insert(column);
    for (const auto& cell : row->Cells()) boundaries.insert(column += cell->GetColumnSpan());
    boundaries.insert(column + row->GetGridAfter());
  }
  const std::vector<int32_t> sorted(boundaries.begin(), boundaries.end());
  auto intervalIndex = [&](int32_t column) {
    return static_cast<int32_t>(std::lower_bound(sorted.begin(), sorted.end(), column) - sorted.begin());
  };
  if (static_cast<int32_t>(sorted.size()) - 1 == sorted.back()) return;  // every column is an interval

  for (const auto& row : rows_) {
    const int32_t before = row->GetGridBefore();
    int32_t column = before;
    // Re-expressed from the old columns, before any span of the row changes.
    std::vector<int32_t> spans;
    for (const auto& cell : row->Cells()) {
      const int32_t end = column + cell->GetColumnSpan();
      spans.push_back(intervalIndex(end) - intervalIndex(column));
      column = end;
    }
    const int32_t after = row->GetGridAfter();
    const int32_t newAfter = intervalIndex(column + after) - intervalIndex(column);
    const int32_t newBefore = intervalIndex(before);
    if (newBefore != before || newAfter != after) {
      TableRowProperties properties = row->Properties();
      properties.BeginUpdate();
      if (newBefore != before) properties.SetGridBefore(newBefore);
      if (newAfter != after) properties.SetGridAfter(newAfter);
      properties.EndUpdate();
    }
    for (int32_t i = 0; i < row->CellCount(); ++i) {
      TableCell* cell = row->GetCell(i);
      if (cell->GetColumnSpan() != spans[static_cast<size_t>(i)])
        cell->Properties().SetColumnSpan(spans[static_cast<size_t>(i)]);
    }
  }
}

namespace {

// Gives every cell, and the grid-before and grid-after columns of every row, the sum of the widths
// of the grid columns it covers.
template <typename WidthOf>
void ApplyColumnWidths(Table& table, WidthOf&& widthOf) {
  for (const auto& row : table.Rows()) {
    const int32_t before = row->GetGridBefore();
    const int32_t after = row->GetGridAfter();
    const int32_t total = row->GetTotalCellsInRowConsiderGrid();
    if (before > 0 || after > 0) {
      TableRowProperties properties = row->Properties();
      properties.BeginUpdate();
      if (before > 0) properties.SetWidthBefore(widthOf(0, before, false));
      if (after > 0) properties.SetWidthAfter(widthOf(total - after, after, true));
      properties.EndUpdate();
    }
    int32_t column = before;
    for (const auto& cell : row->Cells()) {
      const int32_t span = cell->GetColumnSpan();
      cell->Properties().SetPreferredWidth(widthOf(column, span, after == 0 && cell->IsLastCellInRow()));
      column += span;
    }
  }
}

}  // namespace

// Equal absolute columns: over the table's own absolute width, else the widest row's absolute
// widths, else an inch per column.
void Table::SetAllColumnsWidthsToFixedColumnWidths() {
  const int32_t columns = GetMaxColumnCount();
  if (columns <= 0) return;
  Step step(*this);
  int32_t total = 0;
  const WidthUnitInfo own = GetPreferredWidth();
  if (own.type == WidthUnitType::ModelUnits && own.value > 0) {
    total = own.value;
  } else {
    for (const auto& row : rows_) {
      int64_t sum = 0;
      for (const auto& cell : row->Cells()) sum += ModelUnitsOrZero(cell->GetPreferredWidth());
      total = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(total, sum), INT32_MAX));
    }
  }
  if (total <= 0) total = 1440 * columns;
  const std::vector<int32_t> widths = DistributeWidth(total, columns);
  ApplyColumnWidths(*this, [&](int32_t first, int32_t span, bool) {
    int64_t sum = 0;
    for (int32_t c = first; c < first + span && c < columns; ++c) sum += widths[static_cast<size_t>(c)];
    return WidthUnitInfo::Model(static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
  });
  Properties().SetPreferredWidth(WidthUnitInfo::AutoWidth());
}

// The table takes the whole width and every grid column an equal share of it; the last cell of a
// row takes what the division leaves over.
void Table::DistributeHundredPercentToAllColumns() {
  const int32_t columns = GetMaxColumnCount();
  if (columns <= 0) return;
  Step step(*this);
  const int32_t share = std::max(5000 / columns, 1);
  ApplyColumnWidths(*this, [&](int32_t, int32_t span, bool last) {
    return WidthUnitInfo::Percent50(share * span + (last ? 5000 % columns : 0));
  });
  Properties().SetPreferredWidth(WidthUnitInfo::Percent50(5000));
}

}  // namespace zeda
