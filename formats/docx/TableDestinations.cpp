// Table markup: tables, rows and cells laid over the paragraphs of the piece table being read, and
// the table, row and cell properties that tables and table styles share.
//
// A table is built apart from the piece table while it is read and registered when its end tag
// comes, once every cell knows its paragraphs. Nested tables end first, so they are registered
// first and the table around them adopts them when it is registered in turn.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/docx/OpenXmlDestinations.h"
#include "model/document/DocumentCapabilities.h"
#include "model/document/DocumentModel.h"
#include "model/tables/Table.h"
#include "model/tables/TableCellsManager.h"
#include "model/text/PieceTable.h"

namespace zeda::docx {

// --- Value tables (shared with the writer) -----------------------------------------------------

const MLDictionary<WidthUnitType>& WidthUnitTypeTable() {
  static const MLDictionary<WidthUnitType> table{
      {"nil", WidthUnitType::Nil},
      {"auto", WidthUnitType::Auto},
      {"pct", WidthUnitType::FiftiethsOfPercent},
      {"dxa", WidthUnitType::ModelUnits},
  };
  return table;
}

const MLDictionary<HeightUnitType>& HeightUnitTypeTable() {
  static const MLDictionary<HeightUnitType> table{
      {"atLeast", HeightUnitType::Minimum},
      {"exact", HeightUnitType::Exact},
      {"auto", HeightUnitType::Auto},
  };
  return table;
}

const MLDictionary<TableLayoutType>& TableLayoutTable() {
  static const MLDictionary<TableLayoutType> table{
      {"fixed", TableLayoutType::Fixed},
      {"autofit", TableLayoutType::Autofit},
  };
  return table;
}

// Later writers say "start" and "end" where older ones say "left" and "right".
const MLDictionary<TableRowAlignment>& TableRowAlignmentTable() {
  static const MLDictionary<TableRowAlignment> table{
      {{"left", "start"}, TableRowAlignment::Left},
      {"center", TableRowAlignment::Center},
      {{"right", "end"}, TableRowAlignment::Right},
      {"both", TableRowAlignment::Both},
      {"distribute", TableRowAlignment::Distribute},
      {"numTab", TableRowAlignment::NumTab},
  };
  return table;
}

const MLDictionary<MergingState>& MergingStateTable() {
  static const MLDictionary<MergingState> table{
      {"restart", MergingState::Restart},
      {"continue", MergingState::Continue},
      {"none", MergingState::None},
  };
  return table;
}

const MLDictionary<VerticalAlignment>& CellVerticalAlignmentTable() {
  static const MLDictionary<VerticalAlignment> table{
      {"top", VerticalAlignment::Top},
      {"center", VerticalAlignment::Center},
      {"bottom", VerticalAlignment::Bottom},
      {"both", VerticalAlignment::Both},
  };
  return table;
}

const MLDictionary<HorizontalAnchorTypes>& HorizontalAnchorTable() {
  static const MLDictionary<HorizontalAnchorTypes> table{
      {"text", HorizontalAnchorTypes::Column},
      {"margin", HorizontalAnchorTypes::Margin},
      {"page", HorizontalAnchorTypes::Page},
  };
  return table;
}

const MLDictionary<VerticalAnchorTypes>& VerticalAnchorTable() {
  static const MLDictionary<VerticalAnchorTypes> table{
      {"text", VerticalAnchorTypes::Paragraph},
      {"margin", VerticalAnchorTypes::Margin},
      {"page", VerticalAnchorTypes::Page},
  };
  return table;
}

const MLDictionary<HorizontalAlignMode>& HorizontalAlignTable() {
  static const MLDictionary<HorizontalAlignMode> table{
      {"left", HorizontalAlignMode::Left},     {"center", HorizontalAlignMode::Center},
      {"right", HorizontalAlignMode::Right},   {"inside", HorizontalAlignMode::Inside},
      {"outside", HorizontalAlignMode::Outside},
  };
  return table;
}

const MLDictionary<VerticalAlignMode>& VerticalAlignTable() {
  static const MLDictionary<VerticalAlignMode> table{
      {"top", VerticalAlignMode::Top},       {"center", VerticalAlignMode::Center},
      {"bottom", VerticalAlignMode::Bottom}, {"inline", VerticalAlignMode::Inline},
      {"inside", VerticalAlignMode::Inside}, {"outside", VerticalAlignMode::Outside},
  };
  return table;
}

namespace {

constexpr int32_t kNotGiven = ImportInputPosition::kNotGiven;
// Writers stop far below this; more grid columns than this are damage, and the sums of spans a row
// makes from them must stay far from overflowing.
constexpr int32_t kMaxGridColumns = 1000;

// --- Measures -----------------------------------------------------------------------------------

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

std::optional<double> ParseDecimal(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

int32_t RoundToInt32(double value) {
  const double rounded = std::round(value);
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min() + 1))
    return std::numeric_limits<int32_t>::min() + 1;
  return static_cast<int32_t>(rounded);
}

// The newer form of a measure carries its unit ("2.5cm", "1in", "12pt"): in twips. None when the
// text has no unit, and is read as a plain number of twips.
std::optional<int32_t> ParseUniversalMeasure(std::string_view text) {
  struct Unit {
    std::string_view suffix;
    double twips;
  };
  static constexpr Unit kUnits[] = {{"mm", 1440.0 / 25.4}, {"cm", 1440.0 / 2.54}, {"in", 1440.0},
                                    {"pt", 20.0},          {"pc", 240.0},         {"pi", 240.0}};
  text = Trim(text);
  for (const Unit& unit : kUnits) {
    if (text.size() <= unit.suffix.size() || !text.ends_with(unit.suffix)) continue;
    if (auto number = ParseDecimal(text.substr(0, text.size() - unit.suffix.size())))
      return RoundToInt32(*number * unit.twips);
    return std::nullopt;
  }
  return std::nullopt;
}

// A twips attribute that may carry a unit; absent gives `defaultValue`.
int32_t ReadTwips(OpenXmlImporter& importer, XmlReader& reader, std::string_view name, int32_t defaultValue) {
  auto text = reader.Attribute(name);
  if (!text) return defaultValue;
  if (auto measure = ParseUniversalMeasure(*text)) return *measure;
  return importer.GetIntegerValue(text, defaultValue);
}

// A width unit element: "type" and "w". A percentage may be written "50%" rather than in fiftieths.
// A preferred width (`preferred`) is never negative, and one of nothing in twips or percent is no
// preference at all: generators write it on every cell, and taken as a width it would shrink each
// column to its longest word, or hide the grid's widths in a fixed table.
WidthUnitInfo ReadWidthUnit(OpenXmlImporter& importer, XmlReader& reader, bool preferred) {
  WidthUnitType type = WidthUnitTypeTable().Get(reader.Attribute("type"), WidthUnitType::Auto);
  std::optional<int32_t> value;
  if (auto text = reader.Attribute("w")) {
    const std::string_view trimmed = Trim(*text);
    std::optional<double> percent;
    if (!trimmed.empty() && trimmed.back() == '%') percent = ParseDecimal(trimmed.substr(0, trimmed.size() - 1));
    if (percent) {
      type = WidthUnitType::FiftiethsOfPercent;
      value = RoundToInt32(*percent * 50);
    } else if (auto measure = ParseUniversalMeasure(trimmed)) {
      value = *measure;
    } else if (int32_t number = importer.GetIntegerValue(text, kNotGiven); number != kNotGiven) {
      value = number;
    }
  }
  if (!value || (preferred && *value < 0)) return WidthUnitInfo::AutoWidth();
  if (preferred && *value == 0 &&
      (type == WidthUnitType::ModelUnits || type == WidthUnitType::FiftiethsOfPercent))
    return WidthUnitInfo::AutoWidth();
  return WidthUnitInfo{type, *value};
}

WidthUnitInfo& MarginOf(CellMarginsInfo& margins, TableBorderKind side) {
  switch (side) {
    case TableBorderKind::Top: return margins.top;
    case TableBorderKind::Bottom: return margins.bottom;
    case TableBorderKind::Right: return margins.right;
    default: return margins.left;
  }
}

// "cnfStyle" and "tblLook" flags that newer writers give as attributes instead of one value.
uint32_t ReadFlagAttributes(OpenXmlImporter& importer, XmlReader& reader, std::initializer_list<std::string_view> names) {
  uint32_t bits = 0;
  for (std::string_view name : names) bits = (bits << 1) | (importer.GetOnOffValue(reader, name, false) ? 1u : 0u);
  return bits;
}

template <typename Info>
int32_t Intern(DocumentModel& model, const Info& info);
template <>
int32_t Intern(DocumentModel& model, const TablePropertiesInfo& info) {
  return TablePropertiesTraits::GetItemIndex(model, info);
}
template <>
int32_t Intern(DocumentModel& model, const TableRowPropertiesInfo& info) {
  return TableRowPropertiesTraits::GetItemIndex(model, info);
}
template <>
int32_t Intern(DocumentModel& model, const TableCellPropertiesInfo& info) {
  return TableCellPropertiesTraits::GetItemIndex(model, info);
}

// --- Borders and margins ------------------------------------------------------------------------

// "tblBorders": each attribute a border element gives is stored.
class TableBordersDestination : public ElementDestination {
 public:
  TableBordersDestination(OpenXmlImporter* importer, TablePropertiesInfo& info) noexcept
      : ElementDestination(importer), info_(info) {}
  TablePropertiesInfo& Info() noexcept { return info_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  TablePropertiesInfo& info_;
};

template <TableBorderKind side>
Destination* OnTableBorder(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = static_cast<TableBordersDestination&>(parent).Info();
  const OpenXmlBorder border = ReadBorder(importer, reader);
  BorderInfo& target = info.borders.Get(side);
  if (border.styleGiven) target.SetStyle(border.info.Style());
  if (border.colorGiven) target.SetColor(border.info.Color());
  if (border.frameGiven) target.SetFrame(border.info.Frame());
  if (border.shadowGiven) target.SetShadow(border.info.Shadow());
  if (border.spaceGiven) target.SetOffset(border.info.Offset());
  if (border.widthGiven) target.SetWidth(border.info.Width());
  info.options |= TableBorderOption(side);
  return DoneDestination();
}

const ElementHandlerTable& TableBordersDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"top", OnTableBorder<TableBorderKind::Top>},
      {"left", OnTableBorder<TableBorderKind::Left>},
      {"start", OnTableBorder<TableBorderKind::Left>},
      {"bottom", OnTableBorder<TableBorderKind::Bottom>},
      {"right", OnTableBorder<TableBorderKind::Right>},
      {"end", OnTableBorder<TableBorderKind::Right>},
      {"insideH", OnTableBorder<TableBorderKind::InsideHorizontal>},
      {"insideV", OnTableBorder<TableBorderKind::InsideVertical>},
  };
  return table;
}

