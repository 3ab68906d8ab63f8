// Where each effective table, row and cell value comes from: the element's own record, its styles
// (the table style's conditional parts for the element's position first), the document defaults.
#include <algorithm>
#include <initializer_list>

#include "model/document/DocumentModel.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/tables/Table.h"
#include "model/tables/TableStyles.h"

namespace zeda {

namespace {

using Part = ConditionalTableStyleFormattingType;

// Reports whether the style has a conditional part of any of the listed types; a null style has
// none. The row and column classifiers use it so that a first or last position counts only when
// some part would style it, the corner parts included.
bool ChainHasAny(const TableStyle* style, std::initializer_list<Part> types) noexcept {
  if (!style) return false;
  for (Part type : types)
    if (style->HasConditionalStyle(type)) return true;
  return false;
}

// The position kind of index `index` among `count` rows or cells: the first and last ones when
// the look asks for them and the style has a part for them, else a band counted after an active
// first one.
template <typename Kind>
Kind PositionKind(int32_t index, int32_t count, bool firstActive, bool lastActive, bool noBanding, int32_t bandSize,
                  Kind first, Kind last, Kind normal, Kind oddBand, Kind evenBand) {
  // First is tested before last, so in a single-row table with both active, index 0 is the first
  // row.
  if (firstActive && index == 0) return first;
  // Last is tested before banding, so the last position is never counted as a band while it is
  // active.
  if (lastActive && index == count - 1) return last;
  if (noBanding) return normal;
  // Readers may leave a band size of 0; a band is at least one row or column wide.
  const int32_t band = (index - (firstActive ? 1 : 0)) / std::max(1, bandSize);
  return band % 2 == 0 ? oddBand : evenBand;
}

// Maps a side to its margin field. Any side other than top, left or bottom, the diagonals and
// inside kinds included, reads the right margin.
const WidthUnitInfo& Margin(const CellMarginsInfo& margins, TableBorderKind side) noexcept {
  switch (side) {
    case TableBorderKind::Top: return margins.top;
    case TableBorderKind::Left: return margins.left;
    case TableBorderKind::Bottom: return margins.bottom;
    default: return margins.right;
  }
}

// Walks from the cell style up through its parents, nearest first, and returns the record of the
// first style that sets the flag. It returns null when the style is null or no style in the chain
// sets it.
const TableCellPropertiesInfo* FromCellStyles(const TableCellStyle* style, uint32_t mask) {
  for (; style; style = style->Parent())
    if (style->TableCellProperties().Uses(mask)) return &style->TableCellProperties().Info();
  return nullptr;
}

}  // namespace

// ---- cell ---------------------------------------------------------------------------------------

const TableCellPropertiesInfo& TableCell::GetTableCellPropertiesSource(uint32_t mask) const {
  // Precedence: the cell's own record, then its cell-style chain, then the table style's part for
  // this row type and column type, then the document defaults. The defaults are returned even if
  // they do not set the flag, so callers always get a value to read.
  if (PropertiesInfo().Uses(mask)) return PropertiesInfo();
  if (const TableCellPropertiesInfo* info = FromCellStyles(GetTableCellStyle(), mask)) return *info;
  if (const TableStyle* style = GetTable()->GetTableStyle())
    if (const TableCellPropertiesInfo* info =
            style->GetTableCellProperties(mask, row_->GetConditionalType(), GetConditionalType()))
      return *info;
  return GetTable()->GetDocumentModel()->DefaultTableCellProperties().Info();
}

// Each getter below picks the record that sets its one use flag and reads the matching field from
// it.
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

// The left and right sides follow the cell's place in its row, and top and bottom follow the row's
// place in the table. Diagonal and inside kinds never count as an edge.
bool TableCell::IsOnTableEdge(TableBorderKind side) const noexcept {
  switch (side) {
    case TableBorderKind::Left: return IsFirstCellInRow();
    case TableBorderKind::Right: return IsLastCellInRow();
    case TableBorderKind::Top: return row_->IsFirstRowInTable();
    case TableBorderKind::Bottom: return row_->IsLastRowInTable();
    default: return false;
  }
}

// Cell values first, from the cell and its styles; then what the row and the table give every
// cell, the row's exception ranking above the table.
WidthUnitInfo TableCell::GetActualMargin(TableBorderKind side) const {
  // The cell-margin flag and the table-margin flag for the same side are different bits. The cell
  // flag is checked against cell records, and the table flag against the row exception, the table
  // and the style's table part.
  const uint32_t cellMask = CellMarginOption(side);
  if (PropertiesInfo().Uses(cellMask)) return Margin(PropertiesInfo().cellMargins, side);
  if (const TableCellPropertiesInfo* info = FromCellStyles(GetTableCellStyle(), cellMask))
    return Margin(info->cellMargins, side);
  const Table* table = GetTable();
  const TableStyle* style = table->GetTableStyle();
  const ConditionalRowType rowType = row_->GetConditionalType();
  const ConditionalColumnType columnType = GetConditionalType();
  // The style is asked twice. Its cell part outranks the row exception and the table's own
  // margins, but its table part ranks below the table's own record.
  if (style)
    if (const TableCellPropertiesInfo* info = style->GetTableCellProperties(cellMask, rowType, columnType))
      return Margin(info->cellMargins, side);
  const uint32_t tableMask = TableMarginOption(side);
  const TablePropertiesInfo& exception = row_->TablePropertiesExceptionInfo();
  if (exception.Uses(tableMask)) return Margin(exception.cellMargins, side);
  if (table->PropertiesInfo().Uses(tableMask)) return Margin(table->PropertiesInfo().cellMargins, side);
  if (style)
    if (const TablePropertiesInfo* info = style->GetTableProperties(tableMask, rowType, columnType))
      return Margin(info->cellMargins, side);
  // The last fallback is the cell defaults' margin, not the table defaults'.
  return Margin(table->GetDocumentModel()->DefaultTableCellProperties().Info().cellMargins, side);
}

BorderInfo TableCell::GetActualCellBorder(TableBorderKind side) const {
  const uint32_t cellMask = CellBorderOption(side);
  if (PropertiesInfo().Uses(cellMask)) return PropertiesInfo().borders.Get(side);
  if (const TableCellPropertiesInfo* info = FromCellStyles(GetTableCellStyle(), cellMask))
    return info->borders.Get(side);
  const Table* table = GetTable();
  const TableStyle* style = table->GetTableStyle();
  const ConditionalRowType rowType = row_->GetConditionalType();
  const ConditionalColumnType columnType = GetConditionalType();
  const TableCellPropertiesInfo& defaults = table->GetDocumentModel()->DefaultTableCellProperties().Info();
  const bool diagonal = side == TableBorderKind::TopLeftDiagonal || side == TableBorderKind::TopRightDiagonal;
  // Computed once because it decides both whether the style's cell part is used and whether the
  // table's outer or inside line applies.
  const bool onEdge = IsOnTableEdge(side);
  // A style's cell border stands for the table's edge; inside lines come from the table's inside
  // borders. Diagonals belong to the cell wherever it is.
  if (style && (onEdge || diagonal))
    if (const TableCellPropertiesInfo* info = style->GetTableCellProperties(cellMask, rowType, columnType))
      return info->borders.Get(side);
  // A diagonal with no value from the cell, its styles or the style's cell part goes straight to
  // the defaults; table borders are never consulted for it.
  if (diagonal) return defaults.borders.Get(side);
  // With cell spacing every cell is framed on its own by the inside lines, and the table's outer
  // border runs around them all.
  TableBorderKind tableSide = side;
  // For example, a middle cell's left side maps to InsideVertical. With spacing of at least 1
  // unit, even the first cell's left side maps to InsideVertical. Top and bottom map to
  // InsideHorizontal.
  if (!onEdge || ModelUnitsOrZero(table->GetCellSpacing()) >= 1)
    tableSide = side == TableBorderKind::Left || side == TableBorderKind::Right ? TableBorderKind::InsideVertical
                                                                                : TableBorderKind::InsideHorizontal;
  const uint32_t tableMask = TableBorderOption(tableSide);
  const TablePropertiesInfo& exception = row_->TablePropertiesExceptionInfo();
  // The row's table-properties exception outranks the table and its style for the mapped side.
  if (exception.Uses(tableMask)) return exception.borders.Get(tableSide);
  const TablePropertiesInfo& source = table->GetTablePropertiesSource(tableMask, rowType, columnType);
  // The returned source may be the defaults, which need not set the flag. In that case the cell
  // defaults are read for the original side, not the mapped table side.
  if (source.Uses(tableMask)) return source.borders.Get(tableSide);
  return defaults.borders.Get(side);
}

uint32_t TableCell::GetActualBackgroundColor() const {
  // With solid shading the foreground color fills the cell; otherwise the background color does. A
  // color of 0 is treated as unset and falls back to the table's background: with a background of
  // 0 and the table's set, the table's color is used.
  const uint32_t color = GetShading() == ShadingPattern::Solid ? GetForegroundColor() : GetBackgroundColor();
  return color ? color : GetTable()->GetBackgroundColor();
}

ConditionalColumnType TableCell::GetConditionalType() const {
  // Unknown marks the type as not yet computed. A position that still classifies as Unknown is
  // recomputed on every call.
  if (conditionalType_ == ConditionalColumnType::Unknown)
    conditionalType_ = GetTable()->GetColumnTypeByIndex(row_->GetIndex(), indexInRow_);
  return conditionalType_;
}

// The mask always holds the whole-table bit; see the table's method.
uint16_t TableCell::GetConditionalTypes() const { return GetTable()->GetTableCellConditionalTypes(this); }

void TableCell::MergeParagraphProperties(MergedParagraphProperties& merged) const {
  // Table-cell styles carry no paragraph formatting.
  if (const TableStyle* style = GetTable()->GetTableStyle())
    style->MergeParagraphProperties(merged, row_->GetConditionalType(), GetConditionalType());
}

void TableCell::MergeCharacterProperties(MergedCharacterProperties& merged) const {
  // Cell styles are merged nearest first up the parent chain, then the table style's conditional
  // parts; the call order is the order the merge receives them.
  for (const TableCellStyle* style = GetTableCellStyle(); style; style = style->Parent())
    merged.Merge(style->CharacterProperties().Info(), style->CharacterProperties().Options());
  if (const TableStyle* style = GetTable()->GetTableStyle())
    style->MergeCharacterProperties(merged, row_->GetConditionalType(), GetConditionalType());
}

// ---- row ----------------------------------------------------------------------------------------

namespace {
// Rows have no style chain of their own. Precedence is the row's record, then the table style's
// part for the row type (with an Unknown column type), then the document defaults.
const TableRowPropertiesInfo& RowSource(const TableRow& row, uint32_t mask) {
  if (row.PropertiesInfo().Uses(mask)) return row.PropertiesInfo();
  const Table& table = *row.GetTable();
  if (const TableStyle* style = table.GetTableStyle())
    if (const TableRowPropertiesInfo* info =
            style->GetTableRowProperties(mask, row.GetConditionalType(), ConditionalColumnType::Unknown))
      return *info;
  return table.GetDocumentModel()->DefaultTableRowProperties().Info();
}
}  // namespace

// Each row getter reads its field from the record that sets its one flag.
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

ConditionalRowType TableRow::GetConditionalType() const {
  // Cached the same way as the cell's column type: recomputed while Unknown.
  if (conditionalType_ == ConditionalRowType::Unknown) conditionalType_ = table_->GetRowTypeByIndex(index_);
  return conditionalType_;
}

// ---- table --------------------------------------------------------------------------------------

ConditionalRowType Table::GetRowTypeByIndex(int32_t rowIndex) const {
  // A row index outside the table gives Unknown.
  if (rowIndex < 0 || rowIndex >= RowCount()) return ConditionalRowType::Unknown;
  const uint8_t look = GetTableLook();
  const TableStyle* style = GetTableStyle();
  // A null style makes both first and last inactive, so every row is a band or Normal.
  const bool first = (look & ApplyFirstRow) && ChainHasAny(style, {Part::FirstRow, Part::TopLeftCell, Part::TopRightCell});
  const bool last =
      (look & ApplyLastRow) && ChainHasAny(style, {Part::LastRow, Part::BottomLeftCell, Part::BottomRightCell});
  // For example, with 5 rows, first and last active and band size 1, the types are FirstRow,
  // OddRowBand, EvenRowBand, OddRowBand, LastRow.
  return PositionKind(rowIndex, RowCount(), first, last, (look & DoNotApplyRowBanding) != 0, GetStyleRowBandSize(),
                      ConditionalRowType::FirstRow, ConditionalRowType::LastRow, ConditionalRowType::Normal,
                      ConditionalRowType::OddRowBand, ConditionalRowType::EvenRowBand);
}

// Column positions are counted within the given row's own cells. Rows with different cell counts
// can therefore classify the same index differently. A missing row or an out-of-range cell index
// gives Unknown.
ConditionalColumnType Table::GetColumnTypeByIndex(int32_t rowIndex, int32_t cellIndex) const {
  const TableRow* row = GetRow(rowIndex);
  if (!row || cellIndex < 0 || cellIndex >= row->CellCount()) return ConditionalColumnType::Unknown;
  const uint8_t look = GetTableLook();
  const TableStyle* style = GetTableStyle();
  const bool first =
      (look & ApplyFirstColumn) && ChainHasAny(style, {Part::FirstColumn, Part::TopLeftCell, Part::BottomLeftCell});
  const bool last =
      (look & ApplyLastColumn) && ChainHasAny(style, {Part::LastColumn, Part::TopRightCell, Part::BottomRightCell});
  return PositionKind(cellIndex, row->CellCount(), first, last, (look & DoNotApplyColumnBanding) != 0,
                      GetStyleColumnBandSize(), ConditionalColumnType::FirstColumn, ConditionalColumnType::LastColumn,
                      ConditionalColumnType::Normal, ConditionalColumnType::OddColumnBand,
                      ConditionalColumnType::EvenColumnBand);
}

uint16_t Table::GetTableCellConditionalTypes(const TableCell* cell) const {
  // The whole-table bit is set even when there is no style or no cell.
  uint16_t mask = ConditionalBit(Part::WholeTable);
  const TableStyle* style = GetTableStyle();
  if (!style || !cell) return mask;
  // Adds one bit for each part that the cell's row and column types select and the style actually
  // has.
  for (Part type : ConditionalPartsFor(cell->GetRow()->GetConditionalType(), cell->GetConditionalType()))
    if (style->HasConditionalStyle(type)) mask |= ConditionalBit(type);
  return mask;
}

const TablePropertiesInfo& Table::GetTablePropertiesSource(uint32_t mask, ConditionalRowType rowType,
                                                           ConditionalColumnType columnType) const {
  // Precedence: the table's own record, then the style's table part for the given row and column
  // types, then the document defaults. The defaults are returned even when they do not set the
  // flag.
  if (PropertiesInfo().Uses(mask)) return PropertiesInfo();
  if (const TableStyle* style = GetTableStyle())
    if (const TablePropertiesInfo* info = style->GetTableProperties(mask, rowType, columnType)) return *info;
  return GetDocumentModel()->DefaultTableProperties().Info();
}

const TablePropertiesInfo& Table::GetTablePropertiesSourceForCell(uint32_t mask, const TableCell* cell) const {
  // A side of an inner cell is one of the table's inside lines.
  auto inner = [&](uint32_t outer, TableBorderKind side, uint32_t inside) {
    // The lambda captures mask by reference and rewrites it. For a cell that is not first in its
    // row, a left-border flag becomes the inside-vertical flag, so the record found is the one
    // that sets the inside line. Callers must read the matching inside border. The cell is
    // dereferenced, so it must not be null.
    if ((mask & outer) && !cell->IsOnTableEdge(side)) mask = (mask & ~outer) | inside;
  };
  inner(TableUseLeftBorder, TableBorderKind::Left, TableUseInsideVerticalBorder);
  inner(TableUseRightBorder, TableBorderKind::Right, TableUseInsideVerticalBorder);
  inner(TableUseTopBorder, TableBorderKind::Top, TableUseInsideHorizontalBorder);
  inner(TableUseBottomBorder, TableBorderKind::Bottom, TableUseInsideHorizontalBorder);
  return GetTablePropertiesSource(mask, cell->GetRow()->GetConditionalType(), cell->GetConditionalType());
}

// The table getters read through the table's own record, then its style, then the defaults, using
// their one-argument form.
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
// The look is resolved through the same chain, so a style's table part can supply it. The row and
// column classifiers depend on it.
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
// Decided on the record that sets the floating position, which is the defaults when nothing else
// sets it.
bool Table::IsFloating() const { return GetTablePropertiesSource(TableUseFloatingPosition).IsFloating(); }
BorderInfo Table::GetActualBorder(TableBorderKind side) const {
  // Reads the table's own border for the side as given, with no mapping to inside lines and no row
  // exception.
  return GetTablePropertiesSource(TableBorderOption(side)).borders.Get(side);
}

}  // namespace zeda
