// The records behind table, row and cell formatting. A table, row, cell or table style stores only
// the cache index of its record; equal records are stored once however many cells share a look.
// Every record carries its use mask: a bit set means the record gives that value, a clear bit
// means the value comes from the next source (style chain, then the document defaults).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/formatting/Borders.h"
#include "model/formatting/UniqueItemsCache.h"
#include "model/sections/SectionInfos.h"

namespace zeda {

// This says how WidthUnitInfo::value is read: AutoWidth stores 0 for Auto, and ModelUnitsOrZero
// reads the value only for ModelUnits.
enum class WidthUnitType : uint8_t { Nil = 0, Auto = 1, FiftiethsOfPercent = 2, ModelUnits = 3 };

// A preferred width, a spacing, an indent or a cell margin. FiftiethsOfPercent: 5000 is 100%.
struct WidthUnitInfo {
  WidthUnitType type = WidthUnitType::Nil;
  int32_t value = 0;
  bool operator==(const WidthUnitInfo&) const = default;
  // Model(1440) is 1440 twips, and Percent50(2500) is 50%.
  static WidthUnitInfo Model(int32_t twips) noexcept { return {WidthUnitType::ModelUnits, twips}; }
  static WidthUnitInfo Percent50(int32_t fiftieths) noexcept { return {WidthUnitType::FiftiethsOfPercent, fiftieths}; }
  static WidthUnitInfo AutoWidth() noexcept { return {WidthUnitType::Auto, 0}; }
};

enum class HeightUnitType : uint8_t { Minimum = 0, Auto = 1, Exact = 2 };

struct HeightUnitInfo {
  HeightUnitType type = HeightUnitType::Auto;
  int32_t value = 0;
  bool operator==(const HeightUnitInfo&) const = default;
};

struct CellMarginsInfo {
  WidthUnitInfo left, top, right, bottom;
  bool operator==(const CellMarginsInfo&) const = default;
};

enum class TableLayoutType : uint8_t { Fixed = 0, Autofit = 1 };

// The table look: which parts of the table style apply.
enum TableLookTypes : uint8_t {
  // These are bit flags OR-ed into TableGeneralSettingsInfo::tableLook, so ApplyFirstRow |
  // ApplyFirstColumn is 5. The two banding flags work the other way round: a set bit turns that
  // banding off, so 0 leaves both bandings on.
  TableLookNone = 0,
  ApplyFirstRow = 1,
  ApplyLastRow = 2,
  ApplyFirstColumn = 4,
  ApplyLastColumn = 8,
  DoNotApplyRowBanding = 16,
  DoNotApplyColumnBanding = 32,
};

// Left is the default for both tables and rows.
enum class TableRowAlignment : uint8_t { Both = 0, Center = 1, Distribute = 2, Left = 3, NumTab = 4, Right = 5 };

struct TableGeneralSettingsInfo {
  int32_t tableStyleColumnBandSize = 1;
  int32_t tableStyleRowBandSize = 1;
  // By default overlap is on, double-border avoidance is off and the layout is autofit.
  bool isTableOverlap = true;
  bool avoidDoubleBorders = false;
  TableLayoutType tableLayout = TableLayoutType::Autofit;
  uint8_t tableLook = TableLookNone;
  uint32_t backgroundColor = 0;
  TableRowAlignment tableAlignment = TableRowAlignment::Left;
  bool operator==(const TableGeneralSettingsInfo&) const = default;
};

enum class HorizontalAlignMode : uint8_t { None, Center, Inside, Left, Outside, Right };
enum class VerticalAlignMode : uint8_t { None, Bottom, Center, Inline, Inside, Outside, Top };
enum class HorizontalAnchorTypes : uint8_t { Margin, Page, Column };
enum class VerticalAnchorTypes : uint8_t { Margin, Page, Paragraph };
enum class TableTextWrapping : uint8_t { Never, Around };

struct TableFloatingPositionInfo {
  int32_t bottomFromText = 0;
  int32_t leftFromText = 0;
  int32_t topFromText = 0;
  int32_t rightFromText = 0;
  int32_t tableHorizontalPosition = 0;
  int32_t tableVerticalPosition = 0;
  HorizontalAlignMode horizAlign = HorizontalAlignMode::None;
  VerticalAlignMode vertAlign = VerticalAlignMode::None;
  HorizontalAnchorTypes horizAnchor = HorizontalAnchorTypes::Page;
  VerticalAnchorTypes vertAnchor = VerticalAnchorTypes::Page;
  // Wrapping defaults to Never, so a record with TableUseFloatingPosition set does not float until
  // textWrapping is Around.
  TableTextWrapping textWrapping = TableTextWrapping::Never;
  bool operator==(const TableFloatingPositionInfo&) const = default;
};

// The six borders of a table, or of a cell with its two diagonals.
enum class TableBorderKind : uint8_t {
  // These values index the border arrays and the option tables in TableInfos.cpp. Tables use the
  // first six kinds; cells use all eight.
  Top,
  Left,
  Bottom,
  Right,
  InsideHorizontal,
  InsideVertical,
  TopLeftDiagonal,
  TopRightDiagonal,
};
constexpr int32_t TableBorderCount = 6;
constexpr int32_t TableCellBorderCount = 8;

// Borders are stored in TableBorderKind order, so Get(Top) is borders[0].
struct TableBordersInfo {
  BorderInfo borders[TableBorderCount];
  // Precondition: `kind` must be below TableBorderCount.
  const BorderInfo& Get(TableBorderKind kind) const noexcept { return borders[static_cast<int>(kind)]; }
  BorderInfo& Get(TableBorderKind kind) noexcept { return borders[static_cast<int>(kind)]; }
  bool operator==(const TableBordersInfo&) const = default;
};

struct TableCellBordersInfo {
  BorderInfo borders[TableCellBorderCount];
  const BorderInfo& Get(TableBorderKind kind) const noexcept { return borders[static_cast<int>(kind)]; }
  BorderInfo& Get(TableBorderKind kind) noexcept { return borders[static_cast<int>(kind)]; }
  bool operator==(const TableCellBordersInfo&) const = default;
};

// Use flags of table properties.
enum TablePropertiesOptions : uint32_t {
  TableUseLeftMargin = 0x1,
  TableUseRightMargin = 0x2,
  TableUseTopMargin = 0x4,
  TableUseBottomMargin = 0x8,
  TableUseCellSpacing = 0x10,
  TableUseTableIndent = 0x20,
  TableUseTableLayout = 0x40,
  TableUseTableLook = 0x80,
  TableUsePreferredWidth = 0x100,
  TableUseTableStyleColBandSize = 0x200,
  TableUseTableStyleRowBandSize = 0x400,
  TableUseTableOverlap = 0x800,
  TableUseFloatingPosition = 0x1000,
  // The border flags are not in TableBorderKind order; TableBorderOption maps a side to its flag.
  TableUseLeftBorder = 0x2000,
  TableUseRightBorder = 0x4000,
  TableUseTopBorder = 0x8000,
  TableUseBottomBorder = 0x10000,
  TableUseInsideHorizontalBorder = 0x20000,
  TableUseInsideVerticalBorder = 0x40000,
  TableUseBackgroundColor = 0x80000,
  TableUseTableAlignment = 0x100000,
  TableUseAvoidDoubleBorders = 0x200000,
};

enum TableRowPropertiesOptions : uint32_t {
  RowUseHeight = 0x1,
  RowUseCantSplit = 0x2,
  RowUseHideCellMark = 0x4,
  RowUseGridBefore = 0x8,
  RowUseGridAfter = 0x10,
  RowUseWidthBefore = 0x20,
  RowUseWidthAfter = 0x40,
  RowUseCellSpacing = 0x80,
  RowUseTableRowAlignment = 0x100,
  RowUseHeader = 0x400,
};

enum TableCellPropertiesOptions : uint32_t {
  CellUsePreferredWidth = 0x1,
  CellUseHideCellMark = 0x2,
  CellUseNoWrap = 0x4,
  CellUseFitText = 0x8,
  CellUseLeftMargin = 0x10,
  CellUseRightMargin = 0x20,
  CellUseTopMargin = 0x40,
  CellUseBottomMargin = 0x80,
  CellUseTextDirection = 0x100,
  CellUseVerticalAlignment = 0x200,
  CellUseCellConditionalFormatting = 0x800,
  CellUseLeftBorder = 0x1000,
  CellUseRightBorder = 0x2000,
  CellUseTopBorder = 0x4000,
  CellUseBottomBorder = 0x8000,
  CellUseInsideHorizontalBorder = 0x10000,
  CellUseInsideVerticalBorder = 0x20000,
  CellUseTopLeftDiagonalBorder = 0x40000,
  CellUseTopRightDiagonalBorder = 0x80000,
  CellUseBackgroundColor = 0x100000,
  CellUseForegroundColor = 0x200000,
  CellUseShading = 0x400000,
};

// The use flag of a margin or border side, for table and cell records.
uint32_t TableMarginOption(TableBorderKind side) noexcept;
uint32_t TableBorderOption(TableBorderKind side) noexcept;
uint32_t CellMarginOption(TableBorderKind side) noexcept;
uint32_t CellBorderOption(TableBorderKind side) noexcept;

struct TablePropertiesInfo {
  CellMarginsInfo cellMargins;
  WidthUnitInfo cellSpacing;
  WidthUnitInfo tableIndent;
  WidthUnitInfo preferredWidth;
  TableGeneralSettingsInfo generalSettings;
  TableBordersInfo borders;
  TableFloatingPositionInfo floatingPosition;
  // This is the use mask, built from TablePropertiesOptions bits; it is also the seed of Hash.
  uint32_t options = 0;

