#include "model/tables/VerticalMergeIndex.h"

#include <vector>

#include "model/tables/Table.h"

namespace zeda {

namespace {

uint64_t Key(int32_t rowIndex, int32_t column) noexcept {
  return (static_cast<uint64_t>(static_cast<uint32_t>(rowIndex)) << 32) | static_cast<uint32_t>(column);
}

bool IsContinue(const TableCell* cell) noexcept { return cell->GetVerticalMerging() == MergingState::Continue; }

}  // namespace

VerticalMergeIndex::VerticalMergeIndex(const Table& table) : table_(table) {
  // Top down, so that each walk up ends on the row above, where the walk of the cell there ended.
  for (const auto& row : table.Rows())
    for (const auto& cell : row->Cells())
      if (IsContinue(cell.get()))
        firstCells_[cell.get()] = WalkUp(row->GetIndex(), cell->GetStartColumnIndexConsiderRowGrid());
  walks_.clear();
}

TableCell* VerticalMergeIndex::FirstCell(TableCell* cell) const {
  const auto it = firstCells_.find(cell);
  return it == firstCells_.end() ? cell : it->second;
}

// The same climb as Table::GetFirstCellInVerticalMergingGroup: up the column through continuing
// cells to the first cell that is not one, or to the highest continuing cell when a row above has
// no cell in the column.
TableCell* VerticalMergeIndex::WalkUp(int32_t rowIndex, int32_t column) {
  std::vector<int32_t> pending;
  TableCell* first = nullptr;
  for (int32_t r = rowIndex;; --r) {
    if (const auto known = walks_.find(Key(r, column)); known != walks_.end()) {
      first = known->second;
      break;
    }
    pending.push_back(r);
    TableCell* above = table_.GetCell(r - 1, column);
    if (!above) {
      first = table_.GetCell(r, column);
      break;
    }
    if (!IsContinue(above)) {
      first = above;
      break;
    }
  }
  for (int32_t r : pending) walks_[Key(r, column)] = first;
  return first;
}

}  // namespace zeda