// "tcBorders": a border element that says nothing leaves the side inherited.
class TableCellBordersDestination : public ElementDestination {
 public:
  TableCellBordersDestination(OpenXmlImporter* importer, TableCellPropertiesInfo& info) noexcept
      : ElementDestination(importer), info_(info) {}
  TableCellPropertiesInfo& Info() noexcept { return info_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  TableCellPropertiesInfo& info_;
};

template <TableBorderKind side>
Destination* OnTableCellBorder(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TableCellPropertiesInfo& info = static_cast<TableCellBordersDestination&>(parent).Info();
  const OpenXmlBorder border = ReadBorder(importer, reader);
  const BorderInfo& b = border.info;
  const bool saysNothing = (!border.styleGiven || b.Style() == BorderLineStyle::None) && !border.colorGiven &&
                           !b.Frame() && !b.Shadow() && b.Offset() == 0 && b.Width() == 0;
  if (saysNothing) return DoneDestination();
  info.borders.Get(side) = b;
  info.options |= CellBorderOption(side);
  return DoneDestination();
}

const ElementHandlerTable& TableCellBordersDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"top", OnTableCellBorder<TableBorderKind::Top>},
      {"left", OnTableCellBorder<TableBorderKind::Left>},
      {"start", OnTableCellBorder<TableBorderKind::Left>},
      {"bottom", OnTableCellBorder<TableBorderKind::Bottom>},
      {"right", OnTableCellBorder<TableBorderKind::Right>},
      {"end", OnTableCellBorder<TableBorderKind::Right>},
      {"insideH", OnTableCellBorder<TableBorderKind::InsideHorizontal>},
      {"insideV", OnTableCellBorder<TableBorderKind::InsideVertical>},
      {"tl2br", OnTableCellBorder<TableBorderKind::TopLeftDiagonal>},
      {"tr2bl", OnTableCellBorder<TableBorderKind::TopRightDiagonal>},
  };
  return table;
}

