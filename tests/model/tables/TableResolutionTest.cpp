// Where a table, row, cell, and the text in a cell take each value from: the table look and the
// style's conditional parts decide row and column kinds, and the kinds decide which parts apply.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "model/core/Exceptions.h"
#include "model/tables/Table.h"
#include "model/tables/TableCellsManager.h"
#include "model/tables/TableStyles.h"
#include "tests/model/ModelTestUtil.h"

namespace zeda {
namespace {

using Part = ConditionalTableStyleFormattingType;
using Row = ConditionalRowType;
using Col = ConditionalColumnType;

// A rows x cells table of one-paragraph cells, followed by one paragraph outside it.
struct TableDoc : modeltest::Doc {
  Table* table = nullptr;

  TableDoc(int32_t rows, int32_t cells) {
    std::u16string text;
    for (int32_t i = 0; i < rows * cells; ++i) text += u"x\r";
    Set(text + u"after");
    auto made = std::make_unique<Table>(pt, nullptr, rows, cells);
    ParagraphIndex p = 0;
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cells; ++c, ++p) {
        made->GetRow(r)->GetCell(c)->SetStartParagraphIndexCore(p);
        made->GetRow(r)->GetCell(c)->SetEndParagraphIndexCore(p);
      }
    table = made.get();
    pt->MyTables().CreateTableCore(std::move(made));
  }

