// Where each effective table, row and cell value comes from.
#include "model/document/DocumentModel.h"
#include "model/tables/Table.h"
#include "model/tables/TableStyles.h"

namespace zeda {

namespace {
const TableRowPropertiesInfo& RowSource(const TableRow& row, uint32_t mask) {
  if (row.PropertiesInfo().Uses(mask)) return row.PropertiesInfo();
  DocumentModel& model = *row.GetTable()->GetDocumentModel();
  for (const TableStyle* style = row.GetTable()->GetTableStyle(); style; style = style->Parent())
    if (style->TableRowProperties().Uses(mask)) return style->TableRowProperties().Info();
  return model.DefaultTableRowProperties().Info();
}
}  // namespace

// ---- cell ---------------------------------------------------------------------------------------

const TableCellPropertiesInfo& TableCell::GetTableCellPropertiesSource(uint32_t mask) const {
  if (PropertiesInfo().Uses(mask)) return PropertiesInfo();
  for (const TableCellStyle* style = GetTableCellStyle(); style; style = style->Parent())
    if (style->TableCellProperties().Uses(mask)) return style->TableCellProperties().Info();
  for (const TableStyle* style = GetTable()->GetTableStyle(); style; style = style->Parent())
    if (style->TableCellProperties().Uses(mask)) return style->TableCellProperties().Info();
  return GetTable()->GetDocumentModel()->DefaultTableCellProperties().Info();
}

WidthUnitInfo TableCell::GetPreferredWidth() const {
  return GetTableCellPropertiesSource(CellUsePreferredWidth).preferredWidth;
}
zeda::VerticalAlignment TableCell::GetVerticalAlignment() const {
  return GetTableCellPropertiesSource(CellUseVerticalAlignment).generalSettings.verticalAlignment;
}
zeda::TextDirection TableCell::GetTextDirection() const {
  return GetTableCellPropertiesSource(CellUseTextDirection).generalSettings.textDirection;
}
bool TableCell::GetNoWrap() const { return GetTableCellPropertiesSource(CellUseNoWrap).generalSettings.noWrap; }
bool TableCell::GetFitText() const { return GetTableCellPropertiesSource(CellUseFitText).generalSettings.fitText; }
bool TableCell::GetHideCellMark() const {
  return GetTableCellPropertiesSource(CellUseHideCellMark).generalSettings.hideCellMark;
}
ShadingPattern TableCell::GetShading() const {
  return GetTableCellPropertiesSource(CellUseShading).generalSettings.shading;
}
uint32_t TableCell::GetBackgroundColor() const {
  return GetTableCellPropertiesSource(CellUseBackgroundColor).generalSettings.backgroundColor;
}
uint32_t TableCell::GetForegroundColor() const {
  return GetTableCellPropertiesSource(CellUseForegroundColor).generalSettings.foregroundColor;
}

WidthUnitInfo TableCell::GetActualMargin(TableBorderKind side) const {
  const TableCellPropertiesInfo& own = GetTableCellPropertiesSource(CellMarginOption(side));
  if (own.Uses(CellMarginOption(side))) {
    switch (side) {
      case TableBorderKind::Top: return own.cellMargins.top;
      case TableBorderKind::Left: return own.cellMargins.left;
      case TableBorderKind::Bottom: return own.cellMargins.bottom;
      default: return own.cellMargins.right;
    }
  }
  const TablePropertiesInfo& table = GetTable()->GetTablePropertiesSource(TableMarginOption(side));
  switch (side) {
    case TableBorderKind::Top: return table.cellMargins.top;
    case TableBorderKind::Left: return table.cellMargins.left;
    case TableBorderKind::Bottom: return table.cellMargins.bottom;
    default: return table.cellMargins.right;
  }
}

BorderInfo TableCell::GetActualCellBorder(TableBorderKind side) const {
  const TableCellPropertiesInfo& own = GetTableCellPropertiesSource(CellBorderOption(side));
  return own.borders.Get(side);
}

uint32_t TableCell::GetActualBackgroundColor() const {
  const uint32_t color = GetShading() == ShadingPattern::Solid ? GetForegroundColor() : GetBackgroundColor();
  return color ? color : GetTable()->GetBackgroundColor();
}

ConditionalColumnType TableCell::GetConditionalType() const { return ConditionalColumnType::Normal; }
uint16_t TableCell::GetConditionalTypes() const { return GetTable()->GetTableCellConditionalTypes(this); }

// ---- row ----------------------------------------------------------------------------------------

int32_t TableRow::GetGridBefore() const { return RowSource(*this, RowUseGridBefore).generalSettings.gridBefore; }
int32_t TableRow::GetGridAfter() const { return RowSource(*this, RowUseGridAfter).generalSettings.gridAfter; }
HeightUnitInfo TableRow::GetHeight() const { return RowSource(*this, RowUseHeight).height; }
WidthUnitInfo TableRow::GetWidthBefore() const { return RowSource(*this, RowUseWidthBefore).widthBefore; }
WidthUnitInfo TableRow::GetWidthAfter() const { return RowSource(*this, RowUseWidthAfter).widthAfter; }
WidthUnitInfo TableRow::GetCellSpacing() const { return RowSource(*this, RowUseCellSpacing).cellSpacing; }
bool TableRow::GetCantSplit() const { return RowSource(*this, RowUseCantSplit).generalSettings.cantSplit; }
bool TableRow::GetHeader() const { return RowSource(*this, RowUseHeader).generalSettings.header; }
bool TableRow::GetHideCellMark() const { return RowSource(*this, RowUseHideCellMark).generalSettings.hideCellMark; }
TableRowAlignment TableRow::GetTableRowAlignment() const {
  return RowSource(*this, RowUseTableRowAlignment).generalSettings.tableRowAlignment;
}
ConditionalRowType TableRow::GetConditionalType() const { return ConditionalRowType::Normal; }

// ---- table --------------------------------------------------------------------------------------

ConditionalRowType Table::GetRowTypeByIndex(int32_t) const { return ConditionalRowType::Normal; }
ConditionalColumnType Table::GetColumnTypeByIndex(int32_t, int32_t) const { return ConditionalColumnType::Normal; }
uint16_t Table::GetTableCellConditionalTypes(const TableCell*) const {
  return ConditionalBit(ConditionalTableStyleFormattingType::WholeTable);
}

const TablePropertiesInfo& Table::GetTablePropertiesSource(uint32_t mask, ConditionalRowType,
                                                           ConditionalColumnType) const {
  if (PropertiesInfo().Uses(mask)) return PropertiesInfo();
  for (const TableStyle* style = GetTableStyle(); style; style = style->Parent())
    if (style->TableProperties().Uses(mask)) return style->TableProperties().Info();
  return GetDocumentModel()->DefaultTableProperties().Info();
}

const TablePropertiesInfo& Table::GetTablePropertiesSourceForCell(uint32_t mask, const TableCell*) const {
  return GetTablePropertiesSource(mask);
}

WidthUnitInfo Table::GetLeftMargin() const { return GetTablePropertiesSource(TableUseLeftMargin).cellMargins.left; }
WidthUnitInfo Table::GetRightMargin() const { return GetTablePropertiesSource(TableUseRightMargin).cellMargins.right; }
WidthUnitInfo Table::GetTopMargin() const { return GetTablePropertiesSource(TableUseTopMargin).cellMargins.top; }
WidthUnitInfo Table::GetBottomMargin() const {
  return GetTablePropertiesSource(TableUseBottomMargin).cellMargins.bottom;
}
WidthUnitInfo Table::GetCellSpacing() const { return GetTablePropertiesSource(TableUseCellSpacing).cellSpacing; }
WidthUnitInfo Table::GetTableIndent() const { return GetTablePropertiesSource(TableUseTableIndent).tableIndent; }
WidthUnitInfo Table::GetPreferredWidth() const {
  return GetTablePropertiesSource(TableUsePreferredWidth).preferredWidth;
}
TableLayoutType Table::GetTableLayout() const {
  return GetTablePropertiesSource(TableUseTableLayout).generalSettings.tableLayout;
}
uint8_t Table::GetTableLook() const { return GetTablePropertiesSource(TableUseTableLook).generalSettings.tableLook; }
TableRowAlignment Table::GetTableAlignment() const {
  return GetTablePropertiesSource(TableUseTableAlignment).generalSettings.tableAlignment;
}
int32_t Table::GetStyleColumnBandSize() const {
  return GetTablePropertiesSource(TableUseTableStyleColBandSize).generalSettings.tableStyleColumnBandSize;
}
int32_t Table::GetStyleRowBandSize() const {
  return GetTablePropertiesSource(TableUseTableStyleRowBandSize).generalSettings.tableStyleRowBandSize;
}
uint32_t Table::GetBackgroundColor() const {
  return GetTablePropertiesSource(TableUseBackgroundColor).generalSettings.backgroundColor;
}
bool Table::GetIsTableOverlap() const {
  return GetTablePropertiesSource(TableUseTableOverlap).generalSettings.isTableOverlap;
}
bool Table::GetAvoidDoubleBorders() const {
  return GetTablePropertiesSource(TableUseAvoidDoubleBorders).generalSettings.avoidDoubleBorders;
}
TableFloatingPositionInfo Table::GetFloatingPosition() const {
  return GetTablePropertiesSource(TableUseFloatingPosition).floatingPosition;
}
bool Table::IsFloating() const { return GetTablePropertiesSource(TableUseFloatingPosition).IsFloating(); }
BorderInfo Table::GetActualBorder(TableBorderKind side) const {
  return GetTablePropertiesSource(TableBorderOption(side)).borders.Get(side);
}

}  // namespace zeda
