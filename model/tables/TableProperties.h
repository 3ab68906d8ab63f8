// The undoable property objects of tables, rows, cells and table styles. Each is a locator over an
// index slot in its owner; a setter writes the value and its use flag into a copy of the record,
// interns the copy and records the index change, which reports a layout change over the paragraphs
// of the table, row or cell (or of the whole document for a style).
#pragma once

#include <cstdint>
#include <memory>

#include "model/formatting/PropertyObjects.h"
#include "model/tables/TableInfos.h"

namespace zeda {

class Table;
class TableRow;
class TableCell;

enum class TablePropertiesChangeType : uint8_t { None, Table, Row, Cell, BatchUpdate };
DocumentModelChangeActions ChangeActionsFor(TablePropertiesChangeType type) noexcept;

// The slot of a table's direct properties, a row's properties or table-properties exception, or a
// cell's properties. Objects of a table live as long as the history can bring them back, so the
// owner keeps plain pointers.
class TableElementPropertiesOwner final : public IPropertiesOwner {
 public:
  enum class Kind : uint8_t { Table, Row, Cell };
  // A null piece table raises the argument error naming "DocumentModelPart".
  TableElementPropertiesOwner(PieceTable* pieceTable, int32_t* slot, Kind kind, const void* element);
  DocumentModel* GetDocumentModel() const override;
  PieceTable* GetPieceTable() const override { return pieceTable_; }
  int32_t GetPropertiesIndex() const override { return *slot_; }
  void SetPropertiesIndex(int32_t index) override;
  void ApplyChanges(DocumentModelChangeActions actions) override;
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<TableElementPropertiesOwner>(pieceTable_, slot_, kind_, element_);
  }

 private:
  PieceTable* pieceTable_;
  int32_t* slot_;
  Kind kind_;
  const void* element_;
};

#define ZEDA_TABLE_TRAITS(TraitsName, Info)                                      \
  struct TraitsName {                                                            \
    using Formatting = Info;                                                     \
    using ChangeType = TablePropertiesChangeType;                                \
    static constexpr ChangeType BatchChange = ChangeType::BatchUpdate;           \
    static const Formatting& GetCachedItem(DocumentModel& model, int32_t index); \
    static Formatting GetItem(DocumentModel& model, int32_t index) { return GetCachedItem(model, index); } \
    static int32_t GetItemIndex(DocumentModel& model, const Formatting& formatting); \
    static bool Allowed(const DocumentModel&) { return true; }                   \
  };
ZEDA_TABLE_TRAITS(TablePropertiesTraits, TablePropertiesInfo)
ZEDA_TABLE_TRAITS(TableRowPropertiesTraits, TableRowPropertiesInfo)
ZEDA_TABLE_TRAITS(TableCellPropertiesTraits, TableCellPropertiesInfo)
#undef ZEDA_TABLE_TRAITS

template <typename Traits>
class TableElementProperties : public IndexBasedProperties<Traits> {
 public:
  using InfoType = typename Traits::Formatting;
  explicit TableElementProperties(std::unique_ptr<IPropertiesOwner> owner)
      : IndexBasedProperties<Traits>(std::move(owner)) {}

  // The record in the cache, or the pending one inside an update.
  const InfoType& Info() const {
    if (const InfoType* pending = this->Pending()) return *pending;
    return Traits::GetCachedItem(this->Model(), this->Index());
  }
  uint32_t Options() const { return Info().options; }
  bool Uses(uint32_t mask) const { return (Info().options & mask) != 0; }
  // Any change at all through one function: readers fill a record this way.
  template <typename F>
  void Modify(F&& change) {
    this->Change(
        [&](InfoType& info) {
          InfoType before = info;
          change(info);
          return !(before == info);
        },
        KindOf());
  }
  // The values of `mask` go back to inherited.
  void ResetUse(uint32_t mask) {
    Modify([&](InfoType& info) { info.options &= ~mask; });
  }
  // Takes every value `source` sets and this record does not (readers merge style parts this way).
  void Merge(const InfoType& source);

 protected:
  // Sets a value and its use flag.
  template <typename T>
  void SetValue(T InfoType::*member, const T& value, uint32_t option) {
    Modify([&](InfoType& info) {
      info.*member = value;
      info.options |= option;
    });
  }
  virtual TablePropertiesChangeType KindOf() const = 0;
};

class TableProperties : public TableElementProperties<TablePropertiesTraits> {
 public:
  using TableElementProperties::TableElementProperties;

