// Tables over the paragraphs of a piece table: a table is rows of cells, and each cell is a range of
// consecutive paragraphs. Tables, rows and cells are never freed while the history may bring them
// back, so history items, property owners and the cells index keep plain pointers to them.
//
// Structure is changed only through the table history items (TableHistoryItems.h) and the piece
// table's table operations; the *Core methods here are what those items call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/core/Types.h"
#include "model/tables/TableProperties.h"

namespace zeda {

class PieceTable;
class DocumentModel;
class Table;
class TableRow;
class TableStyle;
class TableCellStyle;
struct MergedParagraphProperties;
struct MergedCharacterProperties;

// What the layout keeps about a table between layouts (its grid); the model only owns and drops it.
class TableLayoutInfoBase {
 public:
  virtual ~TableLayoutInfoBase() = default;
};

class TableCell {
 public:
  explicit TableCell(TableRow* row) noexcept : row_(row) {}
  TableCell(const TableCell&) = delete;
  TableCell& operator=(const TableCell&) = delete;

  TableRow* GetRow() const noexcept { return row_; }
  Table* GetTable() const noexcept;
  PieceTable* GetPieceTable() const noexcept;
  int32_t GetIndexInRow() const noexcept { return indexInRow_; }
  TableCell* GetPreviousCellInRow() const noexcept;
  TableCell* GetNextCellInRow() const noexcept;
  bool IsFirstCellInRow() const noexcept { return indexInRow_ == 0; }
  bool IsLastCellInRow() const noexcept;

  ParagraphIndex GetStartParagraphIndex() const noexcept { return startParagraphIndex_; }
  ParagraphIndex GetEndParagraphIndex() const noexcept { return endParagraphIndex_; }
  bool ContainsParagraph(ParagraphIndex index) const noexcept {
    return index >= startParagraphIndex_ && index <= endParagraphIndex_;
  }
  int32_t GetParagraphCount() const noexcept { return endParagraphIndex_ - startParagraphIndex_ + 1; }

  int32_t GetStyleIndex() const noexcept { return styleIndex_; }
  TableCellStyle* GetTableCellStyle() const;
  TableCellProperties Properties();
  const TableCellPropertiesInfo& PropertiesInfo() const;
  int32_t PropertiesIndex() const noexcept { return propertiesIndex_; }

  // Always the cell's own: these have no use flag.
  int32_t GetColumnSpan() const;
  MergingState GetVerticalMerging() const;
  MergingState GetHorizontalMerging() const;

  // Grid columns: the first cell of a row starts at GridBefore, each covers its span.
  int32_t GetStartColumnIndexConsiderRowGrid() const;
  int32_t GetEndColumnIndexConsiderRowGrid() const;
  // The cells of the vertical merge group this cell starts or belongs to, from its first cell down.
  std::vector<TableCell*> GetVerticalSpanCells() const;

