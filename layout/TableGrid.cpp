#include "layout/TableGrid.h"

#include <algorithm>

#include "model/document/DocumentModel.h"
#include "model/formatting/UnitConverter.h"
#include "model/tables/Table.h"

namespace zeda::layout {

namespace {
class PlainWidthsCalculator final : public TableWidthsCalculatorBase {
 public:
  WidthsInfo CalculateCellWidths(TableCell&, int32_t, bool) override { return {}; }
  WidthsContentInfo CalculateTableWidths(Table&, int32_t, bool) override { return {}; }
};
}  // namespace

std::unique_ptr<TableWidthsCalculatorBase> CreateTableWidthsCalculator(PieceTable&, BoxMeasurer&) {
  return std::make_unique<PlainWidthsCalculator>();
}

TableGridCalculator::TableGridCalculator(TableWidthsCalculatorBase& widthsCalculator, bool simpleView,
                                         bool allowTablesToExtendIntoMargins, int32_t maxTableWidth)
    : widthsCalculator_(widthsCalculator),
      simpleView_(simpleView),
      allowTablesToExtendIntoMargins_(allowTablesToExtendIntoMargins),
      maxTableWidth_(maxTableWidth) {}

std::vector<TableGridInterval> TableGridCalculator::CalculateGridIntervals(Table&, int32_t) { return {}; }

const TableGrid& TableGridCalculator::CalculateTableGrid(Table& table, int32_t percentBaseWidth) {
  static thread_local TableGrid grid;
  grid.Columns().clear();
  const auto& converter = table.GetDocumentModel()->LayoutUnitConverter();
  const int32_t count = std::max(1, table.GetMaxColumnCount());
  grid.Columns().resize(static_cast<size_t>(count));
  for (const auto& row : table.Rows()) {
    for (const auto& cell : row->Cells()) {
      const WidthUnitInfo w = cell->GetPreferredWidth();
      if (cell->GetColumnSpan() != 1) continue;
      const int32_t c = cell->GetStartColumnIndexConsiderRowGrid();
      if (c < 0 || c >= count) continue;
      int32_t width = 0;
      if (w.type == WidthUnitType::ModelUnits) width = converter.ToLayoutUnits(w.value);
      if (w.type == WidthUnitType::FiftiethsOfPercent) width = percentBaseWidth * w.value / 5000;
      grid.Columns()[static_cast<size_t>(c)].width = std::max(grid.Columns()[static_cast<size_t>(c)].width, width);
    }
  }
  int32_t known = 0, unknown = 0;
  for (auto& c : grid.Columns()) c.width > 0 ? known += c.width : ++unknown;
  const int32_t rest = std::max(0, maxTableWidth_ - known);
  for (auto& c : grid.Columns())
    if (c.width == 0) c.width = std::max(1, unknown ? rest / unknown : 1);
  const int32_t total = grid.TotalWidth();
  if (total > maxTableWidth_ && maxTableWidth_ > 0)
    for (auto& c : grid.Columns()) c.width = std::max(1, static_cast<int32_t>(int64_t{c.width} * maxTableWidth_ / total));
  return grid;
}

}  // namespace zeda::layout