// "tblCellMar" and "tcMar": one width unit per side.
template <typename Info, uint32_t (*Option)(TableBorderKind) noexcept>
class CellMarginsDestination : public ElementDestination {
 public:
  CellMarginsDestination(OpenXmlImporter* importer, Info& info) noexcept : ElementDestination(importer), info_(info) {}
  Info& GetInfo() noexcept { return info_; }

 protected:
  template <TableBorderKind side>
  static Destination* OnMargin(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
    Info& info = static_cast<CellMarginsDestination&>(parent).GetInfo();
    MarginOf(info.cellMargins, side) = ReadWidthUnit(importer, reader, false);
    info.options |= Option(side);
    return DoneDestination();
  }
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"top", OnMargin<TableBorderKind::Top>},       {"left", OnMargin<TableBorderKind::Left>},
        {"start", OnMargin<TableBorderKind::Left>},    {"bottom", OnMargin<TableBorderKind::Bottom>},
        {"right", OnMargin<TableBorderKind::Right>},   {"end", OnMargin<TableBorderKind::Right>},
    };
    return table;
  }

 private:
  Info& info_;
};

using TableCellMarginsDestination = CellMarginsDestination<TablePropertiesInfo, TableMarginOption>;
using CellCellMarginsDestination = CellMarginsDestination<TableCellPropertiesInfo, CellMarginOption>;

// --- Table properties ---------------------------------------------------------------------------

// "tblPr" without "tblStyle": styles and the table-property exceptions of rows.
class TablePropertiesBaseDestination : public ElementDestination {
 public:
  TablePropertiesBaseDestination(OpenXmlImporter* importer, TablePropertiesInfo& info) noexcept
      : ElementDestination(importer), info_(info) {}
  TablePropertiesInfo& Info() noexcept { return info_; }
  static const ElementHandlerTable& BaseTable();

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override { return BaseTable(); }

 private:
  TablePropertiesInfo& info_;
};