  // --- Resolved values (TableResolution.cpp) ---------------------------------------------------
  WidthUnitInfo GetPreferredWidth() const;
  zeda::VerticalAlignment GetVerticalAlignment() const;
  zeda::TextDirection GetTextDirection() const;
  bool GetNoWrap() const;
  bool GetFitText() const;
  bool GetHideCellMark() const;
  ShadingPattern GetShading() const;
  uint32_t GetBackgroundColor() const;
  uint32_t GetForegroundColor() const;
  // Top, left, bottom or right, by the margin resolution order.
  WidthUnitInfo GetActualMargin(TableBorderKind side) const;
  WidthUnitInfo GetActualLeftMargin() const { return GetActualMargin(TableBorderKind::Left); }
  WidthUnitInfo GetActualRightMargin() const { return GetActualMargin(TableBorderKind::Right); }
  WidthUnitInfo GetActualTopMargin() const { return GetActualMargin(TableBorderKind::Top); }
  WidthUnitInfo GetActualBottomMargin() const { return GetActualMargin(TableBorderKind::Bottom); }
  // The border drawn on a side of the cell, by the border resolution order (diagonals: the cell's
  // own or its styles').
  BorderInfo GetActualCellBorder(TableBorderKind side) const;
  BorderInfo GetActualLeftCellBorder() const { return GetActualCellBorder(TableBorderKind::Left); }
  BorderInfo GetActualRightCellBorder() const { return GetActualCellBorder(TableBorderKind::Right); }
  BorderInfo GetActualTopCellBorder() const { return GetActualCellBorder(TableBorderKind::Top); }
  BorderInfo GetActualBottomCellBorder() const { return GetActualCellBorder(TableBorderKind::Bottom); }
  // Solid shading shows the foreground colour; an empty colour shows the table's background.
  uint32_t GetActualBackgroundColor() const;
  // The cell's column kind in the table style's sense (cached).
  ConditionalColumnType GetConditionalType() const;
  // The conditional parts the table style defines for this cell.
  uint16_t GetConditionalTypes() const;
  // The source of a cell value: own, cell style chain, table style, document default.
  const TableCellPropertiesInfo& GetTableCellPropertiesSource(uint32_t mask) const;
  // Whether the side lies on the table's outer edge (first or last cell, first or last row).
  bool IsOnTableEdge(TableBorderKind side) const noexcept;
  // What a paragraph or run in the cell takes below its own formatting and its styles: the cell
  // style's characters, then the table style's layers for the cell's position.
  void MergeParagraphProperties(MergedParagraphProperties& merged) const;
  void MergeCharacterProperties(MergedCharacterProperties& merged) const;

  // --- Core (history items only) ----------------------------------------------------------------
  void SetStartParagraphIndexCore(ParagraphIndex value) noexcept;
  void SetEndParagraphIndexCore(ParagraphIndex value) noexcept;
  void SetStyleIndexCore(int32_t value) noexcept;
  // The span may change with the properties: the row's column positions are worked out again.
  void SetPropertiesIndexCore(int32_t value) noexcept;
  void ResetConditionalType() noexcept { conditionalType_ = ConditionalColumnType::Unknown; }

 private:
  friend class TableRow;
  TableRow* row_;
  int32_t indexInRow_ = 0;
  ParagraphIndex startParagraphIndex_ = -1;
  ParagraphIndex endParagraphIndex_ = -1;
  int32_t propertiesIndex_ = 0;
  int32_t styleIndex_ = 0;
  mutable ConditionalColumnType conditionalType_ = ConditionalColumnType::Unknown;
};

class TableRow {
 public:
  explicit TableRow(Table* table) noexcept : table_(table) {}
  TableRow(const TableRow&) = delete;
  TableRow& operator=(const TableRow&) = delete;

  Table* GetTable() const noexcept { return table_; }
  int32_t GetIndex() const noexcept { return index_; }
  const std::vector<std::unique_ptr<TableCell>>& Cells() const noexcept { return cells_; }
  int32_t CellCount() const noexcept { return static_cast<int32_t>(cells_.size()); }
  TableCell* GetCell(int32_t index) const noexcept {
    return index >= 0 && index < CellCount() ? cells_[static_cast<size_t>(index)].get() : nullptr;
  }
  TableCell* FirstCell() const noexcept { return cells_.empty() ? nullptr : cells_.front().get(); }
  TableCell* LastCell() const noexcept { return cells_.empty() ? nullptr : cells_.back().get(); }
  TableRow* GetPrevious() const noexcept;
  TableRow* GetNext() const noexcept;
  bool IsFirstRowInTable() const noexcept { return index_ == 0; }
  bool IsLastRowInTable() const noexcept;
  ParagraphIndex GetStartParagraphIndex() const noexcept {
    return cells_.empty() ? -1 : cells_.front()->GetStartParagraphIndex();
  }
  ParagraphIndex GetEndParagraphIndex() const noexcept {
    return cells_.empty() ? -1 : cells_.back()->GetEndParagraphIndex();
  }

  TableRowProperties Properties();
  const TableRowPropertiesInfo& PropertiesInfo() const;
  int32_t PropertiesIndex() const noexcept { return propertiesIndex_; }
  // Table values for this row only: margins and borders that override the table's.
  TableProperties TablePropertiesException();
  const TablePropertiesInfo& TablePropertiesExceptionInfo() const;
  int32_t TablePropertiesExceptionIndex() const noexcept { return tablePropertiesExceptionIndex_; }

