/*
 * Defines table styles and table cell styles, whose property sets each sit in a
 * StylePropertiesOwner bound to one index field of the owning object. A table style answers
 * property queries by walking layers: for a cell position, its conditional parts (most specific
 * first) and then its own properties, repeated up the parent chain until a layer answers. Creating
 * a conditional part, or resetting a style's cached indices, makes the tables of the document's
 * piece tables recompute their row and column kinds. The collections seed a default style, and the
 * table collection adds a bordered simple style parented to it.
 */
#include "model/tables/TableStyles.h"

#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "model/formatting/UnitConverter.h"
#include "model/tables/Table.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {
// Binds a properties object to a style and the address of one of its index fields, so each
// property set reads and writes its own slot; the slot sits in the same object as the properties
// that use it.
template <typename Properties>
Properties MakeStyleProperties(StyleBase* style, int32_t* slot) {
  return Properties(std::make_unique<StylePropertiesOwner>(style, slot));
}

// Tables only ever point at live styles; one that reaches a deleted style is a broken model.
constexpr char kInternalErrorMessage[] = "An internal error occurred";

// The layers of a style chain for a position, most specific first; `visit` returns true to stop.
// Parts and styles share their accessor names, so one generic visitor reads either.
template <typename Visit>
void VisitLayers(const TableStyle& first, ConditionalRowType rowType, ConditionalColumnType columnType, Visit&& visit) {
  // Parts come most specific first, as ConditionalPartsFor orders them.
  const ConditionalParts parts = ConditionalPartsFor(rowType, columnType);
  // Within each style its parts are visited before its own properties, and a parent's layers only
  // after all of the child's. With a child that has a FirstRow part, a first-row cell visits child
  // FirstRow, child WholeTable if present, the child itself, then the parent's layers.
  for (const TableStyle* style = &first; style; style = style->Parent()) {
    // A deleted style anywhere up the chain aborts the walk with an exception, even if a nearer
    // layer would have answered.
    if (style->Deleted()) throw EngineException(kInternalErrorMessage);
    for (ConditionalTableStyleFormattingType type : parts)
      if (const TableConditionalStyle* part = style->FindConditionalStyle(type); part && visit(*part)) return;
    if (visit(*style)) return;
  }
}

// The record of the first layer whose properties (picked by `read`) set `mask`; null when none does.
template <typename Info, typename Read>
const Info* FirstThatSets(const TableStyle& style, uint32_t mask, ConditionalRowType rowType,
                          ConditionalColumnType columnType, Read&& read) {
  // The pointer refers to the Info held inside the answering layer, so it stays valid only while
  // that style and its part live.
  const Info* result = nullptr;
  VisitLayers(style, rowType, columnType, [&](const auto& layer) {
    const Info& info = read(layer).Info();
    if (info.Uses(mask)) result = &info;
    // Returning whether a match was found stops the walk at the first layer that sets the mask.
    return result != nullptr;
  });
  return result;
}

// Tables of every piece table work their row and column kinds out again: what a style defines
// decides them.
void ResetTablesOf(DocumentModel* model) {
  // Reset with 0 for each table of each piece table the model returns.
  for (PieceTable* pieceTable : model->GetPieceTables(true))
    for (const auto& table : pieceTable->Tables()) table->ResetConditionalFormatting(0);
}
}  // namespace

// Builds the part list for a cell: a corner, then the row part, then the column part, then row
// banding, with WholeTable always last. For FirstRow with FirstColumn this gives TopLeftCell,
// FirstRow, FirstColumn, WholeTable; for EvenRowBand with FirstColumn it gives FirstColumn,
// EvenRowBanding, WholeTable, so column parts outrank row bands.
ConditionalParts ConditionalPartsFor(ConditionalRowType rowType, ConditionalColumnType columnType) noexcept {
  using Part = ConditionalTableStyleFormattingType;
  ConditionalParts parts;
  auto add = [&](Part type) { parts.types[static_cast<size_t>(parts.count++)] = type; };
  const bool firstColumn = columnType == ConditionalColumnType::FirstColumn;
  const bool lastColumn = columnType == ConditionalColumnType::LastColumn;
  // Corner parts exist only in the first and last rows; a first column in a banded row gets no
  // corner.
  if (rowType == ConditionalRowType::FirstRow) {
    if (firstColumn) add(Part::TopLeftCell);
    if (lastColumn) add(Part::TopRightCell);
    add(Part::FirstRow);
  } else if (rowType == ConditionalRowType::LastRow) {
    if (firstColumn) add(Part::BottomLeftCell);
    if (lastColumn) add(Part::BottomRightCell);
    add(Part::LastRow);
  }
  switch (columnType) {
    case ConditionalColumnType::FirstColumn: add(Part::FirstColumn); break;
    case ConditionalColumnType::LastColumn: add(Part::LastColumn); break;
    case ConditionalColumnType::EvenColumnBand: add(Part::EvenColumnBanding); break;
    case ConditionalColumnType::OddColumnBand: add(Part::OddColumnBanding); break;
    // Other column kinds add no column part.
    default: break;
  }
  if (rowType == ConditionalRowType::EvenRowBand) add(Part::EvenRowBanding);
  if (rowType == ConditionalRowType::OddRowBand) add(Part::OddRowBanding);
  add(Part::WholeTable);
  return parts;
}

