/*
 * Stores table, row and cell formatting as indexes into shared caches of property records held by
 * the document model. Setters edit a record through Modify, and each one also sets that value's
 * use flag in the record's options. Each element's owner writes the chosen index into the
 * element's slot and then clears only the cached data that depends on that kind of element.
 * ApplyChanges reports a change as the run range spanning the element's paragraphs. Merging copies
 * only values that the source marks as used and the target does not, so a value the target already
 * holds is never overwritten.
 */
#include "model/tables/TableProperties.h"

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/DocumentCache.h"
#include "model/tables/Table.h"
#include "model/text/PieceTable.h"

namespace zeda {

// The four real change types all map to one action set, the one the inner comment describes; None,
// and any value the switch does not list, give no actions.
DocumentModelChangeActions ChangeActionsFor(TablePropertiesChangeType type) noexcept {
  switch (type) {
    case TablePropertiesChangeType::None: return 0;
    case TablePropertiesChangeType::Table:
    case TablePropertiesChangeType::Row:
    case TablePropertiesChangeType::Cell:
    case TablePropertiesChangeType::BatchUpdate:
      // Redraw, primary and secondary layout, the selection and the caret's formatting.
      return 0x4003F;
  }
  return 0;
}

// slot points at the element's stored properties index, and SetPropertiesIndex writes through it.
// kind decides how element is cast later, so element must really be a Table, TableRow or TableCell
// matching it.
TableElementPropertiesOwner::TableElementPropertiesOwner(PieceTable* pieceTable, int32_t* slot, Kind kind,
                                                         const void* element)
    : pieceTable_(pieceTable), slot_(slot), kind_(kind), element_(element) {
  // Only the piece table is checked; a null slot or element is not rejected here.
  if (!pieceTable) throw ArgumentNilException("DocumentModelPart");
}

DocumentModel* TableElementPropertiesOwner::GetDocumentModel() const { return pieceTable_->GetDocumentModel(); }

// The index is stored before anything is reset, so any layout data rebuilt afterwards reads the
// new properties.
void TableElementPropertiesOwner::SetPropertiesIndex(int32_t index) {
  *slot_ = index;
  switch (kind_) {
    case Kind::Table:
      // The table's look and band sizes decide the row and column kinds, and through them its
      // paragraphs' resolved formatting.
      const_cast<Table*>(static_cast<const Table*>(element_))->OnPropertiesChanged();
      break;
    case Kind::Row:
    case Kind::Cell: {
      // A row's or a cell's own values reach neither the kinds (which follow positions and the
      // table's values) nor the paragraphs, only the table's grid. Resetting the whole table here
      // made every pass that sets a value on each cell (normalizing spans after loading) cost the
      // square of the table's size.
      auto* cell = kind_ == Kind::Cell ? const_cast<TableCell*>(static_cast<const TableCell*>(element_)) : nullptr;
      const TableRow* row = cell ? cell->GetRow() : static_cast<const TableRow*>(element_);
      // Only a cell change resets its row's cell columns; a row change goes straight to the
      // table's layout cache. A row with no table, or a cell with no row, stops the reset at that
      // point without an error.
      if (cell && row) const_cast<TableRow*>(row)->ResetCellColumns();
      if (Table* table = row ? row->GetTable() : nullptr) table->ResetCachedLayoutInfo();
      break;
    }
  }
}

// Finds the element's paragraph span by its kind and applies the actions to every run from the
// first run of the first paragraph to the last run of the last.
void TableElementPropertiesOwner::ApplyChanges(DocumentModelChangeActions actions) {
  ParagraphIndex first = -1, last = -1;
  switch (kind_) {
    case Kind::Table: {
      auto* table = static_cast<const Table*>(element_);
      first = table->GetStartParagraphIndex();
      last = table->GetEndParagraphIndex();
      break;
    }
    case Kind::Row: {
      auto* row = static_cast<const TableRow*>(element_);
      first = row->GetStartParagraphIndex();
      last = row->GetEndParagraphIndex();
      break;
    }
    case Kind::Cell: {
      auto* cell = static_cast<const TableCell*>(element_);
      first = cell->GetStartParagraphIndex();
      last = cell->GetEndParagraphIndex();
      break;
    }
  }
  const auto& paragraphs = pieceTable_->Paragraphs();
  // An element whose indexes are unset (still -1), reversed or past the paragraph list changes
  // nothing and raises no error.
  if (first < 0 || last < first || last >= paragraphs.Count()) return;
  pieceTable_->ApplyChangesCore(actions, paragraphs[first]->GetFirstRunIndex(), paragraphs[last]->GetLastRunIndex());
}

// ---- traits -------------------------------------------------------------------------------------

const TablePropertiesInfo& TablePropertiesTraits::GetCachedItem(DocumentModel& model, int32_t index) {
  // An index outside the cache reads entry 0 instead, so each of the three caches must hold at
  // least one entry before any lookup.
  auto& cache = model.Cache().TablePropertiesInfoCache();
  return cache[index >= 0 && index < cache.Count() ? index : 0];
}
int32_t TablePropertiesTraits::GetItemIndex(DocumentModel& model, const Formatting& formatting) {
  return model.Cache().TablePropertiesInfoCache().GetItemIndex(formatting);
}
const TableRowPropertiesInfo& TableRowPropertiesTraits::GetCachedItem(DocumentModel& model, int32_t index) {
  auto& cache = model.Cache().TableRowPropertiesInfoCache();
  return cache[index >= 0 && index < cache.Count() ? index : 0];
}
int32_t TableRowPropertiesTraits::GetItemIndex(DocumentModel& model, const Formatting& formatting) {
  return model.Cache().TableRowPropertiesInfoCache().GetItemIndex(formatting);
}
const TableCellPropertiesInfo& TableCellPropertiesTraits::GetCachedItem(DocumentModel& model, int32_t index) {
  auto& cache = model.Cache().TableCellPropertiesInfoCache();
  return cache[index >= 0 && index < cache.Count() ? index : 0];
}
int32_t TableCellPropertiesTraits::GetItemIndex(DocumentModel& model, const Formatting& formatting) {
  return model.Cache().TableCellPropertiesInfoCache().GetItemIndex(formatting);
}

// ---- merging ------------------------------------------------------------------------------------

namespace {

// Copies one value only when the source marks it as used and the target does not yet, then marks
// it in the target. Example: the target uses the left margin and the source uses left and right,
// so only the right margin is taken.
template <typename T>
void TakeIf(uint32_t& options, uint32_t sourceOptions, uint32_t mask, T& target, const T& source) {
  if ((sourceOptions & mask) && !(options & mask)) {
    target = source;
    options |= mask;
  }
}

// Each flagged value goes through TakeIf on its own, so a partly set target keeps its values and
// gains only the ones it lacks. Table borders use one flag per side, from TableBorderOption.
void MergeInto(TablePropertiesInfo& t, const TablePropertiesInfo& s) {
  uint32_t& o = t.options;
  const uint32_t so = s.options;
  TakeIf(o, so, TableUseLeftMargin, t.cellMargins.left, s.cellMargins.left);
  TakeIf(o, so, TableUseRightMargin, t.cellMargins.right, s.cellMargins.right);
  TakeIf(o, so, TableUseTopMargin, t.cellMargins.top, s.cellMargins.top);
  TakeIf(o, so, TableUseBottomMargin, t.cellMargins.bottom, s.cellMargins.bottom);
  TakeIf(o, so, TableUseCellSpacing, t.cellSpacing, s.cellSpacing);
  TakeIf(o, so, TableUseTableIndent, t.tableIndent, s.tableIndent);
  TakeIf(o, so, TableUsePreferredWidth, t.preferredWidth, s.preferredWidth);
  auto& g = t.generalSettings;
  const auto& sg = s.generalSettings;
  TakeIf(o, so, TableUseTableLayout, g.tableLayout, sg.tableLayout);
  TakeIf(o, so, TableUseTableLook, g.tableLook, sg.tableLook);
  TakeIf(o, so, TableUseTableStyleColBandSize, g.tableStyleColumnBandSize, sg.tableStyleColumnBandSize);
  TakeIf(o, so, TableUseTableStyleRowBandSize, g.tableStyleRowBandSize, sg.tableStyleRowBandSize);
  TakeIf(o, so, TableUseTableOverlap, g.isTableOverlap, sg.isTableOverlap);
  TakeIf(o, so, TableUseAvoidDoubleBorders, g.avoidDoubleBorders, sg.avoidDoubleBorders);
  TakeIf(o, so, TableUseBackgroundColor, g.backgroundColor, sg.backgroundColor);
  TakeIf(o, so, TableUseTableAlignment, g.tableAlignment, sg.tableAlignment);
  TakeIf(o, so, TableUseFloatingPosition, t.floatingPosition, s.floatingPosition);
  for (int i = 0; i < TableBorderCount; ++i)
    TakeIf(o, so, TableBorderOption(static_cast<TableBorderKind>(i)), t.borders.borders[i], s.borders.borders[i]);
}

// Same rule for rows: height, the widths before and after, spacing and the general settings each
// move only when flagged in the source and not yet in the target.
void MergeInto(TableRowPropertiesInfo& t, const TableRowPropertiesInfo& s) {
  uint32_t& o = t.options;
  const uint32_t so = s.options;
  TakeIf(o, so, RowUseHeight, t.height, s.height);
  TakeIf(o, so, RowUseWidthBefore, t.widthBefore, s.widthBefore);
  TakeIf(o, so, RowUseWidthAfter, t.widthAfter, s.widthAfter);
  TakeIf(o, so, RowUseCellSpacing, t.cellSpacing, s.cellSpacing);
  auto& g = t.generalSettings;
  const auto& sg = s.generalSettings;
  TakeIf(o, so, RowUseCantSplit, g.cantSplit, sg.cantSplit);
  TakeIf(o, so, RowUseHideCellMark, g.hideCellMark, sg.hideCellMark);
  TakeIf(o, so, RowUseHeader, g.header, sg.header);
  TakeIf(o, so, RowUseGridBefore, g.gridBefore, sg.gridBefore);
  TakeIf(o, so, RowUseGridAfter, g.gridAfter, sg.gridAfter);
  TakeIf(o, so, RowUseTableRowAlignment, g.tableRowAlignment, sg.tableRowAlignment);
}

// Cell borders loop over TableCellBorderCount sides, each with its own CellBorderOption flag.
// Column span and merging states have no flag, so a merge never copies them.
void MergeInto(TableCellPropertiesInfo& t, const TableCellPropertiesInfo& s) {
  uint32_t& o = t.options;
  const uint32_t so = s.options;
  TakeIf(o, so, CellUsePreferredWidth, t.preferredWidth, s.preferredWidth);
  TakeIf(o, so, CellUseLeftMargin, t.cellMargins.left, s.cellMargins.left);
  TakeIf(o, so, CellUseRightMargin, t.cellMargins.right, s.cellMargins.right);
  TakeIf(o, so, CellUseTopMargin, t.cellMargins.top, s.cellMargins.top);
  TakeIf(o, so, CellUseBottomMargin, t.cellMargins.bottom, s.cellMargins.bottom);
  for (int i = 0; i < TableCellBorderCount; ++i)
    TakeIf(o, so, CellBorderOption(static_cast<TableBorderKind>(i)), t.borders.borders[i], s.borders.borders[i]);
  auto& g = t.generalSettings;
  const auto& sg = s.generalSettings;
  TakeIf(o, so, CellUseHideCellMark, g.hideCellMark, sg.hideCellMark);
  TakeIf(o, so, CellUseNoWrap, g.noWrap, sg.noWrap);
  TakeIf(o, so, CellUseFitText, g.fitText, sg.fitText);
  TakeIf(o, so, CellUseTextDirection, g.textDirection, sg.textDirection);
  TakeIf(o, so, CellUseVerticalAlignment, g.verticalAlignment, sg.verticalAlignment);
  TakeIf(o, so, CellUseCellConditionalFormatting, g.cellConditionalFormatting, sg.cellConditionalFormatting);
  TakeIf(o, so, CellUseBackgroundColor, g.backgroundColor, sg.backgroundColor);
  TakeIf(o, so, CellUseForegroundColor, g.foregroundColor, sg.foregroundColor);
  TakeIf(o, so, CellUseShading, g.shading, sg.shading);
}

}  // namespace

// Runs the merge through Modify, the same path the setters use, so a merge goes through the cache
// and the owner like any single edit.
template <typename Traits>
void TableElementProperties<Traits>::Merge(const InfoType& source) {
  Modify([&](InfoType& info) { MergeInto(info, source); });
}
// Explicit instantiations for the three traits that this file defines; Merge is built only for
// these.
template class TableElementProperties<TablePropertiesTraits>;
template class TableElementProperties<TableRowPropertiesTraits>;
template class TableElementProperties<TableCellPropertiesTraits>;

// ---- setters ------------------------------------------------------------------------------------

namespace {
// Maps the four margin sides to their fields. Any other side throws instead of writing a field.
WidthUnitInfo& MarginOf(CellMarginsInfo& margins, TableBorderKind side) {
  switch (side) {
    case TableBorderKind::Top: return margins.top;
    case TableBorderKind::Left: return margins.left;
    case TableBorderKind::Bottom: return margins.bottom;
    case TableBorderKind::Right: return margins.right;
    default: throw ArgumentException("side", "a cell margin is top, left, bottom or right");
  }
}
}  // namespace

// The side is checked before Modify, so an invalid side throws and leaves the properties
// unchanged.
void TableProperties::SetCellMargin(TableBorderKind side, WidthUnitInfo value) {
  const uint32_t option = TableMarginOption(side);
  if (!option) throw ArgumentException("side", "a cell margin is top, left, bottom or right");
  Modify([&](TablePropertiesInfo& info) {
    MarginOf(info.cellMargins, side) = value;
    info.options |= option;
  });
}

void TableProperties::SetTableLayout(TableLayoutType value) {
  Modify([&](TablePropertiesInfo& i) { i.generalSettings.tableLayout = value; i.options |= TableUseTableLayout; });
}
void TableProperties::SetTableLook(uint8_t value) {
  Modify([&](TablePropertiesInfo& i) { i.generalSettings.tableLook = value; i.options |= TableUseTableLook; });
}
// Band sizes below 1 are rejected; 1 is the smallest band allowed.
void TableProperties::SetTableStyleColumnBandSize(int32_t value) {
  if (value < 1) throw ArgumentOutOfRangeException("TableStyleColBandSize");
  Modify([&](TablePropertiesInfo& i) {
    i.generalSettings.tableStyleColumnBandSize = value;
    i.options |= TableUseTableStyleColBandSize;
  });
}
void TableProperties::SetTableStyleRowBandSize(int32_t value) {
  if (value < 1) throw ArgumentOutOfRangeException("TableStyleRowBandSize");
  Modify([&](TablePropertiesInfo& i) {
    i.generalSettings.tableStyleRowBandSize = value;
    i.options |= TableUseTableStyleRowBandSize;
  });
}
void TableProperties::SetIsTableOverlap(bool value) {
  Modify([&](TablePropertiesInfo& i) { i.generalSettings.isTableOverlap = value; i.options |= TableUseTableOverlap; });
}
void TableProperties::SetAvoidDoubleBorders(bool value) {
  Modify([&](TablePropertiesInfo& i) {
    i.generalSettings.avoidDoubleBorders = value;
    i.options |= TableUseAvoidDoubleBorders;
  });
}
void TableProperties::SetBackgroundColor(uint32_t value) {
  Modify([&](TablePropertiesInfo& i) {
    i.generalSettings.backgroundColor = value;
    i.options |= TableUseBackgroundColor;
  });
}
void TableProperties::SetTableAlignment(TableRowAlignment value) {
  Modify([&](TablePropertiesInfo& i) {
    i.generalSettings.tableAlignment = value;
    i.options |= TableUseTableAlignment;
  });
}
// A side that has no table border option is rejected before the record is touched.
void TableProperties::SetBorder(TableBorderKind side, const BorderInfo& border) {
  const uint32_t option = TableBorderOption(side);
  if (!option) throw ArgumentException("side", "a table has no diagonal borders");
  Modify([&](TablePropertiesInfo& i) {
    i.borders.Get(side) = border;
    i.options |= option;
  });
}

// A negative height value throws. A valid height is stored through SetValue along with the
// RowUseHeight flag.
void TableRowProperties::SetHeight(HeightUnitInfo value) {
  if (value.value < 0) throw ArgumentOutOfRangeException("Height");
  SetValue(&TableRowPropertiesInfo::height, value, RowUseHeight);
}
void TableRowProperties::SetCantSplit(bool value) {
  Modify([&](TableRowPropertiesInfo& i) { i.generalSettings.cantSplit = value; i.options |= RowUseCantSplit; });
}
void TableRowProperties::SetHideCellMark(bool value) {
  Modify([&](TableRowPropertiesInfo& i) { i.generalSettings.hideCellMark = value; i.options |= RowUseHideCellMark; });
}
void TableRowProperties::SetHeader(bool value) {
  Modify([&](TableRowPropertiesInfo& i) { i.generalSettings.header = value; i.options |= RowUseHeader; });
}
// Grid columns skipped before or after a row cannot be negative; InitializeColumnWidths starts a
// row's first cell at its grid-before column.
void TableRowProperties::SetGridBefore(int32_t value) {
  if (value < 0) throw ArgumentOutOfRangeException("GridBefore");
  Modify([&](TableRowPropertiesInfo& i) { i.generalSettings.gridBefore = value; i.options |= RowUseGridBefore; });
}
void TableRowProperties::SetGridAfter(int32_t value) {
  if (value < 0) throw ArgumentOutOfRangeException("GridAfter");
  Modify([&](TableRowPropertiesInfo& i) { i.generalSettings.gridAfter = value; i.options |= RowUseGridAfter; });
}
void TableRowProperties::SetTableRowAlignment(TableRowAlignment value) {
  Modify([&](TableRowPropertiesInfo& i) {
    i.generalSettings.tableRowAlignment = value;
    i.options |= RowUseTableRowAlignment;
  });
}

void TableCellProperties::SetCellMargin(TableBorderKind side, WidthUnitInfo value) {
  const uint32_t option = CellMarginOption(side);
  if (!option) throw ArgumentException("side", "a cell margin is top, left, bottom or right");
  Modify([&](TableCellPropertiesInfo& info) {
    MarginOf(info.cellMargins, side) = value;
    info.options |= option;
  });
}
// Writes the chosen side's border and sets the flag that CellBorderOption gives for that side.
void TableCellProperties::SetBorder(TableBorderKind side, const BorderInfo& border) {
  Modify([&](TableCellPropertiesInfo& i) {
    i.borders.Get(side) = border;
    i.options |= CellBorderOption(side);
  });
}
void TableCellProperties::SetHideCellMark(bool value) {
  Modify([&](TableCellPropertiesInfo& i) { i.generalSettings.hideCellMark = value; i.options |= CellUseHideCellMark; });
}
void TableCellProperties::SetNoWrap(bool value) {
  Modify([&](TableCellPropertiesInfo& i) { i.generalSettings.noWrap = value; i.options |= CellUseNoWrap; });
}
void TableCellProperties::SetFitText(bool value) {
  Modify([&](TableCellPropertiesInfo& i) { i.generalSettings.fitText = value; i.options |= CellUseFitText; });
}
void TableCellProperties::SetTextDirection(zeda::TextDirection value) {
  Modify([&](TableCellPropertiesInfo& i) {
    i.generalSettings.textDirection = value;
    i.options |= CellUseTextDirection;
  });
}
void TableCellProperties::SetVerticalAlignment(zeda::VerticalAlignment value) {
  Modify([&](TableCellPropertiesInfo& i) {
    i.generalSettings.verticalAlignment = value;
    i.options |= CellUseVerticalAlignment;
  });
}
// Span and vertical merging always count as set: they have no use flag.
void TableCellProperties::SetColumnSpan(int32_t value) {
  // A cell spans at least one grid column; zero and negative spans throw.
  if (value < 1) throw ArgumentOutOfRangeException("ColumnSpan");
  Modify([&](TableCellPropertiesInfo& i) { i.generalSettings.columnSpan = value; });
}
void TableCellProperties::SetHorizontalMerging(MergingState value) {
  // Sets the merging state without setting any use flag.
  Modify([&](TableCellPropertiesInfo& i) { i.generalSettings.horizontalMerging = value; });
}
void TableCellProperties::SetVerticalMerging(MergingState value) {
  Modify([&](TableCellPropertiesInfo& i) { i.generalSettings.verticalMerging = value; });
}
// The conditional formatting value is stored whole as the given 16-bit value and marked as used.
void TableCellProperties::SetCellConditionalFormatting(uint16_t value) {
  Modify([&](TableCellPropertiesInfo& i) {
    i.generalSettings.cellConditionalFormatting = value;
    i.options |= CellUseCellConditionalFormatting;
  });
}
void TableCellProperties::SetBackgroundColor(uint32_t value) {
  Modify([&](TableCellPropertiesInfo& i) {
    i.generalSettings.backgroundColor = value;
    i.options |= CellUseBackgroundColor;
  });
}
void TableCellProperties::SetForegroundColor(uint32_t value) {
  Modify([&](TableCellPropertiesInfo& i) {
    i.generalSettings.foregroundColor = value;
    i.options |= CellUseForegroundColor;
  });
}
// Shading is stored and flagged like the colors above it.
void TableCellProperties::SetShading(ShadingPattern value) {
  Modify([&](TableCellPropertiesInfo& i) { i.generalSettings.shading = value; i.options |= CellUseShading; });
}

}  // namespace zeda
