// Inserting and deleting rows, columns and cells.
#include "model/core/Exceptions.h"
#include "model/tables/Table.h"
#include "model/text/PieceTable.h"

namespace zeda {

TableRow* PieceTable::InsertTableRowAbove(TableRow*) { throw InternalException("InsertTableRowAbove"); }
TableRow* PieceTable::InsertTableRowBelow(TableRow*) { throw InternalException("InsertTableRowBelow"); }
void PieceTable::InsertColumnToTheLeft(TableCell*) { throw InternalException("InsertColumnToTheLeft"); }
void PieceTable::InsertColumnToTheRight(TableCell*) { throw InternalException("InsertColumnToTheRight"); }
void PieceTable::InsertTableCellToTheLeft(TableCell*) { throw InternalException("InsertTableCellToTheLeft"); }
void PieceTable::InsertTableCellToTheRight(TableCell*) { throw InternalException("InsertTableCellToTheRight"); }
void PieceTable::InsertTableCellWithShiftToTheDown(TableCell*) { throw InternalException("InsertTableCellWithShiftToTheDown"); }
void PieceTable::DeleteTableColumns(const std::vector<TableCell*>&) { throw InternalException("DeleteTableColumns"); }
void PieceTable::DeleteTableCellWithContent(TableCell*) { throw InternalException("DeleteTableCellWithContent"); }
void PieceTable::DeleteTableCellsWithShiftToTheUp(const std::vector<TableCell*>&) {
  throw InternalException("DeleteTableCellsWithShiftToTheUp");
}
void PieceTable::DeleteTableCellWithNestedTables(TableCell*) { throw InternalException("DeleteTableCellWithNestedTables"); }

}  // namespace zeda
