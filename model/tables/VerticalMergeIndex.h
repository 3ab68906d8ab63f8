// The first cell of every vertical merge of a table, found for all its cells in one pass.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace zeda {

class Table;
class TableCell;

// Answers Table::GetFirstCellInVerticalMergingGroup for every cell of a table at once. That walk
// climbs the whole merge from the cell it is asked about; asked for each cell of a merge it costs
// the square of the merge's height (a merge down a table of 20,000 rows took seconds to lay out).
// Here each walk stops where an earlier one passed, so the index costs one look-up per continuing
// cell. It describes the table as it was when made: any change to the table's cells, spans or
// merges calls for a new one.
class VerticalMergeIndex {
 public:
  explicit VerticalMergeIndex(const Table& table);
  // The merge's first cell for a continuing cell, the cell itself for any other.
  TableCell* FirstCell(TableCell* cell) const;

 private:
  // The first cell a continuing cell in row `rowIndex` belongs to when its merge is followed up
  // the grid column `column`.
  TableCell* WalkUp(int32_t rowIndex, int32_t column);

  const Table& table_;
  // Per (row, column): the merge's first cell seen from a continuing cell there.
  std::unordered_map<uint64_t, TableCell*> walks_;
  std::unordered_map<const TableCell*, TableCell*> firstCells_;
};

}  // namespace zeda