// ---- TableConditionalStyle ----------------------------------------------------------------------

TableConditionalStyle::TableConditionalStyle(TableStyle* owner, ConditionalTableStyleFormattingType conditionType)
    : owner_(owner),
      conditionType_(conditionType),
      tableProperties_(MakeStyleProperties<zeda::TableProperties>(owner, &tablePropertiesIndex_)),
      tableRowProperties_(MakeStyleProperties<zeda::TableRowProperties>(owner, &tableRowPropertiesIndex_)),
      tableCellProperties_(MakeStyleProperties<zeda::TableCellProperties>(owner, &tableCellPropertiesIndex_)),
      paragraphProperties_(MakeStyleProperties<zeda::ParagraphProperties>(owner, &paragraphPropertiesIndex_)),
      characterProperties_(MakeStyleProperties<zeda::CharacterProperties>(owner, &characterPropertiesIndex_)),
      tabs_(MakeStyleProperties<TabProperties>(owner, &tabsIndex_)) {}

void TableConditionalStyle::CopyFrom(const TableConditionalStyle& source) {
  tableProperties_.CopyFrom(source.tableProperties_);
  tableRowProperties_.CopyFrom(source.tableRowProperties_);
  tableCellProperties_.CopyFrom(source.tableCellProperties_);
  paragraphProperties_.CopyFrom(source.paragraphProperties_);
  characterProperties_.CopyFrom(source.characterProperties_);
  tabs_.CopyFrom(source.tabs_);
}

// ---- TableStyle ---------------------------------------------------------------------------------

TableStyle::TableStyle(DocumentModel* documentModel, std::u16string styleName)
    : StyleBase(documentModel, std::move(styleName)),
      tableProperties_(MakeStyleProperties<zeda::TableProperties>(this, &tablePropertiesIndex_)),
      tableRowProperties_(MakeStyleProperties<zeda::TableRowProperties>(this, &tableRowPropertiesIndex_)),
      tableCellProperties_(MakeStyleProperties<zeda::TableCellProperties>(this, &tableCellPropertiesIndex_)),
      paragraphProperties_(MakeStyleProperties<zeda::ParagraphProperties>(this, &paragraphPropertiesIndex_)),
      characterProperties_(MakeStyleProperties<zeda::CharacterProperties>(this, &characterPropertiesIndex_)),
      tabs_(MakeStyleProperties<TabProperties>(this, &tabsIndex_)) {}

// Creates the part on first request; only creation resets the tables, since a style that now
// defines a part can change how tables classify their rows and columns.
TableConditionalStyle& TableStyle::GetConditionalStyle(ConditionalTableStyleFormattingType type) {
  auto& slot = conditionalStyles_[static_cast<size_t>(type)];
  if (!slot) {
    slot = std::make_unique<TableConditionalStyle>(this, type);
    ResetTablesOf(documentModel_);
  }
  return *slot;
}

// Looks through this style and its ancestors; unlike VisitLayers it does not check Deleted.
bool TableStyle::HasConditionalStyle(ConditionalTableStyleFormattingType type) const noexcept {
  for (const TableStyle* style = this; style; style = style->Parent())
    if (style->FindConditionalStyle(type)) return true;
  return false;
}

// Null means no layer on the chain sets any bit of the mask for this position.
const TablePropertiesInfo* TableStyle::GetTableProperties(uint32_t mask, ConditionalRowType rowType,
                                                          ConditionalColumnType columnType) const {
  return FirstThatSets<TablePropertiesInfo>(*this, mask, rowType, columnType,
                                            [](const auto& layer) -> const auto& { return layer.TableProperties(); });
}