  // GridBefore + the spans of the cells + GridAfter.
  int32_t GetTotalCellsInRowConsiderGrid() const;
  // The cell whose grid columns contain the column; null in GridBefore, GridAfter or past the end.
  // A binary search over the cells' column ends.
  TableCell* GetCellByColumnIndex(int32_t columnIndex) const;
  // The index of the cell that starts exactly at the column, -1 when none does.
  int32_t GetCellIndexByStartColumn(int32_t columnIndex) const;
  // The grid column the cell at `index` starts at, GridBefore not counted.
  int32_t GetCellStartColumnAfterGridBefore(int32_t index) const;
  // A cell's span changed: its column ends are summed again when next asked for.
  void ResetCellColumns() noexcept { cellColumnEnds_.clear(); }

  // --- Resolved values (TableResolution.cpp): own, table style chain, document defaults --------
  int32_t GetGridBefore() const;
  int32_t GetGridAfter() const;
  HeightUnitInfo GetHeight() const;
  WidthUnitInfo GetWidthBefore() const;
  WidthUnitInfo GetWidthAfter() const;
  WidthUnitInfo GetCellSpacing() const;
  bool GetCantSplit() const;
  bool GetHeader() const;
  bool GetHideCellMark() const;
  TableRowAlignment GetTableRowAlignment() const;
  ConditionalRowType GetConditionalType() const;

  // --- Core (history items only) ----------------------------------------------------------------
  void InsertCellCore(int32_t index, std::unique_ptr<TableCell> cell);
  std::unique_ptr<TableCell> RemoveCellCore(int32_t index);
  void SetTableCore(Table* table) noexcept { table_ = table; }
  void SetPropertiesIndexCore(int32_t value) noexcept { propertiesIndex_ = value; }
  void SetTablePropertiesExceptionIndexCore(int32_t value) noexcept { tablePropertiesExceptionIndex_ = value; }
  void ResetConditionalType() noexcept { conditionalType_ = ConditionalRowType::Unknown; }

 private:
  friend class Table;
  void RenumberCells(size_t from) noexcept;
  // Per cell, the grid column after its last one, GridBefore not counted (sums cut at INT32_MAX).
  // Empty until asked for after a change. Summing the spans before a cell on every question made
  // a row of many cells cost the square of their number to lay out or to read.
  const std::vector<int32_t>& CellColumnEnds() const;

  Table* table_;
  int32_t index_ = 0;
  int32_t propertiesIndex_ = 0;
  int32_t tablePropertiesExceptionIndex_ = 0;
  mutable ConditionalRowType conditionalType_ = ConditionalRowType::Unknown;
  std::vector<std::unique_ptr<TableCell>> cells_;
  mutable std::vector<int32_t> cellColumnEnds_;
};

class Table {
 public:
  // `rowCount` rows of `cellCount` cells each, without paragraph ranges.
  Table(PieceTable* pieceTable, TableCell* parentCell, int32_t rowCount = 0, int32_t cellCount = 0);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  PieceTable* GetPieceTable() const noexcept { return pieceTable_; }
  DocumentModel* GetDocumentModel() const noexcept;
  // Position in the piece table's table collection; -1 while not in it.
  int32_t GetIndex() const noexcept { return index_; }
  TableCell* GetParentCell() const noexcept { return parentCell_; }
  int32_t GetNestedLevel() const noexcept { return nestedLevel_; }
  void RecalcNestedLevel() noexcept;
  bool IsContainsFrame() const noexcept { return isContainsFrame_; }
  void SetIsContainsFrame(bool value) noexcept { isContainsFrame_ = value; }