  const WidthUnitInfo& GetLeftMargin() const { return Info().cellMargins.left; }
  const WidthUnitInfo& GetRightMargin() const { return Info().cellMargins.right; }
  const WidthUnitInfo& GetTopMargin() const { return Info().cellMargins.top; }
  const WidthUnitInfo& GetBottomMargin() const { return Info().cellMargins.bottom; }
  // Top, left, bottom or right.
  void SetCellMargin(TableBorderKind side, WidthUnitInfo value);
  void SetLeftMargin(WidthUnitInfo value) { SetCellMargin(TableBorderKind::Left, value); }
  void SetRightMargin(WidthUnitInfo value) { SetCellMargin(TableBorderKind::Right, value); }
  void SetTopMargin(WidthUnitInfo value) { SetCellMargin(TableBorderKind::Top, value); }
  void SetBottomMargin(WidthUnitInfo value) { SetCellMargin(TableBorderKind::Bottom, value); }
  const WidthUnitInfo& GetCellSpacing() const { return Info().cellSpacing; }
  void SetCellSpacing(WidthUnitInfo value) { SetValue(&TablePropertiesInfo::cellSpacing, value, TableUseCellSpacing); }
  const WidthUnitInfo& GetTableIndent() const { return Info().tableIndent; }
  void SetTableIndent(WidthUnitInfo value) { SetValue(&TablePropertiesInfo::tableIndent, value, TableUseTableIndent); }
  const WidthUnitInfo& GetPreferredWidth() const { return Info().preferredWidth; }
  void SetPreferredWidth(WidthUnitInfo value) {
    SetValue(&TablePropertiesInfo::preferredWidth, value, TableUsePreferredWidth);
  }
  const TableGeneralSettingsInfo& GetGeneralSettings() const { return Info().generalSettings; }
  void SetTableLayout(TableLayoutType value);
  void SetTableLook(uint8_t value);
  // A band size below 1 raises an argument error.
  void SetTableStyleColumnBandSize(int32_t value);
  void SetTableStyleRowBandSize(int32_t value);
  void SetIsTableOverlap(bool value);
  void SetAvoidDoubleBorders(bool value);
  void SetBackgroundColor(uint32_t value);
  void SetTableAlignment(TableRowAlignment value);
  const BorderInfo& GetBorder(TableBorderKind side) const { return Info().borders.Get(side); }
  // One of the six table borders; a diagonal raises an argument error.
  void SetBorder(TableBorderKind side, const BorderInfo& border);
  const TableFloatingPositionInfo& GetFloatingPosition() const { return Info().floatingPosition; }
  void SetFloatingPosition(const TableFloatingPositionInfo& value) {
    SetValue(&TablePropertiesInfo::floatingPosition, value, TableUseFloatingPosition);
  }

 protected:
  TablePropertiesChangeType KindOf() const override {
    return IsUpdateLocked() ? TablePropertiesChangeType::BatchUpdate : TablePropertiesChangeType::Table;
  }
};

class TableRowProperties : public TableElementProperties<TableRowPropertiesTraits> {
 public:
  using TableElementProperties::TableElementProperties;

  const HeightUnitInfo& GetHeight() const { return Info().height; }
  // A negative value raises an argument error.
  void SetHeight(HeightUnitInfo value);
  const WidthUnitInfo& GetWidthBefore() const { return Info().widthBefore; }
  void SetWidthBefore(WidthUnitInfo value) { SetValue(&TableRowPropertiesInfo::widthBefore, value, RowUseWidthBefore); }
  const WidthUnitInfo& GetWidthAfter() const { return Info().widthAfter; }
  void SetWidthAfter(WidthUnitInfo value) { SetValue(&TableRowPropertiesInfo::widthAfter, value, RowUseWidthAfter); }
  const WidthUnitInfo& GetCellSpacing() const { return Info().cellSpacing; }
  void SetCellSpacing(WidthUnitInfo value) { SetValue(&TableRowPropertiesInfo::cellSpacing, value, RowUseCellSpacing); }
  const TableRowGeneralSettingsInfo& GetGeneralSettings() const { return Info().generalSettings; }
  void SetCantSplit(bool value);
  void SetHideCellMark(bool value);
  void SetHeader(bool value);
  // A negative count raises an argument error.
  void SetGridBefore(int32_t value);
  void SetGridAfter(int32_t value);
  void SetTableRowAlignment(TableRowAlignment value);

 protected:
  TablePropertiesChangeType KindOf() const override {
    return IsUpdateLocked() ? TablePropertiesChangeType::BatchUpdate : TablePropertiesChangeType::Row;
  }
};

class TableCellProperties : public TableElementProperties<TableCellPropertiesTraits> {
 public:
  using TableElementProperties::TableElementProperties;

  const WidthUnitInfo& GetPreferredWidth() const { return Info().preferredWidth; }
  void SetPreferredWidth(WidthUnitInfo value) {
    SetValue(&TableCellPropertiesInfo::preferredWidth, value, CellUsePreferredWidth);
  }
  const CellMarginsInfo& GetCellMargins() const { return Info().cellMargins; }
  void SetCellMargin(TableBorderKind side, WidthUnitInfo value);
  void SetLeftMargin(WidthUnitInfo value) { SetCellMargin(TableBorderKind::Left, value); }
  void SetRightMargin(WidthUnitInfo value) { SetCellMargin(TableBorderKind::Right, value); }
  void SetTopMargin(WidthUnitInfo value) { SetCellMargin(TableBorderKind::Top, value); }
  void SetBottomMargin(WidthUnitInfo value) { SetCellMargin(TableBorderKind::Bottom, value); }
  const BorderInfo& GetBorder(TableBorderKind side) const { return Info().borders.Get(side); }
  void SetBorder(TableBorderKind side, const BorderInfo& border);
  const TableCellGeneralSettingsInfo& GetGeneralSettings() const { return Info().generalSettings; }
  void SetHideCellMark(bool value);
  void SetNoWrap(bool value);
  void SetFitText(bool value);
  void SetTextDirection(zeda::TextDirection value);
  void SetVerticalAlignment(zeda::VerticalAlignment value);
  // Below 1 raises an argument error.
  void SetColumnSpan(int32_t value);
  void SetHorizontalMerging(MergingState value);
  void SetVerticalMerging(MergingState value);
  void SetCellConditionalFormatting(uint16_t value);
  void SetBackgroundColor(uint32_t value);
  void SetForegroundColor(uint32_t value);
  void SetShading(ShadingPattern value);

 protected:
  TablePropertiesChangeType KindOf() const override {
    return IsUpdateLocked() ? TablePropertiesChangeType::BatchUpdate : TablePropertiesChangeType::Cell;
  }
};

// The document defaults: the last source of every table, row and cell value.
TableProperties GetDefaultTableProperties(DocumentModel& model);
TableRowProperties GetDefaultTableRowProperties(DocumentModel& model);
TableCellProperties GetDefaultTableCellProperties(DocumentModel& model);

}  // namespace zeda