const TableRowPropertiesInfo* TableStyle::GetTableRowProperties(uint32_t mask, ConditionalRowType rowType,
                                                                ConditionalColumnType columnType) const {
  return FirstThatSets<TableRowPropertiesInfo>(
      *this, mask, rowType, columnType, [](const auto& layer) -> const auto& { return layer.TableRowProperties(); });
}

const TableCellPropertiesInfo* TableStyle::GetTableCellProperties(uint32_t mask, ConditionalRowType rowType,
                                                                  ConditionalColumnType columnType) const {
  return FirstThatSets<TableCellPropertiesInfo>(
      *this, mask, rowType, columnType, [](const auto& layer) -> const auto& { return layer.TableCellProperties(); });
}

void TableStyle::MergeParagraphProperties(MergedParagraphProperties& merged, ConditionalRowType rowType,
                                          ConditionalColumnType columnType) const {
  // Every layer is handed to Merge until the merged options equal RootMask; after that, layers
  // further along are not read.
  VisitLayers(*this, rowType, columnType, [&](const auto& layer) {
    merged.Merge(layer.ParagraphProperties().Info(), layer.ParagraphProperties().Options());
    return merged.options.value == ParagraphFormattingOptions::RootMask;
  });
}

void TableStyle::MergeCharacterProperties(MergedCharacterProperties& merged, ConditionalRowType rowType,
                                          ConditionalColumnType columnType) const {
  VisitLayers(*this, rowType, columnType, [&](const auto& layer) {
    merged.Merge(layer.CharacterProperties().Info(), layer.CharacterProperties().Options());
    return merged.options.value == CharacterFormattingOptions::RootMask;
  });
}

// A style without a parent is left unchanged.
void TableStyle::MergePropertiesWithParent() {
  const TableStyle* parent = Parent();
  if (!parent) return;
  tableProperties_.Merge(parent->tableProperties_.Info());
  tableRowProperties_.Merge(parent->tableRowProperties_.Info());
  tableCellProperties_.Merge(parent->tableCellProperties_.Info());
  paragraphProperties_.Merge(parent->paragraphProperties_);
  MergeCharacterInto(characterProperties_, parent->characterProperties_);
  // The parent's tabs come first and this style's own tabs are added onto them, then the combined
  // set replaces this style's tabs.
  TabFormattingInfo tabs = parent->tabs_.GetTabs();
  tabs.AddRange(tabs_.GetTabs());
  tabs_.SetTabs(tabs);
  for (int32_t i = 0; i < ConditionalTableStyleFormattingTypeCount; ++i) {
    const auto type = static_cast<ConditionalTableStyleFormattingType>(i);
    const TableConditionalStyle* from = parent->FindConditionalStyle(type);
    if (!from) continue;
    // A part the parent has but this style lacks is created here first, which through
    // GetConditionalStyle also resets the tables.
    TableConditionalStyle& to = GetConditionalStyle(type);
    to.TableProperties().Merge(from->TableProperties().Info());
    to.TableRowProperties().Merge(from->TableRowProperties().Info());
    to.TableCellProperties().Merge(from->TableCellProperties().Info());
    to.ParagraphProperties().Merge(from->ParagraphProperties());
    MergeCharacterInto(to.CharacterProperties(), from->CharacterProperties());
  }
}

void TableStyle::CopyProperties(const StyleBase& source) {
  // The type check is what makes the static_cast below valid; a non-table style is rejected before
  // anything is copied.
  if (source.GetStyleType() != StyleType::TableStyle) throw ArgumentException("source", "not a table style");
  const auto& other = static_cast<const TableStyle&>(source);
  tableProperties_.CopyFrom(other.tableProperties_);
  tableRowProperties_.CopyFrom(other.tableRowProperties_);
  tableCellProperties_.CopyFrom(other.tableCellProperties_);
  paragraphProperties_.CopyFrom(other.paragraphProperties_);
  characterProperties_.CopyFrom(other.characterProperties_);
  tabs_.CopyFrom(other.tabs_);
  for (int32_t i = 0; i < ConditionalTableStyleFormattingTypeCount; ++i) {
    const auto type = static_cast<ConditionalTableStyleFormattingType>(i);
    // Parts the source lacks are left as they are in this style, not removed.
    if (const TableConditionalStyle* from = other.FindConditionalStyle(type)) GetConditionalStyle(type).CopyFrom(*from);
  }
}