// A table's own "tblPr": also "tblStyle".
class TablePropertiesDestination : public TablePropertiesBaseDestination {
 public:
  TablePropertiesDestination(OpenXmlImporter* importer, TablePropertiesInfo& info, int32_t& styleIndex) noexcept
      : TablePropertiesBaseDestination(importer, info), styleIndex_(styleIndex) {}
  int32_t& StyleIndex() noexcept { return styleIndex_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  int32_t& styleIndex_;
};

TablePropertiesInfo& TableInfoOf(Destination& parent) {
  return static_cast<TablePropertiesBaseDestination&>(parent).Info();
}

Destination* OnTablePreferredWidth(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  info.preferredWidth = ReadWidthUnit(importer, reader, true);
  info.options |= TableUsePreferredWidth;
  return DoneDestination();
}

Destination* OnTableIndent(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  info.tableIndent = ReadWidthUnit(importer, reader, false);
  info.options |= TableUseTableIndent;
  return DoneDestination();
}

Destination* OnTableCellSpacing(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  info.cellSpacing = ReadWidthUnit(importer, reader, false);
  info.options |= TableUseCellSpacing;
  return DoneDestination();
}

Destination* OnTableLook(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  uint32_t look;
  if (reader.Attribute("val")) {
    look = static_cast<uint32_t>(importer.GetHexValue(reader, "val", 0)) >> 5;
  } else {
    // Without the packed value the flags come one by one, last flag first in the packed order.
    look = ReadFlagAttributes(importer, reader, {"noVBand", "noHBand", "lastColumn", "firstColumn", "lastRow", "firstRow"});
  }
  info.generalSettings.tableLook = static_cast<uint8_t>(look & 0x3F);
  info.options |= TableUseTableLook;
  return DoneDestination();
}

Destination* OnTableBorders(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TableBordersDestination(&importer, TableInfoOf(parent));
}

Destination* OnTableCellMargins(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TableCellMarginsDestination(&importer, TableInfoOf(parent));
}

Destination* OnTableLayout(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  info.generalSettings.tableLayout = TableLayoutTable().Get(reader.Attribute("type"), TableLayoutType::Autofit);
  info.options |= TableUseTableLayout;
  return DoneDestination();
}

Destination* OnTableOverlap(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  info.generalSettings.isTableOverlap = reader.Attribute("val") != std::optional<std::string_view>("never");
  info.options |= TableUseTableOverlap;
  return DoneDestination();
}

Destination* OnTableFloatingPosition(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  TableFloatingPositionInfo position = info.floatingPosition;
  auto twips = [&](std::string_view name, int32_t& target) {
    if (int32_t value = ReadTwips(importer, reader, name, kNotGiven); value != kNotGiven) target = value;
  };
  twips("leftFromText", position.leftFromText);
  twips("rightFromText", position.rightFromText);
  twips("topFromText", position.topFromText);
  twips("bottomFromText", position.bottomFromText);
  bool around = false;
  if (int32_t x = ReadTwips(importer, reader, "tblpX", kNotGiven); x != kNotGiven) {
    position.tableHorizontalPosition = x;
    around |= x != 0;
  }
  if (int32_t y = ReadTwips(importer, reader, "tblpY", kNotGiven); y != kNotGiven) {
    position.tableVerticalPosition = y;
    around |= y != 0;
  }
  auto horizontal = reader.Attribute("horzAnchor");
  if (!horizontal)
    position.horizAnchor = HorizontalAnchorTypes::Column;
  else if (*horizontal == "column")
    position.horizAnchor = HorizontalAnchorTypes::Page;
  else
    position.horizAnchor = HorizontalAnchorTable().Get(horizontal, HorizontalAnchorTypes::Column);
  around |= position.horizAnchor != HorizontalAnchorTypes::Column;
  auto vertical = reader.Attribute("vertAnchor");
  if (!vertical)
    position.vertAnchor = VerticalAnchorTypes::Margin;
  else if (*vertical == "paragraph")
    position.vertAnchor = VerticalAnchorTypes::Paragraph;
  else
    position.vertAnchor = VerticalAnchorTable().Get(vertical, VerticalAnchorTypes::Margin);
  around |= position.vertAnchor != VerticalAnchorTypes::Margin;
  position.horizAlign = HorizontalAlignTable().Get(reader.Attribute("tblpXSpec"), HorizontalAlignMode::None);
  position.vertAlign = VerticalAlignTable().Get(reader.Attribute("tblpYSpec"), VerticalAlignMode::None);
  if (around) position.textWrapping = TableTextWrapping::Around;
  info.floatingPosition = position;
  info.options |= TableUseFloatingPosition;
  return DoneDestination();
}

template <bool column>
Destination* OnTableBandSize(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  // A band is at least one row or column wide.
  const int32_t value = importer.GetIntegerValue(reader, "val", kNotGiven);
  if (value < 1) return DoneDestination();
  if (column) {
    info.generalSettings.tableStyleColumnBandSize = value;
    info.options |= TableUseTableStyleColBandSize;
  } else {
    info.generalSettings.tableStyleRowBandSize = value;
    info.options |= TableUseTableStyleRowBandSize;
  }
  return DoneDestination();
}

uint32_t ReadShadingColor(XmlReader& reader) {
  const ShadingPattern pattern = ShadingPatternTable().Get(reader.Attribute("val"), ShadingPattern::Clear);
  return GetActualBackColor(reader.Attribute("fill"), reader.Attribute("color"), pattern);
}

Destination* OnTableShading(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  info.generalSettings.backgroundColor = ReadShadingColor(reader);
  info.options |= TableUseBackgroundColor;
  return DoneDestination();
}

Destination* OnTableAlignment(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  auto value = reader.Attribute("val");
  if (!value) return DoneDestination();
  TablePropertiesInfo& info = TableInfoOf(parent);
  info.generalSettings.tableAlignment = TableRowAlignmentTable().Get(value, TableRowAlignment::Left);
  info.options |= TableUseTableAlignment;
  return DoneDestination();
}

Destination* OnTableAvoidDoubleBorders(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TablePropertiesInfo& info = TableInfoOf(parent);
  info.generalSettings.avoidDoubleBorders = importer.GetOnOffValue(reader, "val", false);
  info.options |= TableUseAvoidDoubleBorders;
  return DoneDestination();
}

Destination* OnTableStyle(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  if (auto id = reader.Attribute("val")) {
    const int32_t index = importer.LookupTableStyleIndex(*id);
    if (index >= 0) static_cast<TablePropertiesDestination&>(parent).StyleIndex() = index;
  }
  return DoneDestination();
}

const ElementHandlerTable& TablePropertiesBaseDestination::BaseTable() {
  static const ElementHandlerTable table{
      {"tblW", OnTablePreferredWidth},
      {"tblInd", OnTableIndent},
      {"tblCellSpacing", OnTableCellSpacing},
      {"tblLook", OnTableLook},
      {"tblBorders", OnTableBorders},
      {"tblCellMar", OnTableCellMargins},
      {"tblLayout", OnTableLayout},
      {"tblOverlap", OnTableOverlap},
      {"tblpPr", OnTableFloatingPosition},
      {"tblStyleColBandSize", OnTableBandSize<true>},
      {"tblStyleRowBandSize", OnTableBandSize<false>},
      {"shd", OnTableShading},
      {"jc", OnTableAlignment},
      {"adb", OnTableAvoidDoubleBorders},
  };
  return table;
}

const ElementHandlerTable& TablePropertiesDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table = [] {
    ElementHandlerTable result = BaseTable();
    result.emplace("tblStyle", OnTableStyle);
    return result;
  }();
  return table;
}