  TableCell* Cell(int32_t r, int32_t c) const { return table->GetRow(r)->GetCell(c); }
  // A new style without a parent, given to the table.
  TableStyle* UseNewStyle(TableStyle* parent = nullptr) {
    const int32_t index = model.TableStyles().Add(std::make_unique<TableStyle>(&model, u"Custom"));
    TableStyle* style = model.TableStyles()[index];
    if (parent) style->SetParentStyle(parent);
    table->SetStyleIndexCore(index);
    return style;
  }
  TableStyle* NewParentStyle() {
    const int32_t index = model.TableStyles().Add(std::make_unique<TableStyle>(&model, u"Base"));
    return model.TableStyles()[index];
  }
  std::vector<Row> RowTypes() const {
    std::vector<Row> out;
    for (const auto& row : table->Rows()) out.push_back(row->GetConditionalType());
    return out;
  }
  bool Bold(ParagraphIndex p) {
    return pt->GetMergedCharacterFormatting(pt->Paragraphs()[p]->GetFirstRunIndex()).GetFontBold();
  }
};

BorderInfo Border(BorderLineStyle style, int32_t width) {
  BorderInfo border = BorderInfo::CreateDefault();
  border.SetStyle(style);
  border.SetWidth(width);
  return border;
}

// ---- row and column kinds -----------------------------------------------------------------------

struct KindsCase {
  const char* name;
  int32_t rows;
  uint8_t look;
  int32_t bandSize;
  std::vector<Part> ownParts;     // parts the table's style has
  std::vector<Part> parentParts;  // parts only its parent has
  std::vector<Row> expected;
};
void PrintTo(const KindsCase& c, std::ostream* os) { *os << c.name; }

class RowKinds : public ::testing::TestWithParam<KindsCase> {};

TEST_P(RowKinds, FollowLookStyleAndBandSize) {
  const KindsCase& c = GetParam();
  TableDoc d(c.rows, 1);
  TableStyle* parent = d.NewParentStyle();
  for (Part part : c.parentParts) parent->GetConditionalStyle(part);
  TableStyle* style = d.UseNewStyle(parent);
  for (Part part : c.ownParts) style->GetConditionalStyle(part);
  d.table->Properties().SetTableLook(c.look);
  if (c.bandSize != 1) d.table->Properties().SetTableStyleRowBandSize(c.bandSize);
  EXPECT_EQ(d.RowTypes(), c.expected);
}

constexpr auto F = Row::FirstRow, L = Row::LastRow, O = Row::OddRowBand, E = Row::EvenRowBand, N = Row::Normal;

INSTANTIATE_TEST_SUITE_P(
    Tables, RowKinds,
    ::testing::Values(
        KindsCase{"BandOfTwoAfterFirstRow", 7, ApplyFirstRow, 2, {Part::FirstRow}, {}, {F, O, O, E, E, O, O}},
        KindsCase{"BandOfTwoWithoutFirstRow", 5, TableLookNone, 2, {Part::FirstRow}, {}, {O, O, E, E, O}},
        KindsCase{"NoRowBandingLeavesNormalRows", 5, ApplyFirstRow | ApplyLastRow | DoNotApplyRowBanding, 1,
                  {Part::FirstRow, Part::LastRow}, {}, {F, N, N, N, L}},
        KindsCase{"FirstRowPartOfParentCounts", 3, ApplyFirstRow, 1, {}, {Part::FirstRow}, {F, O, E}},
        KindsCase{"CornerCountsAsFirstRowPart", 3, ApplyFirstRow, 1, {Part::TopRightCell}, {}, {F, O, E}},
        KindsCase{"FirstRowLookOffMakesRowZeroABand", 3, TableLookNone, 1, {Part::FirstRow}, {}, {O, E, O}},
        KindsCase{"FirstRowLookWithoutPartIsABand", 3, ApplyFirstRow, 1, {Part::LastRow}, {}, {O, E, O}},
        KindsCase{"LastRowNeedsItsPart", 3, ApplyLastRow, 1, {Part::BottomLeftCell}, {}, {O, E, L}}));

TEST(TableKinds, ColumnsBandBetweenFirstAndLastColumn) {
  TableDoc d(1, 6);
  TableStyle* style = d.UseNewStyle();
  style->GetConditionalStyle(Part::FirstColumn);
  style->GetConditionalStyle(Part::LastColumn);
  d.table->Properties().SetTableLook(ApplyFirstColumn | ApplyLastColumn);
  std::vector<Col> kinds;
  for (int32_t c = 0; c < 6; ++c) kinds.push_back(d.Cell(0, c)->GetConditionalType());
  EXPECT_EQ(kinds, (std::vector<Col>{Col::FirstColumn, Col::OddColumnBand, Col::EvenColumnBand, Col::OddColumnBand,
                                     Col::EvenColumnBand, Col::LastColumn}));
  // The kinds are cached: a new look must reach them.
  d.table->Properties().SetTableLook(DoNotApplyColumnBanding);
  EXPECT_EQ(d.Cell(0, 0)->GetConditionalType(), Col::Normal);
  EXPECT_EQ(d.Cell(0, 5)->GetConditionalType(), Col::Normal);
}

TEST(TableKinds, ConditionalTypesNameThePartsTheStyleHasForTheCell) {
  TableDoc d(3, 3);
  TableStyle* parent = d.NewParentStyle();
  parent->GetConditionalStyle(Part::TopLeftCell);
  TableStyle* style = d.UseNewStyle(parent);
  for (Part part : {Part::FirstRow, Part::FirstColumn, Part::OddRowBanding, Part::LastRow})
    style->GetConditionalStyle(part);
  d.table->Properties().SetTableLook(ApplyFirstRow | ApplyFirstColumn);
  const uint16_t whole = ConditionalBit(Part::WholeTable);
  EXPECT_EQ(d.Cell(0, 0)->GetConditionalTypes(), ConditionalBit(Part::TopLeftCell) | ConditionalBit(Part::FirstRow) |
                                                     ConditionalBit(Part::FirstColumn) | whole);
  EXPECT_EQ(d.Cell(0, 2)->GetConditionalTypes(), ConditionalBit(Part::FirstRow) | whole);
  EXPECT_EQ(d.Cell(1, 1)->GetConditionalTypes(), ConditionalBit(Part::OddRowBanding) | whole);
  // ApplyLastRow is off: the last row is a band row (band 1, even) and the style has no even part.
  EXPECT_EQ(d.Cell(2, 1)->GetConditionalTypes(), whole);
}

// ---- property sources ---------------------------------------------------------------------------

// Each layer that a case sets gives the background colour of its own number; the cell asked is the
// top-left one of a 2x2 table that applies the first row and first column.
struct SourceCase {
  const char* name;
  std::function<void(TableDoc&, TableStyle* style, TableStyle* parent)> setUp;
  int32_t row;
  uint32_t expected;
};
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class TableSource : public ::testing::TestWithParam<SourceCase> {};

void Background(TableStyle* style, Part part, uint32_t color) {
  style->GetConditionalStyle(part).TableProperties().SetBackgroundColor(color);
}

TEST_P(TableSource, FirstLayerThatSetsTheValueWins) {
  const SourceCase& c = GetParam();
  TableDoc d(2, 2);
  TableStyle* parent = d.NewParentStyle();
  TableStyle* style = d.UseNewStyle(parent);
  // Every case has first row and first column parts, so both kinds are active.
  style->GetConditionalStyle(Part::FirstRow);
  style->GetConditionalStyle(Part::FirstColumn);
  d.table->Properties().SetTableLook(ApplyFirstRow | ApplyFirstColumn);
  c.setUp(d, style, parent);
  const TableCell* cell = d.Cell(c.row, 0);
  EXPECT_EQ(d.table->GetTablePropertiesSourceForCell(TableUseBackgroundColor, cell).generalSettings.backgroundColor,
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableSource,
    ::testing::Values(
        SourceCase{"OwnBeforeStyle",
                   [](TableDoc& d, TableStyle* s, TableStyle*) {
                     d.table->Properties().SetBackgroundColor(1);
                     Background(s, Part::TopLeftCell, 2);
                   },
                   0, 1},
        SourceCase{"CornerBeforeFirstRow",
                   [](TableDoc&, TableStyle* s, TableStyle*) {
                     Background(s, Part::FirstRow, 3);
                     Background(s, Part::TopLeftCell, 2);
                   },
                   0, 2},
        SourceCase{"FirstRowBeforeFirstColumn",
                   [](TableDoc&, TableStyle* s, TableStyle*) {
                     Background(s, Part::FirstColumn, 4);
                     Background(s, Part::FirstRow, 3);
                   },
                   0, 3},
        SourceCase{"FirstColumnBeforeRowBand",
                   [](TableDoc&, TableStyle* s, TableStyle*) {
                     Background(s, Part::OddRowBanding, 5);
                     Background(s, Part::FirstColumn, 4);
                   },
                   1, 4},
        SourceCase{"RowBandBeforeWholeTable",
                   [](TableDoc&, TableStyle* s, TableStyle*) {
                     Background(s, Part::WholeTable, 6);
                     Background(s, Part::OddRowBanding, 5);
                   },
                   1, 5},
        SourceCase{"PartWithoutTheFlagIsSkipped",
                   [](TableDoc&, TableStyle* s, TableStyle*) {
                     s->GetConditionalStyle(Part::FirstRow).TableProperties().SetCellSpacing(WidthUnitInfo::Model(5));
                     Background(s, Part::WholeTable, 6);
                   },
                   0, 6},
        SourceCase{"WholeTableBeforeStylesOwn",
                   [](TableDoc&, TableStyle* s, TableStyle*) {
                     s->TableProperties().SetBackgroundColor(7);
                     Background(s, Part::WholeTable, 6);
                   },
                   0, 6},
        SourceCase{"StylesOwnBeforeParentsParts",
                   [](TableDoc&, TableStyle* s, TableStyle* p) {
                     Background(p, Part::FirstRow, 8);
                     s->TableProperties().SetBackgroundColor(7);
                   },
                   0, 7},
        SourceCase{"ParentsPartForThePosition",
                   [](TableDoc&, TableStyle*, TableStyle* p) {
                     Background(p, Part::FirstRow, 8);
                     p->TableProperties().SetBackgroundColor(9);
                   },
                   0, 8},
        SourceCase{"DocumentDefault",
                   [](TableDoc& d, TableStyle*, TableStyle*) {
                     d.model.DefaultTableProperties().SetBackgroundColor(10);
                   },
                   0, 10}));

TEST(TableSources, CellValuesComeFromCellThenCellStyleThenTableStylePart) {
  TableDoc d(2, 1);
  TableStyle* style = d.UseNewStyle();
  style->GetConditionalStyle(Part::FirstRow).TableCellProperties().SetVerticalAlignment(VerticalAlignment::Bottom);
  d.table->Properties().SetTableLook(ApplyFirstRow);
  EXPECT_EQ(d.Cell(0, 0)->GetVerticalAlignment(), VerticalAlignment::Bottom);
  EXPECT_EQ(d.Cell(1, 0)->GetVerticalAlignment(), VerticalAlignment::Top);

  const int32_t cellStyleIndex = d.model.TableCellStyles().Add(std::make_unique<TableCellStyle>(&d.model, u"CS"));
  d.model.TableCellStyles()[cellStyleIndex]->TableCellProperties().SetVerticalAlignment(VerticalAlignment::Center);
  d.Cell(0, 0)->SetStyleIndexCore(cellStyleIndex);
  EXPECT_EQ(d.Cell(0, 0)->GetVerticalAlignment(), VerticalAlignment::Center);
  d.Cell(0, 0)->Properties().SetVerticalAlignment(VerticalAlignment::Both);
  EXPECT_EQ(d.Cell(0, 0)->GetVerticalAlignment(), VerticalAlignment::Both);
}

TEST(TableSources, RowValuesTakeTheStylePartForTheRowKind) {
  TableDoc d(3, 1);
  TableStyle* style = d.UseNewStyle();
  style->GetConditionalStyle(Part::FirstRow).TableRowProperties().SetCantSplit(true);
  style->TableRowProperties().SetTableRowAlignment(TableRowAlignment::Center);
  d.table->Properties().SetTableLook(ApplyFirstRow);
  EXPECT_TRUE(d.table->GetRow(0)->GetCantSplit());
  EXPECT_FALSE(d.table->GetRow(1)->GetCantSplit());
  EXPECT_EQ(d.table->GetRow(2)->GetTableRowAlignment(), TableRowAlignment::Center);
  d.table->GetRow(0)->Properties().SetCantSplit(false);
  EXPECT_FALSE(d.table->GetRow(0)->GetCantSplit());
}

TEST(TableSources, DeletedStyleIsAnInternalError) {
  TableDoc d(1, 1);
  TableStyle* parent = d.NewParentStyle();
  parent->TableProperties().SetTableLook(ApplyLastRow);
  TableStyle* style = d.UseNewStyle(parent);
  d.model.TableStyles().Delete(style);
  try {
    style->GetTableProperties(TableUseTableLook, ConditionalRowType::Normal, ConditionalColumnType::Normal);
    FAIL() << "no error";
  } catch (const EngineException& e) {
    EXPECT_STREQ(e.what(), "An internal error occurred");
  }
  // A table whose style went looks as the style's parent makes it look.
  EXPECT_EQ(d.table->GetTableLook(), ApplyLastRow);
  // The table's own value is found before any style.
  d.table->Properties().SetTableLook(ApplyFirstRow);
  EXPECT_EQ(d.table->GetTableLook(), ApplyFirstRow);
}

// ---- margins ------------------------------------------------------------------------------------

struct MarginCase {
  const char* name;
  bool cell, cellStyle, tableStyleCell, rowException, table, tableStyleTable;
  int32_t expected;
};
void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }

class CellMargin : public ::testing::TestWithParam<MarginCase> {};

// Every source given gets its own left margin; the document default is 33.
TEST_P(CellMargin, ComesFromTheFirstSourceThatSetsIt) {
  const MarginCase& c = GetParam();
  TableDoc d(1, 1);
  TableStyle* style = d.UseNewStyle();
  TableCell* cell = d.Cell(0, 0);
  d.model.DefaultTableCellProperties().SetLeftMargin(WidthUnitInfo::Model(33));
  if (c.cell) cell->Properties().SetLeftMargin(WidthUnitInfo::Model(50));
  if (c.cellStyle) {
    const int32_t index = d.model.TableCellStyles().Add(std::make_unique<TableCellStyle>(&d.model, u"CS"));
    d.model.TableCellStyles()[index]->TableCellProperties().SetLeftMargin(WidthUnitInfo::Model(60));
    cell->SetStyleIndexCore(index);
  }
  if (c.tableStyleCell)
    style->GetConditionalStyle(Part::WholeTable).TableCellProperties().SetLeftMargin(WidthUnitInfo::Model(65));
  if (c.rowException) d.table->GetRow(0)->TablePropertiesException().SetLeftMargin(WidthUnitInfo::Model(70));
  if (c.table) d.table->Properties().SetLeftMargin(WidthUnitInfo::Model(90));
  if (c.tableStyleTable) style->TableProperties().SetLeftMargin(WidthUnitInfo::Model(108));
  EXPECT_EQ(cell->GetActualLeftMargin(), WidthUnitInfo::Model(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Tables, CellMargin,
                         ::testing::Values(MarginCase{"OwnOverEverything", true, true, true, true, true, true, 50},
                                           MarginCase{"CellStyle", false, true, true, true, true, true, 60},
                                           MarginCase{"TableStyleCellPart", false, false, true, true, true, true, 65},
                                           MarginCase{"RowException", false, false, false, true, true, true, 70},
                                           MarginCase{"Table", false, false, false, false, true, true, 90},
                                           MarginCase{"TableStyle", false, false, false, false, false, true, 108},
                                           MarginCase{"DocumentDefault", false, false, false, false, false, false,
                                                      33}));

TEST(CellMargins, NormalTableGivesNewTablesItsMargins) {
  TableDoc d(1, 1);
  EXPECT_EQ(d.Cell(0, 0)->GetActualLeftMargin(), WidthUnitInfo::Model(108));
  EXPECT_EQ(d.Cell(0, 0)->GetActualTopMargin(), WidthUnitInfo::Model(0));
}

// ---- borders ------------------------------------------------------------------------------------

TEST(CellBorders, EdgeCellsTakeOuterBordersAndInnerCellsTheInsideLines) {
  TableDoc d(2, 3);
  d.table->SetStyleIndexCore(1);  // "Table Simple 1": single 10-twip borders all round
  const BorderInfo single = Border(BorderLineStyle::Single, 10);
  const BorderInfo dbl = Border(BorderLineStyle::Double, 20);
  d.table->Properties().SetBorder(TableBorderKind::InsideVertical, dbl);

  EXPECT_EQ(d.Cell(0, 0)->GetActualLeftCellBorder(), single);
  EXPECT_EQ(d.Cell(0, 1)->GetActualLeftCellBorder(), dbl);
  EXPECT_EQ(d.Cell(0, 1)->GetActualRightCellBorder(), dbl);
  EXPECT_EQ(d.Cell(0, 2)->GetActualRightCellBorder(), single);
  EXPECT_EQ(d.Cell(0, 1)->GetActualBottomCellBorder(), single);  // inside horizontal of the style
  EXPECT_EQ(d.Cell(1, 1)->GetActualBottomCellBorder(), single);  // the table's bottom

  // A table style's cell border is an edge border: only the edge cell takes it.
  TableStyle* custom = d.UseNewStyle(d.model.TableStyles()[1]);
  const BorderInfo dotted = Border(BorderLineStyle::Dotted, 5);
  custom->TableCellProperties().SetBorder(TableBorderKind::Left, dotted);
  EXPECT_EQ(d.Cell(0, 0)->GetActualLeftCellBorder(), dotted);
  EXPECT_EQ(d.Cell(0, 1)->GetActualLeftCellBorder(), dbl);

  // The row's exception overrides the table's lines for that row only.
  const BorderInfo dashed = Border(BorderLineStyle::Dashed, 15);
  d.table->GetRow(1)->TablePropertiesException().SetBorder(TableBorderKind::InsideVertical, dashed);
  EXPECT_EQ(d.Cell(1, 1)->GetActualLeftCellBorder(), dashed);
  EXPECT_EQ(d.Cell(0, 1)->GetActualLeftCellBorder(), dbl);

  // With cell spacing every cell is framed by the inside lines.
  d.table->Properties().SetCellSpacing(WidthUnitInfo::Model(20));
  EXPECT_EQ(d.Cell(0, 2)->GetActualRightCellBorder(), dbl);

  // The cell's own border beats them all.
  d.Cell(0, 1)->Properties().SetBorder(TableBorderKind::Left, single);
  EXPECT_EQ(d.Cell(0, 1)->GetActualLeftCellBorder(), single);
}

// ---- background ---------------------------------------------------------------------------------

struct BackgroundCase {
  const char* name;
  ShadingPattern shading;
  uint32_t fore, back;
  uint32_t expected;
};
void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class CellBackground : public ::testing::TestWithParam<BackgroundCase> {};

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kTableBlue = 0xFF0000FF;

TEST_P(CellBackground, SolidShowsForegroundEmptyShowsTable) {
  const BackgroundCase& c = GetParam();
  TableDoc d(1, 1);
  d.table->Properties().SetBackgroundColor(kTableBlue);
  TableCellProperties properties = d.Cell(0, 0)->Properties();
  properties.SetShading(c.shading);
  if (c.fore) properties.SetForegroundColor(c.fore);
  if (c.back) properties.SetBackgroundColor(c.back);
  EXPECT_EQ(d.Cell(0, 0)->GetActualBackgroundColor(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, CellBackground,
                         ::testing::Values(BackgroundCase{"SolidForeground", ShadingPattern::Solid, kRed, kGreen, kRed},
                                           BackgroundCase{"ClearBackground", ShadingPattern::Clear, kRed, kGreen, kGreen},
                                           BackgroundCase{"SolidWithoutForeground", ShadingPattern::Solid, 0, kGreen,
                                                          kTableBlue},
                                           BackgroundCase{"NoColours", ShadingPattern::Clear, 0, 0, kTableBlue}));

// ---- text in cells ------------------------------------------------------------------------------

TEST(TextInCells, FirstRowPartMakesOnlyTheFirstRowBold) {
  TableDoc d(3, 2);
  TableStyle* style = d.UseNewStyle();
  style->GetConditionalStyle(Part::FirstRow).CharacterProperties().SetFontBold(true);
  d.table->Properties().SetTableLook(ApplyFirstRow);
  const std::vector<bool> expected{true, true, false, false, false, false, false};  // six cells, then "after"
  for (ParagraphIndex p = 0; p < 7; ++p) EXPECT_EQ(d.Bold(p), expected[static_cast<size_t>(p)]) << "paragraph " << p;

  // Turning the first row off reaches the cached formatting.
  d.table->Properties().SetTableLook(TableLookNone);
  EXPECT_EQ(modeltest::StaleFormatting(*d.pt), "");
  EXPECT_FALSE(d.Bold(0));
}

TEST(TextInCells, StyleLayersRankBelowTheTextsOwnAndAboveTheDefaults) {
  TableDoc d(2, 1);
  TableStyle* style = d.UseNewStyle();
  style->GetConditionalStyle(Part::FirstRow).CharacterProperties().SetFontBold(true);
  style->GetConditionalStyle(Part::FirstRow).ParagraphProperties().SetSpacingAfter(0);
  style->ParagraphProperties().SetAlignment(ParagraphAlignment::Center);
  style->ParagraphProperties().SetSpacingAfter(400);
  d.table->Properties().SetTableLook(ApplyFirstRow);

  // Paragraphs: the conditional part before the style's own, the style before the defaults.
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(0).GetSpacingAfter(), 0);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(1).GetSpacingAfter(), 400);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(1).GetAlignment(), ParagraphAlignment::Center);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(2).GetAlignment(), ParagraphAlignment::Left);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(2).GetSpacingAfter(), 200);

  // The paragraph style and the cell style rank above the table style.
  d.model.ParagraphStyles()[0]->ParagraphProperties().SetAlignment(ParagraphAlignment::Right);
  EXPECT_EQ(d.pt->GetMergedParagraphFormatting(1).GetAlignment(), ParagraphAlignment::Right);
  const int32_t cellStyleIndex = d.model.TableCellStyles().Add(std::make_unique<TableCellStyle>(&d.model, u"CS"));
  d.model.TableCellStyles()[cellStyleIndex]->CharacterProperties().SetFontBold(false);
  d.Cell(0, 0)->SetStyleIndexCore(cellStyleIndex);
  EXPECT_FALSE(d.Bold(0));
  EXPECT_EQ(modeltest::StaleFormatting(*d.pt), "");
}

}  // namespace
}  // namespace zeda