// Besides the base reset, the tables recompute their conditional formatting, since the style's
// data may now differ.
void TableStyle::ResetCachedIndices() {
  StyleBase::ResetCachedIndices();
  ResetTablesOf(documentModel_);
}

// ---- TableCellStyle -----------------------------------------------------------------------------

TableCellStyle::TableCellStyle(DocumentModel* documentModel, std::u16string styleName)
    : StyleBase(documentModel, std::move(styleName)),
      tableCellProperties_(MakeStyleProperties<zeda::TableCellProperties>(this, &tableCellPropertiesIndex_)),
      characterProperties_(MakeStyleProperties<zeda::CharacterProperties>(this, &characterPropertiesIndex_)) {}

// A cell style carries only cell and character properties, so only those are merged from its
// parent.
void TableCellStyle::MergePropertiesWithParent() {
  const TableCellStyle* parent = Parent();
  if (!parent) return;
  tableCellProperties_.Merge(parent->tableCellProperties_.Info());
  MergeCharacterInto(characterProperties_, parent->characterProperties_);
}

void TableCellStyle::CopyProperties(const StyleBase& source) {
  if (source.GetStyleType() != StyleType::TableCellStyle) throw ArgumentException("source", "not a table cell style");
  const auto& other = static_cast<const TableCellStyle&>(source);
  tableCellProperties_.CopyFrom(other.tableCellProperties_);
  characterProperties_.CopyFrom(other.characterProperties_);
}

void TableCellStyle::ResetCachedIndices() {
  StyleBase::ResetCachedIndices();
  ResetTablesOf(documentModel_);
}

// ---- collections --------------------------------------------------------------------------------

TableStyleCollection::TableStyleCollection(DocumentModel* documentModel, bool withDefaultMargins)
    : StyleCollectionBase<TableStyle>(documentModel, CreateNormalTableStyle(documentModel, withDefaultMargins)) {
  // Runs after the base constructor has taken the normal style, which the simple style uses as its
  // parent.
  CreateTableSimpleStyle();
}

std::unique_ptr<TableStyle> TableStyleCollection::CreateNormalTableStyle(DocumentModel* documentModel,
                                                                         bool withDefaultMargins) {
  auto style = std::make_unique<TableStyle>(documentModel, kDefaultStyleName);
  // Without default margins the normal style's table properties are left as constructed.
  if (withDefaultMargins) {
    zeda::TableProperties& properties = style->TableProperties();
    properties.BeginInit();
    properties.SetLeftMargin(WidthUnitInfo::Model(108));
    properties.SetTopMargin(WidthUnitInfo::Model(0));
    properties.SetRightMargin(WidthUnitInfo::Model(108));
    properties.SetBottomMargin(WidthUnitInfo::Model(0));
    properties.EndInit();
  }
  return style;
}

void TableStyleCollection::CreateTableSimpleStyle() {
  auto style = std::make_unique<TableStyle>(documentModel_, kTableSimpleStyleName);
  // The raw pointer stays valid after the move into items_, because moving the unique_ptr does not
  // move the style object.
  TableStyle* raw = style.get();
  // Part of every new document: neither recorded nor reported.
  raw->SetParentCore(GetDefaultItem());
  items_.push_back(std::move(style));
  zeda::TableProperties& properties = raw->TableProperties();
  properties.BeginInit();
  properties.SetLeftMargin(WidthUnitInfo::Model(108));
  properties.SetRightMargin(WidthUnitInfo::Model(108));
  // One single-line border of width 10 is applied to all four outer sides and both inside sides.
  BorderInfo border = BorderInfo::CreateDefault();
  border.SetStyle(BorderLineStyle::Single);
  border.SetWidth(10);
  for (TableBorderKind side : {TableBorderKind::Left, TableBorderKind::Right, TableBorderKind::Top,
                               TableBorderKind::Bottom, TableBorderKind::InsideHorizontal,
                               TableBorderKind::InsideVertical})
    properties.SetBorder(side, border);
  properties.EndInit();
}

// The cell style collection starts with only its default style.
TableCellStyleCollection::TableCellStyleCollection(DocumentModel* documentModel)
    : StyleCollectionBase<TableCellStyle>(documentModel,
                                          std::make_unique<TableCellStyle>(documentModel, kDefaultStyleName)) {}

}  // namespace zeda
