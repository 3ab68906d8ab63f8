// Tables in the flow of rows: when the row formatter reaches a paragraph in a table cell, the
// tables controller places the table, gives each cell a column of its own for its paragraphs, finds
// every table row's height from its cells, and continues a table that does not fit in the next
// column or page. Nested tables each have a state on a stack, outermost first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "layout/LayoutTree.h"
#include "layout/RowFormatter.h"

namespace zeda {
class DocumentModel;
class PieceTable;
class Table;
class TableCell;
}  // namespace zeda

namespace zeda::layout {

class BoxMeasurer;
class TablesControllerTableState;

class TablesController final : public IColumnHost {
 public:
  TablesController(DocumentModel& model, PieceTable& pieceTable, BoxMeasurer& measurer, IColumnHost& parent);
  ~TablesController() override;

  // Before each paragraph: enters, changes or leaves cells and tables. `rowTop` is where the next
  // row would start; the answer is where it starts now, when that changed.
  std::optional<int32_t> BeginParagraph(ParagraphIndex paragraphIndex, int32_t rowTop);
  // Whether the paragraph's rows are not laid out: it lies in a cell that continues a vertical
  // merge, whose room belongs to the merge's first cell.
  bool IsParagraphSkipped() const noexcept { return skipParagraph_; }
  // After the story's last paragraph: every table is left; where the next row would start.
  std::optional<int32_t> EndStory();
  bool GetIsInsideTable() const noexcept { return !states_.empty(); }
  // After a rollback: the paragraph to format again.
  ParagraphIndex TakeRestartParagraph() noexcept {
    const ParagraphIndex p = restartParagraph_;
    restartParagraph_ = -1;
    return p;
  }
  void Reset();

  // IColumnHost: the current cell's column inside a table, the parent's outside.
  Column& CurrentColumn() override;
  Column& GetNextColumn() override;
  Column& GetNextPageColumn() override;
  bool SupportsBreaks() const override;
  bool IsMainStory() const override { return parent_.IsMainStory(); }
  std::u16string GetLayoutDependentText(RunIndex runIndex) override { return parent_.GetLayoutDependentText(runIndex); }
  bool CanFitRow(const Column& column, int32_t rowTop, int32_t rowHeight) const override;
  int32_t ColumnBottomLimit(const Column& column) const override;
  void OnRowEnded(const Row& row) override { parent_.OnRowEnded(row); }
  bool RollbackToStartOfTableRow() override;

 private:
  // Leaves the innermost table; the top below it.
  int32_t LeaveCurrentTable();

  DocumentModel& model_;
  PieceTable& pieceTable_;
  BoxMeasurer& measurer_;
  IColumnHost& parent_;
  std::vector<std::unique_ptr<TablesControllerTableState>> states_;
  // The column hosts nested tables see: the enclosing table's current cell.
  std::vector<std::unique_ptr<IColumnHost>> hosts_;
  bool skipParagraph_ = false;
  ParagraphIndex restartParagraph_ = -1;
};

// The bottom of what a column holds: its last row or table, whichever ends lower.
int32_t ColumnContentBottom(const Column& column);
// Moves a column's rows and tables, with the content of their cells, down by dy.
void ShiftColumnContent(Column& column, int32_t dy);
// Moves them across by dx and down by dy.
void MoveColumnContent(Column& column, int32_t dx, int32_t dy);
// Deep copies of a table part and of a cell, with what their cells hold.
std::unique_ptr<TableViewInfo> CloneTableView(const TableViewInfo& table);
std::unique_ptr<TableCellViewInfo> CloneCellView(const TableCellViewInfo& cell);

}  // namespace zeda::layout
