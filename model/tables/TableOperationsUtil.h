// Shared steps and checks of the table operations.
#pragma once

#include <cstdint>
#include <vector>

#include "model/core/Types.h"

namespace zeda {

class PieceTable;
class Table;
class TableRow;
class TableCell;

// Argument errors (naming `name`) for null objects and objects of another piece table or no
// longer in their table.
void CheckTable(const PieceTable& pieceTable, const Table* table, const char* name);
void CheckRow(const PieceTable& pieceTable, const TableRow* row, const char* name);
void CheckCell(const PieceTable& pieceTable, const TableCell* cell, const char* name);

// `width` over `columnCount` columns: each takes the rest's share, the remainder going to the
// later columns (1000 over 3: 333, 333, 334); never below 1.
std::vector<int32_t> DistributeWidth(int32_t width, int32_t columnCount);

// Removes, innermost first, every table nested at least that deep lying within [first, last].
void DeleteNestedTables(PieceTable& pieceTable, ParagraphIndex first, ParagraphIndex last, int32_t lowestNestingLevel);
// Deletes whole paragraphs [first, last] with their content (fields included), no longer in a table.
void DeleteParagraphsWithContent(PieceTable& pieceTable, ParagraphIndex first, ParagraphIndex last);

}  // namespace zeda
