// The widths of a table's grid columns in layout units: the rows' cell spans and preferred widths
// merged into one list of intervals, percentages applied, cell content measured, and the table
// fitted to its preferred width or to the room it has.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/core/Types.h"
#include "model/tables/Table.h"
#include "model/tables/TableInfos.h"

namespace zeda {
class Table;
class TableCell;
class VerticalMergeIndex;
class PieceTable;
class DocumentModelUnitToLayoutUnitConverter;
}  // namespace zeda

namespace zeda::layout {

class BoxMeasurer;

enum class TableGridIntervalType : uint8_t { PercentBased = 0, ModelUnit = 1, NotSet = 2 };

struct TableGridInterval {
  int32_t colSpan = 1;
  TableGridIntervalType intervalType = TableGridIntervalType::NotSet;
  // Layout units for ModelUnit, fiftieths of a percent for PercentBased.
  int32_t width = 0;
};

struct TableGridColumn {
  int32_t width = 0;
  int32_t minWidth = 0;
  int32_t maxWidth = 0;
  int32_t preferredWidth = 0;
  int32_t totalHorizontalMargins = 0;
  bool percentBased = false;
};

class TableGrid {
 public:
  std::vector<TableGridColumn>& Columns() noexcept { return columns_; }
  const std::vector<TableGridColumn>& Columns() const noexcept { return columns_; }
  int32_t Count() const noexcept { return static_cast<int32_t>(columns_.size()); }
  int32_t TotalWidth() const noexcept {
    int32_t sum = 0;
    for (const auto& c : columns_) sum += c.width;
    return sum;
  }

 private:
  std::vector<TableGridColumn> columns_;
};

struct WidthsContentInfo {
  int32_t minWidth = 0;
  int32_t maxWidth = 0;
  static WidthsContentInfo Max(const WidthsContentInfo& a, const WidthsContentInfo& b) noexcept {
    return {a.minWidth > b.minWidth ? a.minWidth : b.minWidth, a.maxWidth > b.maxWidth ? a.maxWidth : b.maxWidth};
  }
};

struct WidthsInfo {
  int32_t minWidth = 0;
  int32_t maxWidth = 0;
  int32_t totalHorizontalMargins = 0;
};

// A cell's widths from its content plus margins, borders and spacing, and the same after its
// preferred width: what the last measurement of the cell found.
struct TableCellWidthsRecord {
  WidthsContentInfo content;
  WidthsContentInfo container;
};

// Measures cell content for the grid; the layout's calculator measures paragraphs from their boxes.
// Margins, borders, spacing, fixed layout, no-wrap and nested tables are handled here; a variant
// only says how wide a paragraph is. What it measured is remembered for one computation of a
// grid (or of a table's widths), while the table cannot change.
class TableWidthsCalculatorBase {
 public:
  TableWidthsCalculatorBase();
  virtual ~TableWidthsCalculatorBase();
  virtual WidthsInfo CalculateCellWidths(TableCell& cell, int32_t percentBaseWidth, bool simpleView);
  virtual WidthsContentInfo CalculateTableWidths(Table& table, int32_t percentBaseWidth, bool simpleView);
  virtual bool CanUseCachedTableLayoutInfo() const { return true; }
  // A new computation begins: the tables may have changed since the last.
  void ForgetMeasurements() noexcept;
  // The content and container widths the cell had when it was last measured; null before that.
  const TableCellWidthsRecord* FindCellWidths(const TableCell& cell) const;

 protected:
  // The cell's own paragraphs and the tables directly nested in it.
  virtual WidthsContentInfo CalculateCellContentWidthsCore(TableCell& cell, bool simpleView);
  // The widest line (max) and the widest word (min) of a paragraph.
  virtual WidthsContentInfo CalculateParagraphWidths(PieceTable& pieceTable, ParagraphIndex paragraphIndex);

 private:
  // The cell a merge's continuing cell is measured as: the merge's first.
  TableCell& FirstCellOfMerge(TableCell& cell);

