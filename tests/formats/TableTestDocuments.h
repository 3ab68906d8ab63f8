// Documents with tables, built as the readers build them: the paragraphs first, then each table
// laid over paragraph ranges without history.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "model/document/DocumentModel.h"
#include "model/tables/Table.h"
#include "model/tables/TableCellsManager.h"
#include "model/text/PieceTable.h"

namespace zeda::tabletest {

// Each row's cells as first..last paragraph; rows may have different numbers of cells.
using CellRanges = std::vector<std::vector<std::pair<ParagraphIndex, ParagraphIndex>>>;

inline Table* AddTable(PieceTable* pt, const CellRanges& rows) {
  auto table = std::make_unique<Table>(pt, nullptr, static_cast<int32_t>(rows.size()), 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    TableRow* row = table->GetRow(static_cast<int32_t>(r));
    for (size_t c = 0; c < rows[r].size(); ++c) {
      auto cell = std::make_unique<TableCell>(row);
      cell->SetStartParagraphIndexCore(rows[r][c].first);
      cell->SetEndParagraphIndexCore(rows[r][c].second);
      row->InsertCellCore(static_cast<int32_t>(c), std::move(cell));
    }
  }
  Table* raw = table.get();
  pt->MyTables().CreateTableCore(std::move(table));
  return raw;
}

// A 2x2 table whose top right cell holds a 1x2 table before its own paragraph "B1":
//   0 A1 | 1 x, 2 y (nested), 3 B1
//   4 A2 | 5 B2
// and the paragraph "after" (6) outside.
struct NestedTableDocument {
  DocumentModel model;
  PieceTable* pt = model.MainPieceTable();
  Table* outer = nullptr;
  Table* nested = nullptr;

  NestedTableDocument() {
    pt->InsertPlainText(0, u"A1\rx\ry\rB1\rA2\rB2\rafter");
    outer = AddTable(pt, {{{0, 0}, {1, 3}}, {{4, 4}, {5, 5}}});
    nested = AddTable(pt, {{{1, 1}, {2, 2}}});
  }
};

}  // namespace zeda::tabletest