  const std::vector<std::unique_ptr<TableRow>>& Rows() const noexcept { return rows_; }
  int32_t RowCount() const noexcept { return static_cast<int32_t>(rows_.size()); }
  TableRow* GetRow(int32_t index) const noexcept {
    return index >= 0 && index < RowCount() ? rows_[static_cast<size_t>(index)].get() : nullptr;
  }
  TableRow* FirstRow() const noexcept { return rows_.empty() ? nullptr : rows_.front().get(); }
  TableRow* LastRow() const noexcept { return rows_.empty() ? nullptr : rows_.back().get(); }
  ParagraphIndex GetStartParagraphIndex() const noexcept;
  ParagraphIndex GetEndParagraphIndex() const noexcept;
  // Every cell of the table, row by row.
  template <typename F>
  void ForEachCell(F&& f) const {
    for (const auto& row : rows_)
      for (const auto& cell : row->Cells()) f(cell.get());
  }

  int32_t GetStyleIndex() const noexcept { return styleIndex_; }
  TableStyle* GetTableStyle() const;
  TableProperties Properties();
  const TablePropertiesInfo& PropertiesInfo() const;
  int32_t PropertiesIndex() const noexcept { return propertiesIndex_; }

  // --- Grid and merging queries ----------------------------------------------------------------
  // The cell of the row whose grid columns contain the column.
  TableCell* GetCell(int32_t rowIndex, int32_t columnIndex) const;
  int32_t GetCellColumnIndexConsiderRowGrid(const TableCell* cell) const { return cell->GetStartColumnIndexConsiderRowGrid(); }
  // The Restart cell a Continue cell belongs to (walking up its column); other cells are their own.
  TableCell* GetFirstCellInVerticalMergingGroup(TableCell* cell) const;
  // The largest GridBefore + spans + GridAfter of any row.
  int32_t GetMaxColumnCount() const;

  // --- Resolved values and style conditions (TableResolution.cpp) --------------------------------
  ConditionalRowType GetRowTypeByIndex(int32_t rowIndex) const;
  ConditionalColumnType GetColumnTypeByIndex(int32_t rowIndex, int32_t cellIndex) const;
  uint16_t GetTableCellConditionalTypes(const TableCell* cell) const;
  // The first source that sets a value of `mask`: own properties, the table style (conditional
  // parts for the position, its own, its parents), the document defaults.
  const TablePropertiesInfo& GetTablePropertiesSource(uint32_t mask, ConditionalRowType rowType = ConditionalRowType::Unknown,
                                                      ConditionalColumnType columnType = ConditionalColumnType::Unknown) const;
  // The same for a cell's position; a border mask is turned into the inside border's for a cell
  // that is not on that edge.
  const TablePropertiesInfo& GetTablePropertiesSourceForCell(uint32_t mask, const TableCell* cell) const;
  WidthUnitInfo GetLeftMargin() const;
  WidthUnitInfo GetRightMargin() const;
  WidthUnitInfo GetTopMargin() const;
  WidthUnitInfo GetBottomMargin() const;
  WidthUnitInfo GetCellSpacing() const;
  WidthUnitInfo GetTableIndent() const;
  WidthUnitInfo GetPreferredWidth() const;
  TableLayoutType GetTableLayout() const;
  uint8_t GetTableLook() const;
  TableRowAlignment GetTableAlignment() const;
  int32_t GetStyleColumnBandSize() const;
  int32_t GetStyleRowBandSize() const;
  uint32_t GetBackgroundColor() const;
  bool GetIsTableOverlap() const;
  bool GetAvoidDoubleBorders() const;
  TableFloatingPositionInfo GetFloatingPosition() const;
  bool IsFloating() const;
  BorderInfo GetActualBorder(TableBorderKind side) const;
  BorderInfo GetActualLeftBorder() const { return GetActualBorder(TableBorderKind::Left); }
  BorderInfo GetActualRightBorder() const { return GetActualBorder(TableBorderKind::Right); }
  BorderInfo GetActualTopBorder() const { return GetActualBorder(TableBorderKind::Top); }
  BorderInfo GetActualBottomBorder() const { return GetActualBorder(TableBorderKind::Bottom); }
  BorderInfo GetActualInsideHorizontalBorder() const { return GetActualBorder(TableBorderKind::InsideHorizontal); }
  BorderInfo GetActualInsideVerticalBorder() const { return GetActualBorder(TableBorderKind::InsideVertical); }

