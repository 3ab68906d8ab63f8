// Table markup of the DOCX reader: the structure laid over the paragraphs, nesting, merged and
// spanned cells, grid widths of fixed tables, and table, row and cell properties.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/document/DocumentCapabilities.h"
#include "model/tables/Table.h"
#include "model/tables/TableCellsManager.h"
#include "model/text/PieceTable.h"
#include "tests/formats/docx/DocxFixture.h"

namespace zeda::docx {
namespace {

using testing::LoadDocx;
using testing::MakeDocx;

std::string Narrow(const std::u16string& text) {
  std::string result;
  for (char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

std::string ParagraphText(const PieceTable& pt, ParagraphIndex index) {
  const Paragraph* p = pt.Paragraphs()[index];
  return Narrow(pt.GetText(p->GetLogPosition(), p->GetEndLogPosition()));
}

// Every table in collection order as "L<nesting level>{row/row}", a row as its cells joined by "|"
// and a cell as its paragraphs' texts joined by "+".
std::string Describe(const PieceTable& pt) {
  std::string result;
  for (const auto& table : pt.Tables()) {
    if (!result.empty()) result += "; ";
    result += "L" + std::to_string(table->GetNestedLevel()) + "{";
    for (const auto& row : table->Rows()) {
      if (row->GetIndex() > 0) result += "/";
      for (const auto& cell : row->Cells()) {
        if (cell->GetIndexInRow() > 0) result += "|";
        for (ParagraphIndex p = cell->GetStartParagraphIndex(); p <= cell->GetEndParagraphIndex(); ++p)
          result += (p > cell->GetStartParagraphIndex() ? "+" : "") + ParagraphText(pt, p);
      }
    }
    result += "}";
  }
  return result;
}

std::string P(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
std::string Tc(const std::string& content, const std::string& properties = "") {
  return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") + content + "</w:tc>";
}
std::string Tr(const std::string& cells, const std::string& properties = "") {
  return "<w:tr>" + (properties.empty() ? "" : "<w:trPr>" + properties + "</w:trPr>") + cells + "</w:tr>";
}
std::string Tbl(const std::string& rows, const std::string& properties = "", const std::string& grid = "") {
  return "<w:tbl>" + (properties.empty() ? "" : "<w:tblPr>" + properties + "</w:tblPr>") +
         (grid.empty() ? "" : "<w:tblGrid>" + grid + "</w:tblGrid>") + rows + "</w:tbl>";
}
std::string Grid(std::initializer_list<int> widths) {
  std::string xml;
  for (int w : widths) xml += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
  return xml;
}

struct Loaded {
  DocumentModel model;
  PieceTable* pt = model.MainPieceTable();
  testing::LoadResult result;
  explicit Loaded(const std::string& body, bool tablesAllowed = true) {
    if (!tablesAllowed) model.DocumentCapabilities().tables = DocumentCapability::Disabled;
    result = LoadDocx(model, MakeDocx(body));
  }
  Table* TableAt(int32_t index) const { return pt->Tables()[index]; }
};

TEST(DocxTableReader, LaysRowsAndCellsOverTheirParagraphs) {
  Loaded doc(P("before") +
             Tbl(Tr(Tc(P("A1")) + Tc(P("B1") + P("B1b"))) + Tr(Tc(P("A2")) + Tc(P("B2")))) + P("after"));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  EXPECT_EQ(Describe(*doc.pt), "L0{A1|B1+B1b/A2|B2}");
  EXPECT_EQ(ParagraphText(*doc.pt, 0), "before");
  EXPECT_EQ(ParagraphText(*doc.pt, 6), "after");
  EXPECT_EQ(doc.pt->MyTables().GetCell(2)->GetIndexInRow(), 1);
  EXPECT_EQ(doc.pt->MyTables().GetCell(0), nullptr);
  EXPECT_EQ(doc.pt->CheckIntegrity(), "");
}

// Whatever the markup leaves out, every cell ends with a paragraph of its own and nested tables lie
// inside their cell before that paragraph.
TEST(DocxTableReader, StructureCases) {
  const std::string inner = Tbl(Tr(Tc(P("x")) + Tc(P("y"))));
  struct Case {
    const char* name;
    std::string body;
    const char* expected;
  };
  const Case cases[] = {
      {"empty cell", Tbl(Tr(Tc("") + Tc(P("b")))), "L0{|b}"},
      {"cell holding only a nested table", Tbl(Tr(Tc(P("a")) + Tc(inner))), "L0{a|x+y+}; L1{x|y}"},
      {"nested table between paragraphs", Tbl(Tr(Tc(P("a")) + Tc(P("b") + inner + P("c")))),
       "L0{a|b+x+y+c}; L1{x|y}"},
      {"nested table first in the first cell", Tbl(Tr(Tc(inner + P("a")) + Tc(P("b")))), "L0{x+y+a|b}; L1{x|y}"},
      {"three levels", Tbl(Tr(Tc(Tbl(Tr(Tc(inner))))) + Tr(Tc(P("z")))), "L0{x+y++/z}; L1{x+y+}; L2{x|y}"},
      {"two nested tables in a row", Tbl(Tr(Tc(inner + inner))), "L0{x+y+x+y+}; L1{x|y}; L1{x|y}"},
      {"row without cells", Tbl(Tr("") + Tr(Tc(P("a")))), "L0{a}"},
      {"table without rows", Tbl("") + P("a"), ""},
      {"table last in the body", P("a") + Tbl(Tr(Tc(P("b")))) + "<w:sectPr/>", "L0{b}"},
      {"wrappers around rows and cells",
       Tbl("<w:sdt><w:sdtContent>" + Tr("<w:customXml>" + Tc(P("a")) + "</w:customXml>") + "</w:sdtContent></w:sdt>"),
       "L0{a}"},
      {"alternate content under a row reads the fallback",
       Tbl(Tr(Tc(P("a")) +
              "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + Tc(P("choice")) + "</mc:Choice><mc:Fallback>" +
              Tc(P("fallback")) + "</mc:Fallback></mc:AlternateContent>")),
       "L0{a|fallback}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded doc(c.body);
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    EXPECT_EQ(Describe(*doc.pt), c.expected);
    EXPECT_EQ(doc.pt->CheckIntegrity(), "");
  }
}

TEST(DocxTableReader, NestedTableBelongsToItsCell) {
  Loaded doc(Tbl(Tr(Tc(P("a")) + Tc(Tbl(Tr(Tc(P("x")))) + P("b")))));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  ASSERT_EQ(doc.pt->Tables().Count(), 2);
  Table* outer = doc.TableAt(0);
  Table* nested = doc.TableAt(1);
  EXPECT_EQ(nested->GetParentCell(), outer->GetRow(0)->GetCell(1));
  EXPECT_EQ(doc.pt->MyTables().GetCell(1), nested->GetRow(0)->GetCell(0));
  EXPECT_EQ(doc.pt->MyTables().GetCell(2), outer->GetRow(0)->GetCell(1));
}

TEST(DocxTableReader, TablesSwitchedOffLeaveTheParagraphs) {
  Loaded doc(Tbl(Tr(Tc(P("a")) + Tc(Tbl(Tr(Tc(P("x")))) + P("b")))) + P("after"), false);
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  EXPECT_TRUE(doc.pt->Tables().Empty());
  std::vector<std::string> texts;
  for (ParagraphIndex p = 0; p < doc.pt->Paragraphs().Count(); ++p) texts.push_back(ParagraphText(*doc.pt, p));
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "x", "b", "after"}));
}

TEST(DocxTableReader, MergedAndSpannedCells) {
  Loaded doc(Tbl(Tr(Tc(P("a"), "<w:vMerge w:val=\"restart\"/>") + Tc(P("b"), "<w:gridSpan w:val=\"2\"/>")) +
                     Tr(Tc(P(""), "<w:vMerge/>") + Tc(P("c")) + Tc(P("d"))),
                 "", Grid({1000, 1000, 1000})));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  Table* table = doc.TableAt(0);
  EXPECT_EQ(table->GetRow(0)->GetCell(0)->GetVerticalMerging(), MergingState::Restart);
  EXPECT_EQ(table->GetRow(1)->GetCell(0)->GetVerticalMerging(), MergingState::Continue);
  EXPECT_EQ(table->GetRow(0)->GetCell(1)->GetColumnSpan(), 2);
  EXPECT_EQ(table->GetRow(1)->GetCell(1)->GetColumnSpan(), 1);
  EXPECT_EQ(table->GetFirstCellInVerticalMergingGroup(table->GetRow(1)->GetCell(0)), table->GetRow(0)->GetCell(0));
  EXPECT_EQ(doc.pt->CheckIntegrity(), "");
}

// A merge that nothing continues is no merge, whether the file says so or a row of continuations was
// folded into the row above; every cell of the row is judged, not only the first.
TEST(DocxTableReader, DanglingMergesBecomePlainCells) {
  const std::string restart = "<w:vMerge w:val=\"restart\"/>";
  const std::string cont = "<w:vMerge/>";
  struct Case {
    const char* name;
    std::string rows;
    int32_t rowCount;
  };
  const Case cases[] = {
      {"restart over plain cells", Tr(Tc(P("a"), restart) + Tc(P("b"), restart)) + Tr(Tc(P("c")) + Tc(P("d"))), 2},
      {"row of continuations folded",
       Tr(Tc(P("a"), restart) + Tc(P("b"), restart)) + Tr(Tc(P(""), cont) + Tc(P(""), cont)) +
           Tr(Tc(P("c")) + Tc(P("d"))),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded doc(Tbl(c.rows, "", Grid({1000, 1000})));
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    Table* table = doc.TableAt(0);
    ASSERT_EQ(table->RowCount(), c.rowCount);
    for (const auto& row : table->Rows())
      for (const auto& cell : row->Cells())
        EXPECT_EQ(cell->GetVerticalMerging(), MergingState::None) << row->GetIndex() << "/" << cell->GetIndexInRow();
    EXPECT_EQ(doc.pt->CheckIntegrity(), "");
  }
}

TEST(DocxTableReader, GridBeforeAndAfter) {
  Loaded doc(Tbl(Tr(Tc(P("a")) + Tc(P("b")), "<w:gridBefore w:val=\"1\"/>") +
                     Tr(Tc(P("c")) + Tc(P("d")), "<w:gridAfter w:val=\"1\"/><w:wAfter w:w=\"700\" w:type=\"dxa\"/>"),
                 "", Grid({700, 800, 900})));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  Table* table = doc.TableAt(0);
  EXPECT_EQ(table->GetRow(0)->GetGridBefore(), 1);
  EXPECT_EQ(table->GetRow(0)->GetGridAfter(), 0);
  EXPECT_EQ(table->GetRow(1)->GetGridAfter(), 1);
  EXPECT_EQ(table->GetRow(1)->GetWidthAfter(), WidthUnitInfo::Model(700));
  EXPECT_EQ(table->GetRow(0)->GetCell(0)->GetStartColumnIndexConsiderRowGrid(), 1);
  EXPECT_EQ(doc.pt->CheckIntegrity(), "");
}

TEST(DocxTableReader, FixedLayoutCellsWithoutWidthTakeTheGrid) {
  const std::string rows =
      Tr(Tc(P("a"), "<w:gridSpan w:val=\"2\"/>") + Tc(P("b"), "<w:tcW w:w=\"500\" w:type=\"dxa\"/>")) +
      Tr(Tc(P("c")) + Tc(P("d"), "<w:tcW w:w=\"0\" w:type=\"auto\"/>") + Tc(P("e"))) +
      // A span the grid cannot hold shrinks so that the next cell still has a column.
      Tr(Tc(P("f"), "<w:gridSpan w:val=\"3\"/>") + Tc(P("g")));
  auto widths = [](Table* table) {
    std::vector<std::vector<WidthUnitInfo>> result;
    for (const auto& row : table->Rows()) {
      result.emplace_back();
      for (const auto& cell : row->Cells()) result.back().push_back(cell->PropertiesInfo().preferredWidth);
    }
    return result;
  };
  using W = WidthUnitInfo;
  {
    Loaded doc(Tbl(rows, "<w:tblLayout w:type=\"fixed\"/>", Grid({1000, 2000, 3000})));
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    EXPECT_EQ(widths(doc.TableAt(0)), (std::vector<std::vector<W>>{{W::Model(3000), W::Model(500)},
                                                                   {W::Model(1000), W::Model(2000), W::Model(3000)},
                                                                   {W::Model(3000), W::Model(3000)}}));
  }
  {
    Loaded doc(Tbl(rows, "<w:tblLayout w:type=\"autofit\"/>", Grid({1000, 2000, 3000})));
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    auto autofit = widths(doc.TableAt(0));
    EXPECT_EQ(autofit[1][0], W());
    EXPECT_EQ(autofit[1][1], W::AutoWidth());
  }
}

TEST(DocxTableReader, TablePropertiesAreRead) {
  Loaded doc(Tbl(Tr(Tc(P("a"))),
                 "<w:tblW w:w=\"50%\" w:type=\"pct\"/><w:tblInd w:w=\"-108\" w:type=\"dxa\"/>"
                 "<w:tblCellSpacing w:w=\"20\" w:type=\"dxa\"/><w:tblLook w:val=\"04A0\"/>"
                 "<w:tblLayout w:type=\"fixed\"/><w:jc w:val=\"center\"/><w:shd w:val=\"clear\" w:fill=\"FF0000\"/>"
                 "<w:tblStyleRowBandSize w:val=\"2\"/><w:tblStyleColBandSize w:val=\"0\"/>"
                 "<w:tblOverlap w:val=\"never\"/>"
                 "<w:tblBorders><w:top w:val=\"single\" w:sz=\"8\"/><w:insideV w:val=\"double\"/></w:tblBorders>"
                 "<w:tblCellMar><w:left w:w=\"60\" w:type=\"dxa\"/><w:end w:w=\"70\" w:type=\"dxa\"/></w:tblCellMar>"
                 "<w:tblpPr w:tblpX=\"200\" w:horzAnchor=\"page\" w:tblpYSpec=\"center\" w:leftFromText=\"180\"/>"));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  const TablePropertiesInfo& info = doc.TableAt(0)->PropertiesInfo();
  EXPECT_EQ(info.preferredWidth, WidthUnitInfo::Percent50(2500));
  EXPECT_EQ(info.tableIndent, WidthUnitInfo::Model(-108));
  EXPECT_EQ(info.cellSpacing, WidthUnitInfo::Model(20));
  EXPECT_EQ(info.generalSettings.tableLook, 0x25);
  EXPECT_EQ(info.generalSettings.tableLayout, TableLayoutType::Fixed);
  EXPECT_EQ(info.generalSettings.tableAlignment, TableRowAlignment::Center);
  EXPECT_EQ(info.generalSettings.backgroundColor, *OpenXmlImporter::ParseColor("FF0000"));
  EXPECT_EQ(info.generalSettings.tableStyleRowBandSize, 2);
  EXPECT_FALSE(info.Uses(TableUseTableStyleColBandSize));
  EXPECT_FALSE(info.generalSettings.isTableOverlap);
  EXPECT_EQ(info.borders.Get(TableBorderKind::Top).Style(), BorderLineStyle::Single);
  EXPECT_EQ(info.borders.Get(TableBorderKind::Top).Width(), 20);
  EXPECT_EQ(info.borders.Get(TableBorderKind::InsideVertical).Style(), BorderLineStyle::Double);
  EXPECT_TRUE(info.Uses(TableUseTopBorder | TableUseInsideVerticalBorder));
  EXPECT_FALSE(info.Uses(TableUseBottomBorder));
  EXPECT_EQ(info.cellMargins.left, WidthUnitInfo::Model(60));
  EXPECT_EQ(info.cellMargins.right, WidthUnitInfo::Model(70));
  EXPECT_FALSE(info.Uses(TableUseTopMargin));
  const TableFloatingPositionInfo& position = info.floatingPosition;
  EXPECT_EQ(position.tableHorizontalPosition, 200);
  EXPECT_EQ(position.horizAnchor, HorizontalAnchorTypes::Page);
  EXPECT_EQ(position.vertAnchor, VerticalAnchorTypes::Margin);
  EXPECT_EQ(position.vertAlign, VerticalAlignMode::Center);
  EXPECT_EQ(position.leftFromText, 180);
  EXPECT_TRUE(doc.TableAt(0)->IsFloating());
}

TEST(DocxTableReader, TableLookFromItsFlagAttributes) {
  Loaded doc(Tbl(Tr(Tc(P("a"))), "<w:tblLook w:firstRow=\"1\" w:lastRow=\"0\" w:noVBand=\"1\"/>"));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  EXPECT_EQ(doc.TableAt(0)->PropertiesInfo().generalSettings.tableLook, ApplyFirstRow | DoNotApplyColumnBanding);
}

TEST(DocxTableReader, RowAndCellPropertiesAreRead) {
  Loaded doc(Tbl(Tr(Tc(P("a"), "<w:vAlign w:val=\"center\"/><w:textDirection w:val=\"btLr\"/><w:noWrap/>"
                               "<w:shd w:val=\"clear\" w:fill=\"00FF00\"/><w:shd w:val=\"clear\" w:fill=\"0000FF\"/>"
                               "<w:tcMar><w:top w:w=\"30\" w:type=\"dxa\"/></w:tcMar><w:cnfStyle w:val=\"100000000000\"/>"
                               "<w:tcBorders><w:top w:val=\"nil\"/><w:bottom w:val=\"single\" w:sz=\"4\"/>"
                               "<w:left w:val=\"none\" w:sz=\"0\" w:space=\"0\"/></w:tcBorders>"),
                    "<w:cantSplit/><w:tblHeader w:val=\"true\"/><w:trHeight w:val=\"400\" w:hRule=\"exact\"/>"
                    "<w:jc w:val=\"right\"/>") +
                 Tr(Tc(P("b")), "<w:trHeight w:val=\"300\"/>")));
  ASSERT_TRUE(doc.result.ok) << doc.result.error;
  TableRow* row = doc.TableAt(0)->GetRow(0);
  const TableRowPropertiesInfo& rowInfo = row->PropertiesInfo();
  EXPECT_TRUE(rowInfo.generalSettings.cantSplit);
  EXPECT_TRUE(rowInfo.generalSettings.header);
  EXPECT_EQ(rowInfo.height, (HeightUnitInfo{HeightUnitType::Exact, 400}));
  EXPECT_EQ(rowInfo.generalSettings.tableRowAlignment, TableRowAlignment::Right);
  EXPECT_EQ(doc.TableAt(0)->GetRow(1)->PropertiesInfo().height, (HeightUnitInfo{HeightUnitType::Minimum, 300}));

  const TableCellPropertiesInfo& cell = row->GetCell(0)->PropertiesInfo();
  EXPECT_EQ(cell.generalSettings.verticalAlignment, VerticalAlignment::Center);
  EXPECT_EQ(cell.generalSettings.textDirection, TextDirection::BottomToTopLeftToRight);
  EXPECT_TRUE(cell.generalSettings.noWrap);
  EXPECT_TRUE(cell.Uses(CellUseNoWrap));
  EXPECT_FALSE(cell.Uses(CellUseFitText));
  // The first shading wins.
  EXPECT_EQ(cell.generalSettings.backgroundColor, *OpenXmlImporter::ParseColor("00FF00"));
  EXPECT_EQ(cell.cellMargins.top, WidthUnitInfo::Model(30));
  EXPECT_EQ(cell.generalSettings.cellConditionalFormatting, 0x800);
  // A border that says nothing stays inherited; "nil" says something.
  EXPECT_TRUE(cell.Uses(CellUseTopBorder));
  EXPECT_EQ(cell.borders.Get(TableBorderKind::Top).Style(), BorderLineStyle::Nil);
  EXPECT_TRUE(cell.Uses(CellUseBottomBorder));
  EXPECT_EQ(cell.borders.Get(TableBorderKind::Bottom).Width(), 10);
  EXPECT_FALSE(cell.Uses(CellUseLeftBorder));
}

TEST(DocxTableReader, WidthUnits) {
  struct Case {
    const char* attributes;
    WidthUnitInfo expected;
  };
  using W = WidthUnitInfo;
  const Case cases[] = {
      {"w:w=\"2000\" w:type=\"dxa\"", W::Model(2000)},
      {"w:w=\"2500\" w:type=\"pct\"", W::Percent50(2500)},
      {"w:w=\"50%\" w:type=\"pct\"", W::Percent50(2500)},
      {"w:w=\"1in\" w:type=\"dxa\"", W::Model(1440)},
      {"w:w=\"0\" w:type=\"nil\"", W{WidthUnitType::Nil, 0}},
      {"w:w=\"1200\"", W{WidthUnitType::Auto, 1200}},
      // A preferred width is never negative, and one without a value, or of nothing, is automatic.
      {"w:w=\"-5\" w:type=\"dxa\"", W::AutoWidth()},
      {"w:type=\"dxa\"", W::AutoWidth()},
      {"w:w=\"0\" w:type=\"dxa\"", W::AutoWidth()},
      {"w:w=\"0\" w:type=\"pct\"", W::AutoWidth()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    Loaded doc(Tbl(Tr(Tc(P("a"), std::string("<w:tcW ") + c.attributes + "/>"))));
    ASSERT_TRUE(doc.result.ok) << doc.result.error;
    const TableCellPropertiesInfo& info = doc.TableAt(0)->GetRow(0)->GetCell(0)->PropertiesInfo();
    EXPECT_EQ(info.preferredWidth, c.expected);
    EXPECT_TRUE(info.Uses(CellUsePreferredWidth));
  }
}

TEST(DocxTableReader, UnreadableNumberFailsTheLoad) {
  Loaded doc(Tbl(Tr(Tc(P("a"), "<w:gridSpan w:val=\"two\"/>"))));
  EXPECT_FALSE(doc.result.ok);
  EXPECT_EQ(doc.result.error, "Invalid OpenXml file");
}

// A part cut off inside a table keeps what was read before the fault, and a sound structure.
TEST(DocxTableReader, TruncatedTableLeavesASoundDocument) {
  const std::string body = P("a") + "<w:tbl><w:tr>" + Tc(P("b")) + "<w:tc><w:tbl><w:tr>" + Tc(P("x")) +
                           "</w:tr></w:tbl><w:p><w:r><w:t>c";
  for (size_t cut : {body.size(), body.size() - 20, body.size() - 40}) {
    SCOPED_TRACE(cut);
    DocumentModel model;
    std::string xml = testing::DocumentXml(body.substr(0, cut));
    xml.resize(xml.size() - std::string("</w:body></w:document>").size());
    auto bytes = testing::Zip({{"_rels/.rels", testing::PackageRels()}, {"word/document.xml", xml}});
    LoadDocx(model, bytes);
    EXPECT_EQ(model.MainPieceTable()->CheckIntegrity(), "");
  }
}

// Real documents with tables, in the body, in cells and in notes, load into a sound structure
// (skipped without the corpus).
TEST(DocxTableReader, CorpusDocumentsWithTables) {
  const std::filesystem::path folder = std::filesystem::path(ZEDA_CORPUS_DIR) / "docx";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus";
  const char* names[] = {"tables-basic.docx",        "table-header-rowspan.docx",
                         "table-gridbefore.docx",    "nested-tables-clinical-protocol.docx",
                         "govdoc-49-tables-nested.docx", "endnotes-table-73k.docx",
                         "table-inside-run.docx",    "kitchen-sink-2006.docx"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::ifstream file(folder / name, std::ios::binary);
    if (!file) continue;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DocumentModel model;
    auto result = LoadDocx(model, bytes);
    EXPECT_TRUE(result.ok) << result.error;
    int32_t tables = 0;
    for (PieceTable* pt : model.GetPieceTables(true)) {
      tables += pt->Tables().Count();
      EXPECT_EQ(pt->CheckIntegrity(), "");
    }
    EXPECT_GT(tables, 0);
  }
}

}  // namespace
}  // namespace zeda::docx