// --- Row properties -----------------------------------------------------------------------------

class TableRowPropertiesDestination : public ElementDestination {
 public:
  TableRowPropertiesDestination(OpenXmlImporter* importer, TableRowPropertiesInfo& info) noexcept
      : ElementDestination(importer), info_(info) {}
  TableRowPropertiesInfo& Info() noexcept { return info_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  TableRowPropertiesInfo& info_;
};

TableRowPropertiesInfo& RowInfoOf(Destination& parent) {
  return static_cast<TableRowPropertiesDestination&>(parent).Info();
}

template <bool TableRowGeneralSettingsInfo::*member, uint32_t option>
Destination* OnRowFlag(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TableRowPropertiesInfo& info = RowInfoOf(parent);
  info.generalSettings.*member = importer.GetOnOffValue(reader, "val", true);
  info.options |= option;
  return DoneDestination();
}

template <int32_t TableRowGeneralSettingsInfo::*member, uint32_t option>
Destination* OnRowGrid(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  const int32_t value = importer.GetIntegerValue(reader, "val", kNotGiven);
  if (value == kNotGiven) return DoneDestination();
  TableRowPropertiesInfo& info = RowInfoOf(parent);
  info.generalSettings.*member = std::clamp(value, 0, kMaxGridColumns);
  info.options |= option;
  return DoneDestination();
}

template <WidthUnitInfo TableRowPropertiesInfo::*member, uint32_t option>
Destination* OnRowWidth(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TableRowPropertiesInfo& info = RowInfoOf(parent);
  info.*member = ReadWidthUnit(importer, reader, false);
  info.options |= option;
  return DoneDestination();
}

Destination* OnRowAlignment(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  TableRowPropertiesInfo& info = RowInfoOf(parent);
  info.generalSettings.tableRowAlignment = TableRowAlignmentTable().Get(reader.Attribute("val"), TableRowAlignment::Left);
  info.options |= RowUseTableRowAlignment;
  return DoneDestination();
}

Destination* OnRowHeight(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TableRowPropertiesInfo& info = RowInfoOf(parent);
  info.height.type = HeightUnitTypeTable().Get(reader.Attribute("hRule"), HeightUnitType::Minimum);
  // A row cannot be less than nothing high.
  if (int32_t value = ReadTwips(importer, reader, "val", kNotGiven); value != kNotGiven && value >= 0)
    info.height.value = value;
  info.options |= RowUseHeight;
  return DoneDestination();
}

const ElementHandlerTable& TableRowPropertiesDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"cantSplit", OnRowFlag<&TableRowGeneralSettingsInfo::cantSplit, RowUseCantSplit>},
      {"gridBefore", OnRowGrid<&TableRowGeneralSettingsInfo::gridBefore, RowUseGridBefore>},
      {"gridAfter", OnRowGrid<&TableRowGeneralSettingsInfo::gridAfter, RowUseGridAfter>},
      {"wBefore", OnRowWidth<&TableRowPropertiesInfo::widthBefore, RowUseWidthBefore>},
      {"wAfter", OnRowWidth<&TableRowPropertiesInfo::widthAfter, RowUseWidthAfter>},
      {"hidden", OnRowFlag<&TableRowGeneralSettingsInfo::hideCellMark, RowUseHideCellMark>},
      {"jc", OnRowAlignment},
      {"tblCellSpacing", OnRowWidth<&TableRowPropertiesInfo::cellSpacing, RowUseCellSpacing>},
      {"tblHeader", OnRowFlag<&TableRowGeneralSettingsInfo::header, RowUseHeader>},
      {"trHeight", OnRowHeight},
  };
  return table;
}

// --- Cell properties ----------------------------------------------------------------------------

// "tcPr" without "tblCStyle": styles.
class TableCellPropertiesBaseDestination : public ElementDestination {
 public:
  TableCellPropertiesBaseDestination(OpenXmlImporter* importer, TableCellPropertiesInfo& info) noexcept
      : ElementDestination(importer), info_(info) {}
  TableCellPropertiesInfo& Info() noexcept { return info_; }
  static const ElementHandlerTable& BaseTable();

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override { return BaseTable(); }

 private:
  TableCellPropertiesInfo& info_;
};

