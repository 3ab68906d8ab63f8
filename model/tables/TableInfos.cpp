/*
 * Supplies the hash functions of the table, row and cell property records, and maps a border or
 * margin side to its use flag. Each Hash starts from the record's use mask and folds in every
 * field that operator== compares, so equal records always hash alike. Small fields are packed side
 * by side into 64-bit words before each HashCombine. The side lookups index small arrays laid out
 * in TableBorderKind order.
 */
#include "model/tables/TableInfos.h"

#include "model/core/HashCombine.h"

namespace zeda {

namespace {

// The type goes into the high 32 bits and the value into the low 32. The value is cast to uint32_t
// so a negative value cannot spill into the high bits: Model(1440) packs as (3 << 32) | 1440.
void Combine(size_t& h, const WidthUnitInfo& unit) noexcept {
  HashCombine(h, (static_cast<uint64_t>(unit.type) << 32) | static_cast<uint32_t>(unit.value));
}

// The four sides are folded in left, top, right, bottom order, so that order is part of the hash.
void Combine(size_t& h, const CellMarginsInfo& margins) noexcept {
  Combine(h, margins.left);
  Combine(h, margins.top);
  Combine(h, margins.right);
  Combine(h, margins.bottom);
}

// `count` must not exceed the array length: 6 for table borders, 8 for cell borders.
void Combine(size_t& h, const BorderInfo* borders, int count) noexcept {
  for (int i = 0; i < count; ++i) HashCombine(h, borders[i].Hash());
}

// These arrays follow TableBorderKind order (Top, Left, Bottom, Right first), not the bit order of
// the flags.
constexpr uint32_t kTableMargins[] = {TableUseTopMargin, TableUseLeftMargin, TableUseBottomMargin, TableUseRightMargin};
constexpr uint32_t kTableBorders[] = {TableUseTopBorder,    TableUseLeftBorder,
                                      TableUseBottomBorder, TableUseRightBorder,
                                      TableUseInsideHorizontalBorder, TableUseInsideVerticalBorder};
constexpr uint32_t kCellMargins[] = {CellUseTopMargin, CellUseLeftMargin, CellUseBottomMargin, CellUseRightMargin};
constexpr uint32_t kCellBorders[] = {CellUseTopBorder,         CellUseLeftBorder,
                                     CellUseBottomBorder,      CellUseRightBorder,
                                     CellUseInsideHorizontalBorder, CellUseInsideVerticalBorder,
                                     CellUseTopLeftDiagonalBorder,  CellUseTopRightDiagonalBorder};

}  // namespace

// Margins exist only for the first four sides. InsideHorizontal or a diagonal gives 0, a mask that
// Uses never matches.
uint32_t TableMarginOption(TableBorderKind side) noexcept {
  const auto i = static_cast<size_t>(side);
  return i < 4 ? kTableMargins[i] : 0;
}
// A table has six borders, so the two diagonals give 0.
uint32_t TableBorderOption(TableBorderKind side) noexcept {
  const auto i = static_cast<size_t>(side);
  return i < 6 ? kTableBorders[i] : 0;
}
uint32_t CellMarginOption(TableBorderKind side) noexcept {
  const auto i = static_cast<size_t>(side);
  return i < 4 ? kCellMargins[i] : 0;
}
// Cells take all eight kinds, diagonals included.
uint32_t CellBorderOption(TableBorderKind side) noexcept {
  const auto i = static_cast<size_t>(side);
  return i < 8 ? kCellBorders[i] : 0;
}

size_t TablePropertiesInfo::Hash() const noexcept {
  size_t h = options;
  Combine(h, cellMargins);
  Combine(h, cellSpacing);
  Combine(h, tableIndent);
  Combine(h, preferredWidth);
  const TableGeneralSettingsInfo& g = generalSettings;
  // The two band sizes share one word, column in the high half and row in the low half.
  HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(g.tableStyleColumnBandSize)) << 32) |
                     static_cast<uint32_t>(g.tableStyleRowBandSize));
  // The background colour fills the high word. The flags sit below it: overlap in bit 0,
  // double-border avoidance in bit 1, layout from bit 2, look from bit 8 and alignment from bit
  // 16.
  HashCombine(h, (static_cast<uint64_t>(g.backgroundColor) << 32) | (static_cast<uint32_t>(g.isTableOverlap) << 0) |
                     (static_cast<uint32_t>(g.avoidDoubleBorders) << 1) |
                     (static_cast<uint32_t>(g.tableLayout) << 2) | (static_cast<uint32_t>(g.tableLook) << 8) |
                     (static_cast<uint32_t>(g.tableAlignment) << 16));
  Combine(h, borders.borders, TableBorderCount);
  const TableFloatingPositionInfo& f = floatingPosition;
  HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(f.bottomFromText)) << 32) |
                     static_cast<uint32_t>(f.leftFromText));
  HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(f.topFromText)) << 32) |
                     static_cast<uint32_t>(f.rightFromText));
  HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(f.tableHorizontalPosition)) << 32) |
                     static_cast<uint32_t>(f.tableVerticalPosition));
  // The four alignment and anchor enums sit one byte apart, and the wrapping mode goes above bit
  // 32.
  HashCombine(h, static_cast<uint32_t>(f.horizAlign) | (static_cast<uint32_t>(f.vertAlign) << 8) |
                     (static_cast<uint32_t>(f.horizAnchor) << 16) | (static_cast<uint32_t>(f.vertAnchor) << 24) |
                     (static_cast<uint64_t>(f.textWrapping) << 32));
  return h;
}