  // Returns true when any bit of `mask` is set, so Uses(TableUseLeftMargin | TableUseRightMargin)
  // holds when only the left margin is given.
  bool Uses(uint32_t mask) const noexcept { return (options & mask) != 0; }
  // A table floats when its position is in use and text wraps around it.
  bool IsFloating() const noexcept {
    return Uses(TableUseFloatingPosition) && floatingPosition.textWrapping == TableTextWrapping::Around;
  }
  bool operator==(const TablePropertiesInfo&) const = default;
  size_t Hash() const noexcept;
};

struct TableRowGeneralSettingsInfo {
  bool cantSplit = false;
  bool hideCellMark = false;
  bool header = false;
  int32_t gridBefore = 0;
  int32_t gridAfter = 0;
  TableRowAlignment tableRowAlignment = TableRowAlignment::Left;
  bool operator==(const TableRowGeneralSettingsInfo&) const = default;
};

struct TableRowPropertiesInfo {
  HeightUnitInfo height;
  WidthUnitInfo widthBefore;
  WidthUnitInfo widthAfter;
  WidthUnitInfo cellSpacing;
  TableRowGeneralSettingsInfo generalSettings;
  // This is the row use mask, built from TableRowPropertiesOptions bits and used as the seed of
  // Hash.
  uint32_t options = 0;

