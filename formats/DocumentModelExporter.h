// The document walk shared by every exporter: sections with their headers and footers, paragraphs
// and runs in order, bookmark and range-permission boundaries where they fall, each run dispatched
// to a virtual method by its class. Formats override what they write.
#pragma once

#include <cstdint>
#include <vector>

#include "model/core/ProgressIndication.h"
#include "model/document/DocumentModel.h"
#include "model/document/ImportExportOptions.h"
#include "model/tables/Table.h"
#include "model/text/PieceTable.h"
#include "model/text/Runs.h"

namespace zeda {

// A note whose reference the walk met in the main text, for formats that write notes at the end.
struct NoteExportInfo {
  int32_t noteIndex = -1;
  int32_t number = 0;  // 1, 2, ... in order of the references
};

class DocumentModelExporter {
 public:
  DocumentModelExporter(DocumentModel* documentModel, DocumentExporterOptions& options);
  virtual ~DocumentModelExporter() = default;
  DocumentModelExporter(const DocumentModelExporter&) = delete;
  DocumentModelExporter& operator=(const DocumentModelExporter&) = delete;

  // Walks the main piece table, with "Saving..." progress over the paragraph count.
  virtual void Export();

 protected:
  virtual bool ShouldExportHiddenText() const { return false; }
  virtual void ExportDocument();
  virtual void ExportSection(const Section& section);
  // First-page, odd and even header, then the same footers; formats without them do nothing.
  virtual void ExportSectionHeadersFooters(const Section& section);
  virtual void ExportHeader(SectionHeader&, HeaderFooterType) {}
  virtual void ExportFooter(SectionFooter&, HeaderFooterType) {}
  virtual void StartNewSection(const Section&) {}
  // Paragraphs [first, last] of the current piece table: hidden ones skipped, a table that starts
  // at this level (top level, or directly inside the cell being walked) handed to ExportTable as a
  // whole. Paragraphs that an earlier table walk already took are not walked again.
  void ExportParagraphs(ParagraphIndex first, ParagraphIndex last);
  virtual void ExportParagraph(ParagraphIndex paragraphIndex);

  // The table walk: a table is its rows, a row its cells, a cell its paragraphs, among which the
  // tables nested in the cell are walked the same way. Formats with a table structure of their own
  // write it from the Start/End hooks (or override the walk itself); the default writes nothing
  // around the paragraphs. A hidden paragraph inside a cell is skipped like any other, but the
  // table, row and cell hooks are always called, so a format never sees half a table.
  virtual void ExportTable(const Table& table);
  virtual void ExportRow(const TableRow& row);
  virtual void ExportCell(const TableCell& cell);
  virtual void ExportTableStart(const Table&) {}
  virtual void ExportTableEnd(const Table&) {}
  virtual void ExportRowStart(const TableRow&) {}
  virtual void ExportRowEnd(const TableRow&) {}
  virtual void ExportCellStart(const TableCell&) {}
  virtual void ExportCellEnd(const TableCell&) {}
  // The cell being walked; null outside tables (and in a piece table just entered).
  const TableCell* CurrentCell() const noexcept { return currentCell_; }
  void ExportRun(RunIndex runIndex, TextRunBase* run);
  // Walks another piece table (a header, a note), then comes back to the current one.
  void PerformExportPieceTable(PieceTable* pieceTable);
  // Whether the run's effective character formatting hides it.
  bool IsRunHidden(RunIndex runIndex) const;
  bool IsParagraphHidden(ParagraphIndex paragraphIndex) const;
  bool IsSectionHidden(const Section& section) const;

  virtual void ExportBookmarkStart(const Bookmark&) {}
  virtual void ExportBookmarkEnd(const Bookmark&) {}
  virtual void ExportRangePermissionStart(const RangePermission&) {}
  virtual void ExportRangePermissionEnd(const RangePermission&) {}
  virtual void ExportFieldCodeStartRun(const FieldCodeStartRun&) {}
  virtual void ExportFieldCodeEndRun(const FieldCodeEndRun&) {}
  virtual void ExportFieldResultEndRun(const FieldResultEndRun&) {}
  virtual void ExportFootNoteRun(const FootNoteRun&, const NoteExportInfo&) {}
  virtual void ExportEndNoteRun(const EndNoteRun&, const NoteExportInfo&) {}
  virtual void ExportTextRun(const TextRun&) {}
  virtual void ExportSectionRun(const SectionRun&) {}
  virtual void ExportParagraphRun(const ParagraphRun&) {}
  virtual void ExportFloatingObjectAnchorRun(const FloatingObjectAnchorRun&) {}
  virtual void ExportInlinePictureRun(const InlinePictureRun&) {}
  virtual void ExportSeparatorTextRun(const SeparatorTextRun&) {}
  virtual void ExportInlineObjectRun(const InlineObjectRun&) {}

  DocumentModel* documentModel_;
  DocumentExporterOptions& options_;
  PieceTable* pieceTable_ = nullptr;
  const Section* currentSection_ = nullptr;
  int32_t fieldLevel_ = 0;
  int32_t footNoteNumber_ = 0;
  int32_t endNoteNumber_ = 0;
  std::vector<NoteExportInfo> footNoteExportInfos_;
  std::vector<NoteExportInfo> endNoteExportInfos_;
  int32_t exportedParagraphCount_ = 0;
  RunIndex currentRunIndex_ = -1;  // the run being exported

 private:
  // A bookmark or permission end still to be emitted.
  struct Boundary {
    DocumentLogPosition position;
    int32_t order;  // at one position: ends of non-empty intervals, then starts, then empty ends
    bool isStart;
    const Bookmark* bookmark;
    const RangePermission* permission;
  };
  struct BoundaryCursor {
    std::vector<Boundary> boundaries;
    size_t next = 0;
  };

  void WalkPieceTable(PieceTable* pieceTable);
  BoundaryCursor CollectBoundaries(PieceTable* pieceTable) const;
  // Emits every pending boundary at or before the position.
  void EmitBoundaries(DocumentLogPosition position);
  void EmitAllBoundaries();
  void SkipParagraph(ParagraphIndex paragraphIndex);
  // The table to walk as a whole at the paragraph: the one whose cell holding the paragraph lies
  // directly in the cell being walked (at top level: in no cell). Null when the paragraph is an
  // ordinary one at this level, when tables are switched off, or when the cell index does not
  // place the paragraph below the current cell.
  const Table* TableStartingAt(ParagraphIndex paragraphIndex) const;

  ProgressIndicationScope* progress_ = nullptr;
  std::vector<BoundaryCursor> boundaryStack_;
  const TableCell* currentCell_ = nullptr;
  // The first paragraph of the current piece table not walked yet.
  ParagraphIndex nextParagraph_ = 0;
};

}  // namespace zeda
