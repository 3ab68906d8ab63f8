// Merging and splitting cells, splitting and joining tables.
#include "model/core/Exceptions.h"
#include "model/tables/Table.h"
#include "model/text/PieceTable.h"

namespace zeda {

void PieceTable::MergeTableCellsHorizontally(TableCell*, int32_t) { throw InternalException("MergeTableCellsHorizontally"); }
void PieceTable::MergeTableCellsVertically(TableCell*, int32_t) { throw InternalException("MergeTableCellsVertically"); }
void PieceTable::SplitTableCellsHorizontally(TableCell*, int32_t) { throw InternalException("SplitTableCellsHorizontally"); }
void PieceTable::SplitTableCellsVertically(TableCell*, int32_t, int32_t) {
  throw InternalException("SplitTableCellsVertically");
}
void PieceTable::SplitTable(int32_t, int32_t) { throw InternalException("SplitTable"); }
void PieceTable::JoinTables(Table*, Table*) { throw InternalException("JoinTables"); }

}  // namespace zeda