// A cell's own "tcPr": also "tblCStyle".
class TableCellPropertiesDestination : public TableCellPropertiesBaseDestination {
 public:
  TableCellPropertiesDestination(OpenXmlImporter* importer, TableCellPropertiesInfo& info, int32_t& styleIndex) noexcept
      : TableCellPropertiesBaseDestination(importer, info), styleIndex_(styleIndex) {}
  int32_t& StyleIndex() noexcept { return styleIndex_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  int32_t& styleIndex_;
};

TableCellPropertiesInfo& CellInfoOf(Destination& parent) {
  return static_cast<TableCellPropertiesBaseDestination&>(parent).Info();
}

Destination* OnCellPreferredWidth(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TableCellPropertiesInfo& info = CellInfoOf(parent);
  info.preferredWidth = ReadWidthUnit(importer, reader, true);
  info.options |= CellUsePreferredWidth;
  return DoneDestination();
}

Destination* OnCellBorders(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TableCellBordersDestination(&importer, CellInfoOf(parent));
}

Destination* OnCellMargins(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new CellCellMarginsDestination(&importer, CellInfoOf(parent));
}

Destination* OnCellVerticalMerging(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  CellInfoOf(parent).generalSettings.verticalMerging =
      MergingStateTable().Get(reader.Attribute("val"), MergingState::Continue);
  return DoneDestination();
}

Destination* OnCellColumnSpan(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  // A cell covers at least one grid column; anything less would leave the row without a shape.
  const int32_t value = importer.GetIntegerValue(reader, "val", kNotGiven);
  if (value >= 1) CellInfoOf(parent).generalSettings.columnSpan = std::min(value, kMaxGridColumns);
  return DoneDestination();
}

Destination* OnCellShading(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  TableCellPropertiesInfo& info = CellInfoOf(parent);
  if (info.Uses(CellUseBackgroundColor)) return DoneDestination();
  info.generalSettings.backgroundColor = ReadShadingColor(reader);
  info.options |= CellUseBackgroundColor;
  return DoneDestination();
}

template <bool TableCellGeneralSettingsInfo::*member, uint32_t option>
Destination* OnCellFlag(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  TableCellPropertiesInfo& info = CellInfoOf(parent);
  info.generalSettings.*member = importer.GetOnOffValue(reader, "val", true);
  info.options |= option;
  return DoneDestination();
}

Destination* OnCellTextDirection(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  TableCellPropertiesInfo& info = CellInfoOf(parent);
  info.generalSettings.textDirection =
      TextDirectionTable().Get(reader.Attribute("val"), TextDirection::LeftToRightTopToBottom);
  info.options |= CellUseTextDirection;
  return DoneDestination();
}

Destination* OnCellVerticalAlignment(OpenXmlImporter&, XmlReader& reader, Destination& parent) {
  TableCellPropertiesInfo& info = CellInfoOf(parent);
  info.generalSettings.verticalAlignment = CellVerticalAlignmentTable().Get(reader.Attribute("val"), VerticalAlignment::Top);
  info.options |= CellUseVerticalAlignment;
  return DoneDestination();
}

Destination* OnCellConditionalFormatting(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  uint32_t bits = 0;
  if (auto text = reader.Attribute("val")) {
    for (char c : Trim(*text)) {
      if (c != '0' && c != '1') break;
      bits = ((bits << 1) | static_cast<uint32_t>(c - '0')) & 0xFFFFu;
    }
  } else {
    bits = ReadFlagAttributes(importer, reader,
                              {"firstRow", "lastRow", "firstColumn", "lastColumn", "oddVBand", "evenVBand", "oddHBand",
                               "evenHBand", "firstRowFirstColumn", "firstRowLastColumn", "lastRowFirstColumn",
                               "lastRowLastColumn"});
  }
  TableCellPropertiesInfo& info = CellInfoOf(parent);
  info.generalSettings.cellConditionalFormatting = static_cast<uint16_t>(bits);
  info.options |= CellUseCellConditionalFormatting;
  return DoneDestination();
}

Destination* OnCellStyle(OpenXmlImporter& importer, XmlReader& reader, Destination& parent) {
  if (auto id = reader.Attribute("val")) {
    const int32_t index = importer.LookupTableCellStyleIndex(*id);
    if (index >= 0) static_cast<TableCellPropertiesDestination&>(parent).StyleIndex() = index;
  }
  return DoneDestination();
}

const ElementHandlerTable& TableCellPropertiesBaseDestination::BaseTable() {
  static const ElementHandlerTable table{
      {"tcW", OnCellPreferredWidth},
      {"tcBorders", OnCellBorders},
      {"vMerge", OnCellVerticalMerging},
      {"gridSpan", OnCellColumnSpan},
      {"shd", OnCellShading},
      {"tcMar", OnCellMargins},
      {"tcFitText", OnCellFlag<&TableCellGeneralSettingsInfo::fitText, CellUseFitText>},
      {"noWrap", OnCellFlag<&TableCellGeneralSettingsInfo::noWrap, CellUseNoWrap>},
      {"hideMark", OnCellFlag<&TableCellGeneralSettingsInfo::hideCellMark, CellUseHideCellMark>},
      {"textDirection", OnCellTextDirection},
      {"vAlign", OnCellVerticalAlignment},
      {"cnfStyle", OnCellConditionalFormatting},
  };
  return table;
}

const ElementHandlerTable& TableCellPropertiesDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table = [] {
    ElementHandlerTable result = BaseTable();
    result.emplace("tblCStyle", OnCellStyle);
    return result;
  }();
  return table;
}

// --- Structure ----------------------------------------------------------------------------------

// An element's destination may be pushed once more for markup-compatibility content that is read
// as if it stood in the element; only the element's own end finishes it.
class NestingCounter {
 public:
  void Open() noexcept { ++depth_; }
  // True at the element's own end.
  bool Close() noexcept { return --depth_ == 0; }

 private:
  int32_t depth_ = 0;
};

class TableCellDestination;

class TableDestination : public ElementDestination {
 public:
  TableDestination(OpenXmlImporter* importer, TableCellDestination* parentCell)
      : ElementDestination(importer),
        pieceTable_(importer->GetPieceTable()),
        table_(std::make_unique<Table>(pieceTable_, nullptr)),
        info_(table_->PropertiesInfo()),
        parentCell_(parentCell) {}
  ~TableDestination() override {
    // An import that stops inside the table leaves the depth as it found it.
    if (begun_) importer_->EndTable();
  }

  void ProcessElementOpen(XmlReader&) override {
    nesting_.Open();
    if (!begun_) {
      begun_ = true;
      importer_->BeginTable();
    }
  }
  void ProcessElementClose(XmlReader&) override;