  bool Uses(uint32_t mask) const noexcept { return (options & mask) != 0; }
  bool operator==(const TableRowPropertiesInfo&) const = default;
  size_t Hash() const noexcept;
};

enum class MergingState : uint8_t { None = 0, Continue = 1, Restart = 2 };

enum class ShadingPattern : uint8_t {
  Clear,
  Solid,
  Pct5,
  Pct10,
  Pct12,
  Pct15,
  Pct20,
  Pct25,
  Pct30,
  Pct35,
  Pct37,
  Pct40,
  Pct45,
  Pct50,
  Pct55,
  Pct60,
  Pct62,
  Pct65,
  Pct70,
  Pct75,
  Pct80,
  Pct85,
  Pct87,
  Pct90,
  Pct95,
  HorzStripe,
  VertStripe,
  ReverseDiagStripe,
  DiagStripe,
  HorzCross,
  DiagCross,
  ThinHorzStripe,
  ThinVertStripe,
  ThinReverseDiagStripe,
  ThinDiagStripe,
  ThinHorzCross,
  ThinDiagCross,
  Nil,
};

// The conditional parts of a table style, and their bit (1 << type) in a cell's conditional mask.
enum class ConditionalTableStyleFormattingType : uint8_t {
  // These values are bit positions, so FirstRow at 11 owns bit 0x800 of a cell's mask.
  BottomLeftCell = 0,
  BottomRightCell = 1,
  TopLeftCell = 2,
  TopRightCell = 3,
  EvenRowBanding = 4,
  OddRowBanding = 5,
  EvenColumnBanding = 6,
  OddColumnBanding = 7,
  LastColumn = 8,
  FirstColumn = 9,
  LastRow = 10,
  FirstRow = 11,
  WholeTable = 12,
};
// The number of kinds, one more than the highest value.
constexpr int32_t ConditionalTableStyleFormattingTypeCount = 13;
// WholeTable (12) gives 0x1000, and all 13 bits fit in the 16-bit mask.
constexpr uint16_t ConditionalBit(ConditionalTableStyleFormattingType type) noexcept {
  return static_cast<uint16_t>(1u << static_cast<int>(type));
}

struct TableCellGeneralSettingsInfo {
  bool hideCellMark = false;
  bool noWrap = false;
  bool fitText = false;
  zeda::TextDirection textDirection = zeda::TextDirection::LeftToRightTopToBottom;
  VerticalAlignment verticalAlignment = VerticalAlignment::Top;
  // A cell spans one grid column unless set otherwise.
  int32_t columnSpan = 1;
  MergingState horizontalMerging = MergingState::None;
  MergingState verticalMerging = MergingState::None;
  // A new cell belongs only to the whole-table part of the style, with mask 0x1000.
  uint16_t cellConditionalFormatting = ConditionalBit(ConditionalTableStyleFormattingType::WholeTable);
  uint32_t backgroundColor = 0;
  uint32_t foregroundColor = 0;
  ShadingPattern shading = ShadingPattern::Clear;
  bool operator==(const TableCellGeneralSettingsInfo&) const = default;
};

struct TableCellPropertiesInfo {
  WidthUnitInfo preferredWidth;
  CellMarginsInfo cellMargins;
  TableCellBordersInfo borders;
  TableCellGeneralSettingsInfo generalSettings;
  // This is the cell use mask, built from TableCellPropertiesOptions bits and used as the seed of
  // Hash.
  uint32_t options = 0;