  struct MeasuredCell {
    int32_t percentBaseWidth = 0;
    bool simpleView = false;
    WidthsInfo widths;
  };
  std::unordered_map<const TableCell*, TableCellWidthsRecord> cellWidths_;
  // What each first cell measured, so that the cells continuing its merge reuse it rather than
  // measuring its content once each.
  std::unordered_map<const TableCell*, MeasuredCell> measured_;
  std::unordered_map<const Table*, std::unique_ptr<VerticalMergeIndex>> merges_;
  // Tables being measured inside one another's cells.
  int32_t tableDepth_ = 0;
};

// Measures paragraphs with the layout's box measurer.
std::unique_ptr<TableWidthsCalculatorBase> CreateTableWidthsCalculator(PieceTable& pieceTable, BoxMeasurer& measurer);

// The table's cached grid and the inputs it was computed for.
class TableLayoutInfo : public TableLayoutInfoBase {
 public:
  TableLayoutInfo(TableGrid grid, int32_t maxTableWidth, bool allowTablesToExtendIntoMargins, bool simpleView,
                  int32_t percentBaseWidth)
      : grid_(std::move(grid)),
        maxTableWidth_(maxTableWidth),
        allowTablesToExtendIntoMargins_(allowTablesToExtendIntoMargins),
        simpleView_(simpleView),
        percentBaseWidth_(percentBaseWidth) {}
  const TableGrid& Grid() const noexcept { return grid_; }
  bool CanUseTableGrid(int32_t maxTableWidth, bool allowTablesToExtendIntoMargins, int32_t percentBaseWidth,
                       bool simpleView) const noexcept {
    return maxTableWidth == maxTableWidth_ && allowTablesToExtendIntoMargins == allowTablesToExtendIntoMargins_ &&
           percentBaseWidth == percentBaseWidth_ && simpleView == simpleView_;
  }

 private:
  TableGrid grid_;
  int32_t maxTableWidth_;
  bool allowTablesToExtendIntoMargins_;
  bool simpleView_;
  int32_t percentBaseWidth_;
};

// Width of a width unit in layout units: percentages of the base, nothing for Nil and Auto.
int32_t GetActualWidth(const WidthUnitInfo& width, const DocumentModelUnitToLayoutUnitConverter& converter,
                       int32_t percentBaseWidth);

class TableGridCalculator {
 public:
  TableGridCalculator(TableWidthsCalculatorBase& widthsCalculator, bool simpleView,
                      bool allowTablesToExtendIntoMargins, int32_t maxTableWidth);
  // The grid is kept in the table's cache and answered again while the inputs stay the same.
  const TableGrid& CalculateTableGrid(Table& table, int32_t percentBaseWidth);
  std::vector<TableGridInterval> CalculateGridIntervals(Table& table, int32_t percentBaseWidth);
  // Percentages (cut at 100 % in order) and unset intervals become layout units out of what the
  // absolute intervals leave of the base. Sets Flex().
  void ApplyPercentWidth(std::vector<TableGridInterval>& intervals, int32_t percentBaseWidth);
  // True when the last merged intervals had no absolute width.
  bool Flex() const noexcept { return flex_; }

 private:
  TableGrid Calculate(Table& table, int32_t percentBaseWidth);

  TableWidthsCalculatorBase& widthsCalculator_;
  bool simpleView_;
  bool allowTablesToExtendIntoMargins_;
  int32_t maxTableWidth_;
  bool flex_ = false;
};

// The grid of a table as table commands see it: computed against the first column of the table's
// section (the page less its margins, split by the section's columns).
struct TableColumnWidths {
  // Per row, per cell: the sum of the widths of the cell's grid columns.
  std::vector<std::vector<int32_t>> cellWidths;
  // Per row: the width of its grid-before columns.
  std::vector<int32_t> widthBefore;
};

class TableColumnWidthCalculator {
 public:
  TableColumnWidthCalculator(Table& table, BoxMeasurer& measurer) : table_(table), measurer_(measurer) {}
  TableColumnWidths CalculateWidths();
  // The width of the first column of the section holding the table, in layout units.
  int32_t GetSectionColumnWidth() const;

 private:
  Table& table_;
  BoxMeasurer& measurer_;
};

}  // namespace zeda::layout