  // After a change at row `rowIndex`: the row and cell kinds from there on (from the row before
  // when it is the end) are worked out again, and their paragraphs drop their resolved formatting.
  void ResetConditionalFormatting(int32_t rowIndex = 0);
  // A property or style of the table, a row or a cell changed.
  void OnPropertiesChanged();

  // --- Layout cache ------------------------------------------------------------------------------
  TableLayoutInfoBase* GetCachedLayoutInfo() const noexcept { return cachedTableLayoutInfo_.get(); }
  void SetCachedLayoutInfo(std::unique_ptr<TableLayoutInfoBase> info) noexcept { cachedTableLayoutInfo_ = std::move(info); }
  // Drops this table's cache and those of the tables around it, whose widths count this one's.
  void ResetCachedLayoutInfo() noexcept;

  // --- Normalization (undoable; TableNormalization.cpp) -------------------------------------------
  // RemoveInvalidVerticalSpans, then a Restart in the last row becomes None.
  void Normalize(bool fixLastRow = false);
  void RemoveInvalidVerticalSpans(bool fixLastRow = false);
  void RemoveVerticalSpanFromLastRowCells();
  void NormalizeTableCellVerticalMerging();
  // From the last row up, a row of only Continue cells goes with its content; a fixed height goes
  // to the row above.
  void NormalizeRows();
  // Every row ends at the same, largest grid column (GridAfter makes up the difference).
  void NormalizeTableGrid();
  // GridBefore/GridAfter common to all rows go; spans are re-expressed over the table's grid.
  void NormalizeCellColumnSpans();
  void SetAllColumnsWidthsToFixedColumnWidths();
  void DistributeHundredPercentToAllColumns();

  // --- Core (history items only) ----------------------------------------------------------------
  void InsertRowCore(int32_t index, std::unique_ptr<TableRow> row);
  std::unique_ptr<TableRow> RemoveRowCore(int32_t index);
  void SetIndexCore(int32_t value) noexcept { index_ = value; }
  void SetParentCellCore(TableCell* cell) noexcept;
  void SetStyleIndexCore(int32_t value) noexcept;
  void SetPropertiesIndexCore(int32_t value) noexcept { propertiesIndex_ = value; }

  // Verifies the table's own invariants; empty when sound.
  std::string CheckIntegrity() const;

 private:
  void RenumberRows(size_t from) noexcept;

  PieceTable* pieceTable_;
  int32_t index_ = -1;
  bool isContainsFrame_ = false;
  int32_t styleIndex_ = 0;
  TableCell* parentCell_ = nullptr;
  int32_t nestedLevel_ = 0;
  int32_t propertiesIndex_ = 0;
  std::vector<std::unique_ptr<TableRow>> rows_;
  std::unique_ptr<TableLayoutInfoBase> cachedTableLayoutInfo_;
};

// The tables of a piece table, ordered by first paragraph (an outer table before the tables nested
// in it).
class TableCollection {
 public:
  int32_t Count() const noexcept { return static_cast<int32_t>(tables_.size()); }
  Table* operator[](int32_t index) const noexcept { return tables_[static_cast<size_t>(index)].get(); }
  bool Empty() const noexcept { return tables_.empty(); }
  Table* First() const noexcept { return tables_.empty() ? nullptr : tables_.front().get(); }
  Table* Last() const noexcept { return tables_.empty() ? nullptr : tables_.back().get(); }
  // Places the table by its first paragraph and nesting level; returns its index.
  int32_t Add(std::unique_ptr<Table> table);
  std::unique_ptr<Table> Remove(Table* table);
  // Back in order after ranges changed.
  void Sort();
  void Clear() noexcept { tables_.clear(); }
  auto begin() const noexcept { return tables_.begin(); }
  auto end() const noexcept { return tables_.end(); }

 private:
  void Renumber(size_t from) noexcept;
  std::vector<std::unique_ptr<Table>> tables_;
};

}  // namespace zeda
