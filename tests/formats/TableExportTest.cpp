// The exporters' table walk: the structure every format sees around the cells' paragraphs, and
// plain text, which writes each cell paragraph as a line of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/DocumentModelExporter.h"
#include "formats/PlainText.h"
#include "model/formatting/PropertyObjects.h"
#include "tests/formats/TableTestDocuments.h"

namespace zeda {
namespace {

using tabletest::NestedTableDocument;

// Logs the walk: T<index>[ ... ] a table, R<index>[ ... ] a row, C<index>[ ... ] a cell, p<index> a
// paragraph written.
class WalkRecorder final : public DocumentModelExporter {
 public:
  WalkRecorder(DocumentModel* model, DocumentExporterOptions& options, bool tablesWhole)
      : DocumentModelExporter(model, options), tablesWhole_(tablesWhole) {}
  std::string log;
  int32_t Counted() const { return exportedParagraphCount_; }

 protected:
  // A format that writes a table its own way, without the cell walk.
  void ExportTable(const Table& table) override {
    if (!tablesWhole_) return DocumentModelExporter::ExportTable(table);
    log += "T" + std::to_string(table.GetIndex()) + "*";
  }
  void ExportTableStart(const Table& table) override { log += "T" + std::to_string(table.GetIndex()) + "["; }
  void ExportTableEnd(const Table&) override { log += "]"; }
  void ExportRowStart(const TableRow& row) override { log += "R" + std::to_string(row.GetIndex()) + "["; }
  void ExportRowEnd(const TableRow&) override { log += "]"; }
  void ExportCellStart(const TableCell& cell) override {
    EXPECT_EQ(CurrentCell(), &cell);
    log += "C" + std::to_string(cell.GetIndexInRow()) + "[";
  }
  void ExportCellEnd(const TableCell&) override { log += "]"; }
  void ExportParagraph(ParagraphIndex p) override { log += "p" + std::to_string(p); }

 private:
  bool tablesWhole_;
};

void HideParagraph(PieceTable* pt, ParagraphIndex p) {
  const Paragraph* paragraph = pt->Paragraphs()[p];
  for (RunIndex r = paragraph->GetFirstRunIndex(); r <= paragraph->GetLastRunIndex(); ++r)
    pt->GetRunCharacterProperties(r).SetHidden(true);
}

TEST(TableExportWalk, RowsCellsAndNestedTablesInDocumentOrder) {
  struct Case {
    const char* name;
    std::function<void(NestedTableDocument&)> setup;
    bool tablesWhole;
    const char* log;
  };
  const Case cases[] = {
      {"plain", [](NestedTableDocument&) {}, false, "T0[R0[C0[p0]C1[T1[R0[C0[p1]C1[p2]]]p3]]R1[C0[p4]C1[p5]]]p6"},
      // Hidden first paragraphs of both tables: the paragraphs go, the structure stays whole.
      {"hidden",
       [](NestedTableDocument& d) {
         HideParagraph(d.pt, 0);
         HideParagraph(d.pt, 1);
       },
       false, "T0[R0[C0[]C1[T1[R0[C0[]C1[p2]]]p3]]R1[C0[p4]C1[p5]]]p6"},
      // A hidden paragraph right after a table is not taken for part of it.
      {"hidden after", [](NestedTableDocument& d) { HideParagraph(d.pt, 6); }, false,
       "T0[R0[C0[p0]C1[T1[R0[C0[p1]C1[p2]]]p3]]R1[C0[p4]C1[p5]]]"},
      {"tables off",
       [](NestedTableDocument& d) { d.model.DocumentCapabilities().tables = DocumentCapability::Disabled; }, false,
       "p0p1p2p3p4p5p6"},
      // The walk goes on after the table even when the format wrote it without visiting cells.
      {"written whole", [](NestedTableDocument&) {}, true, "T0*p6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NestedTableDocument doc;
    c.setup(doc);
    PlainTextDocumentExporterOptions options;
    WalkRecorder recorder(&doc.model, options, c.tablesWhole);
    recorder.Export();
    EXPECT_EQ(recorder.log, c.log);
    // Every paragraph counts once for progress, also those of nested tables.
    EXPECT_EQ(recorder.Counted(), 7);
  }
}

// Plain text has no table form of its own: every cell paragraph ends with its line break, in
// document order, nested tables included.
TEST(PlainTextExport, TableCellsAreLinesInDocumentOrder) {
  NestedTableDocument doc;
  PlainTextDocumentExporterOptions options;
  EXPECT_EQ(ExportPlainText(doc.model, options), u"A1\r\nx\r\ny\r\nB1\r\nA2\r\nB2\r\nafter");
  HideParagraph(doc.pt, 2);
  EXPECT_EQ(ExportPlainText(doc.model, options), u"A1\r\nx\r\nB1\r\nA2\r\nB2\r\nafter");
}

}  // namespace
}  // namespace zeda