size_t TableRowPropertiesInfo::Hash() const noexcept {
  size_t h = options;
  // The height is packed like a width unit, with its type high and its value low.
  HashCombine(h, (static_cast<uint64_t>(height.type) << 32) | static_cast<uint32_t>(height.value));
  Combine(h, widthBefore);
  Combine(h, widthAfter);
  Combine(h, cellSpacing);
  const TableRowGeneralSettingsInfo& g = generalSettings;
  HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(g.gridBefore)) << 32) | static_cast<uint32_t>(g.gridAfter));
  // The three row flags take bits 0 to 2, and the row alignment starts at bit 8.
  HashCombine(h, static_cast<uint32_t>(g.cantSplit) | (static_cast<uint32_t>(g.hideCellMark) << 1) |
                     (static_cast<uint32_t>(g.header) << 2) | (static_cast<uint32_t>(g.tableRowAlignment) << 8));
  return h;
}

size_t TableCellPropertiesInfo::Hash() const noexcept {
  size_t h = options;
  Combine(h, preferredWidth);
  Combine(h, cellMargins);
  Combine(h, borders.borders, TableCellBorderCount);
  const TableCellGeneralSettingsInfo& g = generalSettings;
  HashCombine(h, (static_cast<uint64_t>(g.backgroundColor) << 32) | g.foregroundColor);
  // The column span fills the high word and the conditional mask, at most 13 bits, fills the low
  // word.
  HashCombine(h, (static_cast<uint64_t>(static_cast<uint32_t>(g.columnSpan)) << 32) | g.cellConditionalFormatting);
  HashCombine(h, static_cast<uint32_t>(g.hideCellMark) | (static_cast<uint32_t>(g.noWrap) << 1) |
                     (static_cast<uint32_t>(g.fitText) << 2) | (static_cast<uint32_t>(g.textDirection) << 4) |
                     (static_cast<uint32_t>(g.verticalAlignment) << 8) |
                     (static_cast<uint32_t>(g.horizontalMerging) << 12) |
                     (static_cast<uint32_t>(g.verticalMerging) << 16) | (static_cast<uint32_t>(g.shading) << 20));
  return h;
}

}  // namespace zeda