  Table& GetTable() noexcept { return *table_; }
  TablePropertiesInfo& Info() noexcept { return info_; }
  int32_t& StyleIndex() noexcept { return styleIndex_; }
  std::vector<int32_t>& Grid() noexcept { return grid_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  void DropUnfinishedParts();
  void ApplyGridWidths();

  PieceTable* pieceTable_;
  std::unique_ptr<Table> table_;
  TablePropertiesInfo info_;
  int32_t styleIndex_ = 0;
  std::vector<int32_t> grid_;
  TableCellDestination* parentCell_;
  NestingCounter nesting_;
  bool begun_ = false;
};

class TableRowDestination : public ElementDestination {
 public:
  TableRowDestination(OpenXmlImporter* importer, TableDestination& table) : ElementDestination(importer) {
    Table& model = table.GetTable();
    model.InsertRowCore(model.RowCount(), std::make_unique<TableRow>(&model));
    row_ = model.LastRow();
    info_ = row_->PropertiesInfo();
    exceptionInfo_ = row_->TablePropertiesExceptionInfo();
  }
  void ProcessElementOpen(XmlReader&) override { nesting_.Open(); }
  void ProcessElementClose(XmlReader&) override {
    if (!nesting_.Close()) return;
    DocumentModel& model = *importer_->GetDocumentModel();
    row_->SetPropertiesIndexCore(Intern(model, info_));
    if (exceptionGiven_) row_->SetTablePropertiesExceptionIndexCore(Intern(model, exceptionInfo_));
  }

  TableRow& GetRow() noexcept { return *row_; }
  TableRowPropertiesInfo& Info() noexcept { return info_; }
  TablePropertiesInfo& ExceptionInfo() noexcept {
    exceptionGiven_ = true;
    return exceptionInfo_;
  }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  TableRow* row_;
  TableRowPropertiesInfo info_;
  TablePropertiesInfo exceptionInfo_;
  bool exceptionGiven_ = false;
  NestingCounter nesting_;
};

class TableCellDestination : public ElementDestination {
 public:
  TableCellDestination(OpenXmlImporter* importer, TableRowDestination& row) : ElementDestination(importer) {
    TableRow& model = row.GetRow();
    model.InsertCellCore(model.CellCount(), std::make_unique<TableCell>(&model));
    cell_ = model.LastCell();
    info_ = cell_->PropertiesInfo();
    firstParagraph_ = importer->Position().paragraphIndex;
  }
  void ProcessElementOpen(XmlReader&) override { nesting_.Open(); }
  void ProcessElementClose(XmlReader& reader) override;

  TableCellPropertiesInfo& Info() noexcept { return info_; }
  int32_t& StyleIndex() noexcept { return styleIndex_; }
  // A table nested in the cell ended before this paragraph.
  void OnNestedTableEnded(ParagraphIndex nextParagraph) noexcept { afterNestedTable_ = nextParagraph; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override;

 private:
  TableCell* cell_;
  TableCellPropertiesInfo info_;
  int32_t styleIndex_ = 0;
  ParagraphIndex firstParagraph_;
  ParagraphIndex afterNestedTable_ = -1;
  NestingCounter nesting_;
};

// "tblGrid": the widths of the grid columns, in twips.
class TableGridDestination : public ElementDestination {
 public:
  TableGridDestination(OpenXmlImporter* importer, std::vector<int32_t>& grid) noexcept
      : ElementDestination(importer), grid_(grid) {}
  std::vector<int32_t>& Grid() noexcept { return grid_; }

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    static const ElementHandlerTable table{
        {"gridCol",
         [](OpenXmlImporter& importer, XmlReader& reader, Destination& parent) -> Destination* {
           static_cast<TableGridDestination&>(parent).Grid().push_back(std::max(0, ReadTwips(importer, reader, "w", 0)));
           return DoneDestination();
         }},
    };
    return table;
  }

 private:
  std::vector<int32_t>& grid_;
};

void TableDestination::DropUnfinishedParts() {
  // Only an import cut short leaves a cell without paragraphs, or a row without cells.
  for (int32_t r = table_->RowCount() - 1; r >= 0; --r) {
    TableRow* row = table_->GetRow(r);
    for (int32_t c = row->CellCount() - 1; c >= 0; --c) {
      const TableCell* cell = row->GetCell(c);
      if (cell->GetStartParagraphIndex() < 0 || cell->GetEndParagraphIndex() < cell->GetStartParagraphIndex())
        row->RemoveCellCore(c);
    }
    if (row->CellCount() == 0) table_->RemoveRowCore(r);
  }
}

// A fixed-layout table gives cells without a width of their own the width of the grid columns
// they span.
void TableDestination::ApplyGridWidths() {
  if (grid_.empty() || table_->GetTableLayout() != TableLayoutType::Fixed) return;
  DocumentModel& model = *importer_->GetDocumentModel();
  const auto columns = static_cast<int32_t>(grid_.size());
  for (const auto& row : table_->Rows()) {
    int32_t column = row->GetGridBefore();
    const int32_t count = row->CellCount();
    for (int32_t i = 0; i < count; ++i) {
      TableCell* cell = row->GetCell(i);
      const int32_t remaining = count - i - 1;
      // The span shrinks so that the cells after this one still find a grid column each.
      const int32_t span = std::min(std::max(1, cell->GetColumnSpan()), columns - column - remaining);
      if (column < 0 || span < 1) break;
      const TableCellPropertiesInfo& own = cell->PropertiesInfo();
      const WidthUnitType type = own.Uses(CellUsePreferredWidth) ? own.preferredWidth.type : WidthUnitType::Nil;
      if (type == WidthUnitType::Nil || type == WidthUnitType::Auto) {
        int64_t width = 0;
        for (int32_t k = column; k < column + span; ++k) width += grid_[static_cast<size_t>(k)];
        TableCellPropertiesInfo info = own;
        info.preferredWidth = WidthUnitInfo::Model(static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)));
        info.options |= CellUsePreferredWidth;
        cell->SetPropertiesIndexCore(Intern(model, info));
      }
      column += span;
    }
  }
}