  bool Uses(uint32_t mask) const noexcept { return (options & mask) != 0; }
  bool operator==(const TableCellPropertiesInfo&) const = default;
  size_t Hash() const noexcept;
};

using TablePropertiesInfoCache = UniqueItemsCache<TablePropertiesInfo>;
using TableRowPropertiesInfoCache = UniqueItemsCache<TableRowPropertiesInfo>;
using TableCellPropertiesInfoCache = UniqueItemsCache<TableCellPropertiesInfo>;

// Row and column positions in the table style's sense (cached per row and cell).
enum class ConditionalRowType : uint8_t { Unknown = 0, FirstRow = 1, LastRow = 2, EvenRowBand = 3, OddRowBand = 4, Normal = 5 };
enum class ConditionalColumnType : uint8_t {
  Unknown = 0,
  FirstColumn = 1,
  LastColumn = 2,
  EvenColumnBand = 3,
  OddColumnBand = 4,
  Normal = 5,
};

// How a new table's column widths are chosen.
enum class TableAutoFitBehaviorType : uint8_t { FixedColumnWidth = 0, AutoFitToContents = 1, AutoFitToWindow = 2 };

// The twips of a width unit given in model units; other kinds give 0.
inline int32_t ModelUnitsOrZero(const WidthUnitInfo& unit) noexcept {
  // Model(720) gives 720, while Percent50(5000) and AutoWidth give 0, so percent and auto widths
  // count as zero here.
  return unit.type == WidthUnitType::ModelUnits ? unit.value : 0;
}

}  // namespace zeda
