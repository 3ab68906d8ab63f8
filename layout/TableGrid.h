// The widths of a table's grid columns in layout units: the rows' cell spans and preferred widths
// merged into one list of intervals, percentages applied, cell content measured, and the table
// fitted to its preferred width or to the room it has.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/core/Types.h"
#include "model/tables/TableInfos.h"

namespace zeda {
class Table;
class TableCell;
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

// Measures cell content for the grid; the layout's calculator measures paragraphs from their boxes.
class TableWidthsCalculatorBase {
 public:
  virtual ~TableWidthsCalculatorBase() = default;
  virtual WidthsInfo CalculateCellWidths(TableCell& cell, int32_t percentBaseWidth, bool simpleView) = 0;
  virtual WidthsContentInfo CalculateTableWidths(Table& table, int32_t percentBaseWidth, bool simpleView) = 0;
  virtual bool CanUseCachedTableLayoutInfo() const { return true; }
};

// Measures paragraphs with the layout's box measurer.
std::unique_ptr<TableWidthsCalculatorBase> CreateTableWidthsCalculator(PieceTable& pieceTable, BoxMeasurer& measurer);

class TableGridCalculator {
 public:
  TableGridCalculator(TableWidthsCalculatorBase& widthsCalculator, bool simpleView,
                      bool allowTablesToExtendIntoMargins, int32_t maxTableWidth);
  // The grid is kept in the table's cache and answered again while the inputs stay the same.
  const TableGrid& CalculateTableGrid(Table& table, int32_t percentBaseWidth);
  std::vector<TableGridInterval> CalculateGridIntervals(Table& table, int32_t percentBaseWidth);

 private:
  TableWidthsCalculatorBase& widthsCalculator_;
  bool simpleView_;
  bool allowTablesToExtendIntoMargins_;
  int32_t maxTableWidth_;
  bool flex_ = false;
};

}  // namespace zeda::layout