void TableDestination::ProcessElementClose(XmlReader&) {
  if (!nesting_.Close()) return;
  begun_ = false;
  importer_->EndTable();
  DropUnfinishedParts();
  if (table_->RowCount() == 0) {
    // Nothing to lay over the paragraphs: they stay ordinary ones.
    table_.reset();
    return;
  }
  table_->SetPropertiesIndexCore(Intern(*importer_->GetDocumentModel(), info_));
  if (styleIndex_ != 0) table_->SetStyleIndexCore(styleIndex_);
  ApplyGridWidths();
  pieceTable_->MyTables().CreateTableCore(std::move(table_));
  if (parentCell_) parentCell_->OnNestedTableEnded(importer_->Position().paragraphIndex);
}

void TableCellDestination::ProcessElementClose(XmlReader& reader) {
  if (!nesting_.Close()) return;
  // Every cell ends with a paragraph of its own: an empty cell, or one whose content ends with a
  // nested table, gets an empty one.
  ParagraphIndex next = importer_->Position().paragraphIndex;
  if (next == firstParagraph_ || next == afterNestedTable_) {
    ParagraphDestination paragraph(importer_);
    paragraph.ProcessElementClose(reader);
    next = importer_->Position().paragraphIndex;
  }
  if (next <= firstParagraph_) return;  // the paragraph could not be made; the table drops the cell
  cell_->SetStartParagraphIndexCore(firstParagraph_);
  cell_->SetEndParagraphIndexCore(next - 1);
  cell_->SetPropertiesIndexCore(Intern(*importer_->GetDocumentModel(), info_));
  if (styleIndex_ != 0) cell_->SetStyleIndexCore(styleIndex_);
}

// --- Element tables -----------------------------------------------------------------------------

Destination* OnTableProperties(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  auto& table = static_cast<TableDestination&>(parent);
  return new TablePropertiesDestination(&importer, table.Info(), table.StyleIndex());
}

Destination* OnTableGrid(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  auto& grid = static_cast<TableDestination&>(parent).Grid();
  grid.clear();
  return new TableGridDestination(&importer, grid);
}

Destination* OnTableRow(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TableRowDestination(&importer, static_cast<TableDestination&>(parent));
}

Destination* OnRowProperties(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TableRowPropertiesDestination(&importer, static_cast<TableRowDestination&>(parent).Info());
}

Destination* OnRowTablePropertiesException(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TablePropertiesBaseDestination(&importer, static_cast<TableRowDestination&>(parent).ExceptionInfo());
}

Destination* OnTableCell(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  return new TableCellDestination(&importer, static_cast<TableRowDestination&>(parent));
}

Destination* OnCellProperties(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  auto& cell = static_cast<TableCellDestination&>(parent);
  return new TableCellPropertiesDestination(&importer, cell.Info(), cell.StyleIndex());
}

const ElementHandlerTable& TableDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"tblPr", OnTableProperties},
      {"tblGrid", OnTableGrid},
      {"tr", OnTableRow},
      {"sdt", OnStructuredDocument},
      {"customXml", OnTransparent},
  };
  return table;
}

const ElementHandlerTable& TableRowDestination::GetElementHandlerTable() const {
  static const ElementHandlerTable table{
      {"trPr", OnRowProperties},
      {"tblPrEx", OnRowTablePropertiesException},
      {"tc", OnTableCell},
      {"sdt", OnStructuredDocument},
      {"customXml", OnTransparent},
  };
  return table;
}

const ElementHandlerTable& TableCellDestination::GetElementHandlerTable() const {
  // What a note may hold (paragraphs, tables, bookmarks, wrappers, tracked insertions), and "tcPr".
  static const ElementHandlerTable table = [] {
    ElementHandlerTable t = ContentHandlerTable(ContentKind::Note);
    t.emplace("tcPr", OnCellProperties);
    return t;
  }();
  return table;
}

// Tables switched off: the structure is walked and the cells' content read as ordinary paragraphs.
class TableDisabledDestination : public ElementDestination {
 public:
  using ElementDestination::ElementDestination;

 protected:
  const ElementHandlerTable& GetElementHandlerTable() const override {
    // What a cell holds, with rows and cells themselves walked through.
    static const ElementHandlerTable table = [] {
      ElementHandlerTable t = ContentHandlerTable(ContentKind::Note);
      t.emplace("tr", OnWalked);
      t.emplace("tc", OnWalked);
      return t;
    }();
    return table;
  }

 private:
  static Destination* OnWalked(OpenXmlImporter& importer, XmlReader&, Destination&) {
    return new TableDisabledDestination(&importer);
  }
};

}  // namespace

Destination* OnTable(OpenXmlImporter& importer, XmlReader&, Destination& parent) {
  if (!IsCapabilityAllowed(importer.GetDocumentModel()->DocumentCapabilities().tables))
    return new TableDisabledDestination(&importer);
  return new TableDestination(&importer, dynamic_cast<TableCellDestination*>(&parent));
}

Destination* CreateTablePropertiesDestination(OpenXmlImporter& importer, TablePropertiesInfo& info) {
  return new TablePropertiesBaseDestination(&importer, info);
}

Destination* CreateTableRowPropertiesDestination(OpenXmlImporter& importer, TableRowPropertiesInfo& info) {
  return new TableRowPropertiesDestination(&importer, info);
}

Destination* CreateTableCellPropertiesDestination(OpenXmlImporter& importer, TableCellPropertiesInfo& info) {
  return new TableCellPropertiesBaseDestination(&importer, info);
}

}  // namespace zeda::docx
