// Tables and fields whose size a small file can make large: a merge down thousands of rows, a row of
// thousands of cells, thousands of fields nested in one another. Each is laid out whole; ctest gives
// this program a time limit that work growing with the square of the size would overrun many times.
#include <gtest/gtest.h>

#include <string>

#include "layout/TableLayout.h"
#include "model/fields/Fields.h"
#include "model/tables/Table.h"
#include "model/text/PieceTable.h"
#include "tests/layout/LayoutFixture.h"

namespace zeda::layout::testing {
namespace {

std::string Tc(const std::string& properties, const std::string& text) {
  return "<w:tc><w:tcPr>" + properties + "</w:tcPr>" + P(text) + "</w:tc>";
}

std::string Tbl(const std::string& rows, const std::string& properties = "") {
  return "<w:tbl><w:tblPr>" + properties + "</w:tblPr>" + rows + "</w:tbl>";
}

zeda::Table& FirstTable(const Laid& laid) { return *laid.model->MainPieceTable()->Tables().First(); }

// Every table part of the document's pages, in order.
std::vector<const TableViewInfo*> TableParts(const Laid& laid) {
  std::vector<const TableViewInfo*> parts;
  for (const auto& page : laid.layout->Pages())
    for (const auto& area : page->areas)
      for (const auto& column : area.columns)
        for (const auto& table : column.tables) parts.push_back(table.get());
  return parts;
}

TEST(LargeStructures, MergeDownManyRows) {
  constexpr int32_t kRows = 20000;
  const std::string width = "<w:tcW w:w=\"1500\" w:type=\"dxa\"/>";
  std::string rows;
  for (int32_t r = 0; r < kRows; ++r) {
    const std::string merge = r == 0 ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
    rows += "<w:tr>" + Tc(width + merge, r == 0 ? "merged" : "") + Tc(width, "r") + "</w:tr>";
  }
  const Laid laid = Lay(Tbl(rows) + P("after") + Section());
  ASSERT_EQ(FirstTable(laid).RowCount(), kRows);
  const std::vector<const TableViewInfo*> parts = TableParts(laid);
  ASSERT_GT(parts.size(), 1u);
  // The merged cell starts the first part and covers every row; each row ends once, in some part.
  const TableCellViewInfo& first = *parts.front()->cells.front();
  EXPECT_EQ(first.cell, FirstTable(laid).FirstRow()->FirstCell());
  EXPECT_EQ(first.rowSpan, kRows);
  size_t separators = 0;
  for (const TableViewInfo* part : parts) separators += part->anchors.size() - 1;
  EXPECT_EQ(separators, static_cast<size_t>(kRows));
}

TEST(LargeStructures, RowsOfOnlyContinuedCellsGoInOneDeletion) {
  // A one-column merge: every row after the first continues it, and all of them go on loading.
  constexpr int32_t kRows = 20000;
  std::string rows = "<w:tr><w:trPr><w:trHeight w:val=\"300\" w:hRule=\"exact\"/></w:trPr>" +
                     Tc("<w:vMerge w:val=\"restart\"/>", "merged") + "</w:tr>";
  for (int32_t r = 1; r < kRows; ++r)
    rows += "<w:tr><w:trPr><w:trHeight w:val=\"2\" w:hRule=\"exact\"/></w:trPr>" + Tc("<w:vMerge/>", "") + "</w:tr>";
  const Laid laid = Lay(Tbl(rows) + P("after") + Section("", 4000, 60000));
  const zeda::Table& table = FirstTable(laid);
  ASSERT_EQ(table.RowCount(), 1);
  EXPECT_EQ(table.FirstRow()->FirstCell()->GetVerticalMerging(), MergingState::None);
  // The removed rows' heights went to the row that stays.
  EXPECT_EQ(table.FirstRow()->GetHeight().value, 300 + 2 * (kRows - 1));
  EXPECT_EQ(laid.model->MainPieceTable()->GetParagraphCount(), 2);
  EXPECT_EQ(laid.model->MainPieceTable()->CheckIntegrity(), "");
}

TEST(LargeStructures, RowOfManyCells) {
  struct Case {
    const char* name;
    std::string cellProperties;
    int32_t cells;
  };
  const Case cases[] = {
      {"plain cells", "", 50000},
      // Spans of 3 that no other row divides become spans of 1 when the table is read.
      {"spanned and merged across", "<w:gridSpan w:val=\"3\"/><w:hMerge w:val=\"continue\"/>", 20000},
  };
  for (const Case& c : cases) {
    std::string cells;
    for (int32_t i = 0; i < c.cells; ++i) cells += Tc(c.cellProperties, "c");
    const Laid laid = Lay(Tbl("<w:tr>" + cells + "</w:tr>") + P("after") + Section());
    const TableRow& row = *FirstTable(laid).FirstRow();
    ASSERT_EQ(row.CellCount(), c.cells) << c.name;
    EXPECT_EQ(row.GetTotalCellsInRowConsiderGrid(), c.cells) << c.name;
    const int32_t middle = c.cells / 2;
    EXPECT_EQ(row.GetCellByColumnIndex(middle), row.GetCell(middle)) << c.name;
    EXPECT_EQ(row.GetCell(middle)->GetStartColumnIndexConsiderRowGrid(), middle) << c.name;
    size_t views = 0;
    for (const TableViewInfo* part : TableParts(laid)) views += part->cells.size();
    EXPECT_EQ(views, static_cast<size_t>(c.cells)) << c.name;
  }
}

TEST(LargeStructures, DeeplyNestedFieldsAreKeptToAFixedDepth) {
  // IF fields each nested in the code of the one before, as a formula builder writes them.
  constexpr int32_t kFields = 32767;
  std::string runs;
  for (int32_t i = 0; i < kFields; ++i)
    runs += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> IF 1 = 1 \"</w:instrText></w:r>";
  runs += "<w:r><w:t>x</w:t></w:r>";
  for (int32_t i = 0; i < kFields; ++i)
    runs += "<w:r><w:instrText xml:space=\"preserve\">\" \"y\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
            "<w:r><w:t>r</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const Laid laid = Lay("<w:p>" + runs + "</w:p>" + Section());
  const FieldCollection& fields = laid.model->MainPieceTable()->Fields();
  ASSERT_EQ(fields.Count(), 64);
  // Innermost first; each is its parent's only child and lies in its code.
  for (int32_t i = 0; i + 1 < fields.Count(); ++i) {
    EXPECT_EQ(fields[i]->Parent(), fields[i + 1]);
    EXPECT_LT(fields[i]->GetLastRunIndex(), fields[i + 1]->Code().end);
  }
  EXPECT_EQ(fields[fields.Count() - 1]->Parent(), nullptr);
  EXPECT_FALSE(laid.layout->Pages().empty());
}

}  // namespace
}  // namespace zeda::layout::testing
